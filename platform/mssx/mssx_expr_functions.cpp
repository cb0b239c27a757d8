// Registers the server's SQL functions, family by family, on a database handle.
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_date_functions.h"
#include "platform/mssx/mssx_sql_function.h"
#include "platform/mssx/mssx_sqlite.h"
#include "platform/mssx/mssx_xml_schema.h"

void mssx_register_expression_functions(sqlite3* db)
{
    mssx_register_comparison_functions(db);
    mssx_register_conversion_functions(db);
    mssx_register_date_functions(db);
    mssx_register_text_functions(db);
    mssx_register_hierarchyid_functions(db);
    mssx_register_exact_functions(db);
    mssx_register_xml_functions(db);
}

void mssx_reindex_collation(const std::string& file, const std::string& collation)
{
    mssx_sqlite order;
    order.open(file, false);
    mssx_register_expression_functions(order.get());
    order.exec("REINDEX " + collation);
}
