// CREATE INDEX of the embedded server.
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_table_storage.h"

void mssx_batch_runner::create_index(size_t p, size_t e)
{
    size_t k = p + 1;
    mssx_index_def ix;
    if (T[k].is_word("UNIQUE")) {
        ix.unique = true;
        ++k;
    }
    if (T[k].is_word("CLUSTERED")) {
        ix.clustered = true;
        ++k;
    } else if (T[k].is_word("NONCLUSTERED"))
        ++k;
    expect_word(k++, "INDEX");
    ix.name = ident_text(k++);
    expect_word(k++, "ON");
    std::vector<std::string> parts = name_parts(k, e);
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    auto t = c.catalog().load_table(sch, name);
    if (!t) mssx_raise(mssx_msg::index_object_not_found, {name});
    if (!T[k].is_op("(")) mssx_syntax_error(T[k]);
    size_t m = mssx_match_paren(T, k, e);
    for (size_t j = k + 1; j < m; ++j) {
        if (T[j].is_op(",") || T[j].is_word("ASC")) continue;
        if (T[j].is_word("DESC")) {
            if (ix.columns.empty()) mssx_syntax_error(T[j]);
            ix.descending.resize(ix.columns.size());
            ix.descending.back() = true;
            continue;
        }
        std::string col = ident_text(j);
        if (t->column_index(col) < 0) mssx_raise(mssx_msg::column_not_in_target, {col});
        ix.columns.push_back(t->columns[static_cast<size_t>(t->column_index(col))].name);
    }
    k = m + 1;
    if (k < e && T[k].is_word("INCLUDE")) k = mssx_match_paren(T, k + 1, e) + 1;
    std::string filter_sql;
    if (k < e && T[k].is_word("WHERE")) {
        size_t a = k + 1, b = a;
        while (b < e && !T[b].is_word("WITH") && !T[b].is_word("ON")) ++b;
        ix.filter = "(" + text.substr(T[a].begin, T[b - 1].end - T[a].begin) + ")";
        filter_sql = mssx_translate(T, a, b, env());
        k = b;
    }
    for (auto& x : t->indexes)
        if (mssx_iequal(x.name, ix.name)) mssx_raise(mssx_msg::index_exists, {ix.name, t->storage()});
    if (ix.clustered)
        for (auto& x : t->indexes)
            if (x.clustered) mssx_raise(mssx_msg::clustered_index_exists, {t->storage(), x.name});
    mssx_create_storage_index(s.db, *t, ix, filter_sql);
    t->indexes.push_back(ix);
    c.catalog().save_table(*t, false);
}
