#include "platform/mssx/mssx_message.h"

#include <array>
#include <cstddef>

namespace {

struct message_def {
    mssx_msg id;
    int number;
    int severity;
    const char* text;
};

// Sections in the order of the enumeration's.
constexpr message_def k_messages[] = {
    // syntax and nesting
    {mssx_msg::syntax_near, 102, 15, "Incorrect syntax near '%s'."},
    {mssx_msg::syntax_near_keyword, 156, 15, "Incorrect syntax near the keyword '%s'."},
    {mssx_msg::syntax_end_of_batch, 102, 15, "Incorrect syntax near the end of the batch."},
    {mssx_msg::nested_too_deeply, 191, 15,
     "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."},

    // batches, control flow, sessions and SET
    {mssx_msg::login_database_unavailable, 4060, 11,
     "Cannot open database \"%s\" requested by the login. The login failed."},
    {mssx_msg::session_ended, 0, 20,
     "A severe error occurred on the current command. The results, if any, should be discarded."},
    {mssx_msg::database_missing, 911, 16,
     "Database '%s' does not exist. Make sure that the name is entered correctly."},
    {mssx_msg::database_not_accessible, 916, 14,
     "The server principal \"%s\" is not able to access the database \"%s\" under the current security context."},
    {mssx_msg::database_changed, 5701, 10, "Changed database context to '%s'."},
    {mssx_msg::batch_loop_limit, 50000, 16,
     "The batch ended after %s iterations of its loops, the embedded server's limit."},
    {mssx_msg::while_loop_limit, 50000, 16,
     "The batch ended after %s iterations of its WHILE loops, the embedded server's limit."},
    {mssx_msg::label_redeclared, 132, 15,
     "The label '%s' has already been declared. Label names must be unique within a query batch or stored "
     "procedure."},
    {mssx_msg::label_undeclared, 133, 15,
     "A GOTO statement references the label '%s' but the label has not been declared."},
    {mssx_msg::variable_redeclared, 134, 15,
     "The variable name '%s' has already been declared. Variable names must be unique within a query batch or "
     "stored procedure."},
    {mssx_msg::break_outside_loop, 135, 15, "Cannot use a BREAK statement outside the scope of a WHILE statement."},
    {mssx_msg::continue_outside_loop, 136, 15,
     "Cannot use a CONTINUE statement outside the scope of a WHILE statement."},
    {mssx_msg::return_value_in_batch, 178, 15,
     "A RETURN statement with a return value cannot be used in this context."},
    {mssx_msg::statement_not_supported, 50000, 16, "%s is not supported by the embedded server."},
    {mssx_msg::goto_into_block, 50000, 16, "GOTO to a label inside a block is not supported by the embedded server."},
    {mssx_msg::must_declare_variable, 137, 15, "Must declare the scalar variable \"%s\"."},
    {mssx_msg::invalid_object_name, 208, 16, "Invalid object name '%s'."},
    {mssx_msg::identity_insert_no_identity, 8106, 16,
     "Table '%s' does not have the identity property. Cannot perform SET operation."},
    {mssx_msg::identity_insert_already_on, 8107, 16,
     "IDENTITY_INSERT is already ON for table '%s'. Cannot perform SET operation for table '%s'."},
    {mssx_msg::dateformat_invalid, 2741, 16, "SET DATEFORMAT date order '%s' is invalid."},
    {mssx_msg::set_option_unknown, 195, 15, "'%s' is not a recognized SET option."},
    {mssx_msg::select_into_not_supported, 102, 15,
     "SELECT ... INTO is not supported by the embedded server; create the table first."},
    {mssx_msg::parameter_not_supplied, 201, 16,
     "Procedure or function '%s' expects parameter '%s', which was not supplied."},
    {mssx_msg::not_a_parameter, 8145, 16, "%s is not a parameter for procedure %s."},
    {mssx_msg::too_many_arguments, 8144, 16, "Procedure or function %s has too many arguments specified."},
    {mssx_msg::parameterized_query_missing, 8178, 16,
     "The parameterized query '%s' expects the parameter '%s', which was not supplied."},
    {mssx_msg::procedure_not_runnable, 50000, 16, "Stored procedure '%s' is kept but cannot be run by this server."},
    {mssx_msg::procedure_not_found, 2812, 16, "Could not find stored procedure '%s'."},
    {mssx_msg::alias_type_exists, 15029, 16, "The data type '%s' already exists in the current database."},
    {mssx_msg::create_type_not_alias, 50000, 16,
     "CREATE TYPE other than an alias type (CREATE TYPE ... FROM) is not supported by the embedded server."},
    {mssx_msg::type_exists, 219, 16, "The type '%s' already exists, or you do not have permission to create it."},
    {mssx_msg::rethrow_outside_catch, 10704, 15,
     "To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the THROW statement inside "
     "a CATCH block, or add error parameters to the THROW statement."},
    {mssx_msg::throw_number_invalid, 35100, 16,
     "The error number specified in THROW is invalid. The number must be from 50000 through 2147483647."},
    {mssx_msg::severity_needs_log, 2754, 16,
     "Error severity levels greater than 18 can only be specified by members of the sysadmin role, using the WITH "
     "LOG option."},
    {mssx_msg::cursor_exists, 16915, 16, "A cursor with the name '%s' already exists."},
    {mssx_msg::cursor_missing, 16916, 16, "A cursor with the name '%s' does not exist."},
    {mssx_msg::cursor_already_open, 16905, 16, "The cursor is already open."},
    {mssx_msg::cursor_not_open, 16917, 16, "Cursor is not open."},
    {mssx_msg::cursor_for_update, 50000, 16, "FOR UPDATE cursors are not supported by the embedded server."},
    {mssx_msg::fetch_variables_mismatch, 16924, 16,
     "Cursorfetch: The number of variables declared in the INTO list must match that of selected columns."},

    // queries, expressions and the translation
    {mssx_msg::top_percent, 102, 15, "TOP ... PERCENT is not supported by this server."},
    {mssx_msg::function_argument_count, 174, 15, "The %s function requires %s argument(s)."},
    {mssx_msg::unknown_date_part, 155, 15, "'%s' is not a recognized datepart option."},
    {mssx_msg::order_by_in_derived, 1033, 15,
     "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common table "
     "expressions, unless TOP, OFFSET or FOR XML is also specified."},
    {mssx_msg::derived_column_unnamed, 8155, 16, "No column name was specified for column %s of '%s'."},
    {mssx_msg::derived_column_repeated, 8156, 16, "The column '%s' was specified multiple times for '%s'."},

    // values, conversions and functions
    {mssx_msg::convert_failed, 245, 16, "Conversion failed when converting the %s value '%s' to data type %s."},
    {mssx_msg::convert_overflow, 8115, 16, "Arithmetic overflow error converting %s to data type %s."},
    {mssx_msg::convert_integer_overflow, 220, 16, "Arithmetic overflow error for data type %s, value = %s."},
    {mssx_msg::convert_data_type, 8114, 16, "Error converting data type %s to %s."},
    {mssx_msg::convert_money_syntax, 235, 16,
     "Cannot convert a char value to money. The char value has incorrect syntax."},
    {mssx_msg::convert_truncated, 8152, 16, "String or binary data would be truncated."},
    {mssx_msg::convert_implicit, 257, 16,
     "Implicit conversion from data type %s to %s is not allowed. Use the CONVERT function to run this query."},
    {mssx_msg::convert_type_clash, 206, 16, "Operand type clash: %s is incompatible with %s"},
    {mssx_msg::convert_date_failed, 241, 16,
     "Conversion failed when converting date and/or time from character string."},
    {mssx_msg::convert_date_out_of_range, 242, 16,
     "The conversion of a varchar data type to a %s data type resulted in an out-of-range value."},
    {mssx_msg::convert_guid_failed, 8169, 16,
     "Conversion failed when converting from a character string to uniqueidentifier."},
    {mssx_msg::xml_unexpected_end, 9400, 16, "XML parsing: line %s, character %s, unexpected end of input"},
    {mssx_msg::xml_whitespace_expected, 9410, 16, "XML parsing: line %s, character %s, whitespace expected"},
    {mssx_msg::xml_semicolon_expected, 9411, 16, "XML parsing: line %s, character %s, semicolon expected"},
    {mssx_msg::xml_gt_expected, 9412, 16, "XML parsing: line %s, character %s, '>' expected"},
    {mssx_msg::xml_string_expected, 9413, 16, "XML parsing: line %s, character %s, A string literal was expected"},
    {mssx_msg::xml_equal_expected, 9414, 16, "XML parsing: line %s, character %s, equal expected"},
    {mssx_msg::xml_lt_in_attribute, 9415, 16,
     "XML parsing: line %s, character %s, well formed check: no '<' in attribute value"},
    {mssx_msg::xml_hex_digit_expected, 9416, 16, "XML parsing: line %s, character %s, hexadecimal digit expected"},
    {mssx_msg::xml_decimal_digit_expected, 9417, 16, "XML parsing: line %s, character %s, decimal digit expected"},
    {mssx_msg::xml_illegal_character, 9420, 16, "XML parsing: line %s, character %s, illegal xml character"},
    {mssx_msg::xml_cdata_syntax, 9423, 16, "XML parsing: line %s, character %s, incorrect CDATA section syntax"},
    {mssx_msg::xml_comment_syntax, 9424, 16, "XML parsing: line %s, character %s, incorrect comment syntax"},
    {mssx_msg::xml_end_tag_mismatch, 9436, 16, "XML parsing: line %s, character %s, end tag does not match start tag"},
    {mssx_msg::xml_duplicate_attribute, 9437, 16, "XML parsing: line %s, character %s, duplicate attribute"},
    {mssx_msg::xml_declaration_not_first, 9438, 16,
     "XML parsing: line %s, character %s, text/xmldecl not at the beginning of input"},
    {mssx_msg::xml_undeclared_entity, 9448, 16,
     "XML parsing: line %s, character %s, well formed check: undeclared entity"},
    {mssx_msg::xml_pi_syntax, 9451, 16, "XML parsing: line %s, character %s, incorrect processing instruction syntax"},
    {mssx_msg::xml_cdata_end_in_content, 9454, 16, "XML parsing: line %s, character %s, no ']]>' in element content"},
    {mssx_msg::xml_illegal_qname_character, 9455, 16,
     "XML parsing: line %s, character %s, illegal qualified name character"},
    {mssx_msg::xml_multiple_colons, 9456, 16, "XML parsing: line %s, character %s, multiple colons in qualified name"},
    {mssx_msg::xml_undeclared_prefix, 9459, 16, "XML parsing: line %s, character %s, undeclared prefix"},
    {mssx_msg::xml_parse_failed, 9400, 16, "XML parsing: line %s, character %s, %s"},
    {mssx_msg::xml_dtd_refused, 6359, 16,
     "Parsing XML with internal subset DTDs not allowed. Use CONVERT with style option 2 to enable limited internal "
     "subset DTD support."},
    {mssx_msg::xml_collection_missing, 6314, 16, "Collection specified does not exist in metadata : '%s'"},
    {mssx_msg::xml_schema_invalid, 50000, 16, "The XML schema collection's text is not an XML schema: %s"},
    {mssx_msg::xml_not_document, 6901, 16, "XML Validation: XML instance must be a document."},
    {mssx_msg::xml_text_not_allowed, 6909, 16,
     "XML Validation: Text node is not allowed at this location, the type was defined with element only content or "
     "with simple content. Location: %s"},
    {mssx_msg::xml_declaration_not_found, 6913, 16,
     "XML Validation: Declaration not found for element '%s'. Location: %s"},
    {mssx_msg::xml_validation_failed, 6965, 16, "XML Validation: %s. Location: %s"},
    {mssx_msg::type_not_found, 2715, 16, "Column, parameter, or variable #1: Cannot find data type %s."},
    {mssx_msg::type_size_too_big, 131, 16,
     "The size (%s) given to the column exceeds the maximum allowed for any data type (%s)."},
    {mssx_msg::type_precision_too_big, 2750, 16,
     "Column or parameter #1: Specified column precision %s is greater than the maximum precision of 38."},
    {mssx_msg::type_scale_too_big, 2751, 16,
     "Column or parameter #1: Specified column scale %s is greater than the specified precision of %s."},
    {mssx_msg::type_scale_invalid, 1002, 16, "Line 1: Specified scale %s is invalid."},
    {mssx_msg::like_bad_escape, 506, 16, "The invalid escape character \"%s\" was specified in a LIKE predicate."},
    {mssx_msg::column_null_refused, 515, 16, "%s"}, // the text comes with the call, naming the column
    {mssx_msg::value_too_long, 1101, 16, "The value is too long for the server to hold."},
    {mssx_msg::hierarchyid_parse_failed, 6522, 16,
     "A .NET Framework error occurred during execution of user-defined routine or aggregate \"hierarchyid\": "
     "HierarchyIdException: 24001: SqlHierarchyId.Parse failed because the input string '%s' is not a valid string "
     "representation of a SqlHierarchyId node."},
    {mssx_msg::hierarchyid_invalid_binary, 6522, 16,
     "A .NET Framework error occurred during execution of user-defined routine or aggregate \"hierarchyid\": "
     "HierarchyIdException: 24000: SqlHierarchyId operation failed because HierarchyId object was constructed from "
     "an invalid binary string."},
    {mssx_msg::divide_by_zero, 8134, 16, "Divide by zero error encountered."},
    {mssx_msg::date_add_overflow, 517, 16, "Adding a value to a '%s' column caused an overflow."},
    {mssx_msg::datepart_unknown, 155, 16, "'%s' is not a recognized datepart option."},
    {mssx_msg::datepart_not_for_dateadd, 9810, 16,
     "The datepart is not supported by date function dateadd for data type %s."},
    {mssx_msg::datepart_not_for_datediff, 9810, 16,
     "The datepart tzoffset is not supported by date function datediff."},
    {mssx_msg::datediff_overflow, 535, 16,
     "The datediff function resulted in an overflow. The number of dateparts separating two date/time instances is "
     "too large. Try to use datediff with a less precise datepart."},
    {mssx_msg::invalid_column_name, 207, 16, "Invalid column name '%s'."},
    {mssx_msg::query_unknown_function, 195, 15, "'%s' is not a recognized built-in function name."},
    {mssx_msg::query_ambiguous_column, 209, 16, "Ambiguous column name '%s'."},
    {mssx_msg::query_duplicate_key, 2627, 14, "Violation of UNIQUE KEY constraint. Cannot insert duplicate key."},
    {mssx_msg::query_sqlite_syntax, 102, 15, "Incorrect syntax: %s"},
    {mssx_msg::query_not_grouped, 8120, 16,
     "Column is invalid in the select list because it is not contained in either an aggregate function or the "
     "GROUP BY clause."},
    {mssx_msg::query_database_reference, 40515, 15,
     "Reference to database and/or server name in '%s' is not supported in this version of SQL Server."},
    {mssx_msg::query_across_databases, 50000, 16, "Queries across databases ('%s') are not supported by this server."},
    {mssx_msg::stored_value_unreadable, 50000, 16, "The value of column '%s' could not be read: %s"},
    {mssx_msg::stored_value_read_failed, 50000, 16, "A stored value could not be read: %s"},
    {mssx_msg::rowversion_no_counter, 50000, 16, "The database holds no rowversion counter."},
    {mssx_msg::variant_old_build_duplicate_keys, 50000, 16,
     "The database file was written by an older build that compared sql_variant keys by their stored form, and "
     "table %s holds keys that SQL Server finds equal; the file is left unchanged. Remove the duplicates with that "
     "build first."},

    // DDL: databases, schemas, tables, types, indexes, constraints
    {mssx_msg::object_exists, 2714, 16, "There is already an object named '%s' in the database."},
    {mssx_msg::schema_not_found, 2760, 16,
     "The specified schema name \"%s\" either does not exist or you do not have permission to use it."},
    {mssx_msg::column_names_not_unique, 2705, 16,
     "Column names in each table must be unique. Column name '%s' in table '%s' is specified more than once."},
    {mssx_msg::column_not_in_target, 1911, 16, "Column name '%s' does not exist in the target table or view."},
    {mssx_msg::timestamp_column_exists, 2738, 16,
     "A table can only have one timestamp column. Because table '%s' already has one, the column '%s' cannot be "
     "added."},
    {mssx_msg::multiple_identity_columns, 2744, 16,
     "Multiple identity columns specified for table '%s'. Only one identity column per table is allowed."},
    {mssx_msg::identity_column_type, 2749, 16,
     "Identity column '%s' must be of data type int, bigint, smallint, tinyint, or decimal or numeric with a scale "
     "of 0, and constrained to be nonnullable."},
    {mssx_msg::multiple_primary_keys, 8110, 16, "Cannot add multiple PRIMARY KEY constraints to table '%s'."},
    {mssx_msg::primary_key_exists, 1779, 16, "Table '%s' already has a primary key defined on it."},
    {mssx_msg::primary_key_nullable_column, 8111, 16,
     "Cannot define PRIMARY KEY constraint on nullable column in table '%s'."},
    {mssx_msg::foreign_key_invalid_table, 1767, 16, "Foreign key '%s' references invalid table '%s'."},
    {mssx_msg::foreign_key_invalid_column, 1769, 16,
     "Foreign key '%s' references invalid column '%s' in referencing table '%s'."},
    {mssx_msg::foreign_key_column_count, 8139, 16,
     "Number of referencing columns in foreign key differs from number of referenced columns, table '%s'."},
    {mssx_msg::no_candidate_keys, 1776, 16,
     "There are no primary or candidate keys in the referenced table '%s' that match the referencing column list in "
     "the foreign key '%s'."},
    {mssx_msg::default_invalid_column, 1752, 16,
     "Column '%s' in table '%s' is invalid for creating a default constraint."},
    {mssx_msg::default_exists, 1781, 16, "Column already has a DEFAULT bound to it."},
    {mssx_msg::not_a_constraint, 3728, 16, "'%s' is not a constraint."},
    {mssx_msg::alter_object_not_found, 4902, 16,
     "Cannot find the object \"%s\" because it does not exist or you do not have permissions."},
    {mssx_msg::alter_column_missing, 4924, 16,
     "ALTER TABLE ALTER COLUMN failed because column '%s' does not exist in table '%s'."},
    {mssx_msg::alter_column_null_update_fails, 515, 16,
     "Cannot insert the value NULL into column '%s', table '%s'; column does not allow nulls. UPDATE fails."},
    {mssx_msg::add_column_needs_empty_table, 4901, 16,
     "ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition specified, "
     "or the column being added is an identity or timestamp column, or alternatively if none of the previous "
     "conditions are satisfied the table must be empty to allow addition of this column. Column '%s' cannot be "
     "added to non-empty table '%s' because it does not satisfy these conditions."},
    {mssx_msg::drop_column_not_supported, 50000, 16,
     "ALTER TABLE DROP COLUMN is not supported by the embedded server."},
    {mssx_msg::alter_database_not_supported, 50000, 16,
     "ALTER DATABASE other than ALTER DATABASE ... SET is not supported by the embedded server."},
    {mssx_msg::index_object_not_found, 1088, 16,
     "Cannot find the object \"%s\" because it does not exist or you do not have permissions."},
    {mssx_msg::index_exists, 1913, 16,
     "The operation failed because an index or statistics with name '%s' already exists on table '%s'."},
    {mssx_msg::clustered_index_exists, 1902, 16,
     "Cannot create more than one clustered index on table '%s'. Drop the existing clustered index '%s' before "
     "creating another."},
    {mssx_msg::unique_index_duplicate_key, 1505, 16,
     "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name '%s' and "
     "the index name '%s'."},
    {mssx_msg::drop_target_missing, 3701, 16,
     "Cannot drop the %s '%s', because it does not exist or you do not have permission."},
    {mssx_msg::drop_database_in_use, 3702, 16, "Cannot drop database \"%s\" because it is currently in use."},
    {mssx_msg::drop_index_of_constraint, 3723, 16,
     "An explicit DROP INDEX is not allowed on index '%s'. It is being used for PRIMARY KEY constraint "
     "enforcement."},
    {mssx_msg::drop_table_referenced, 3726, 16,
     "Could not drop object '%s' because it is referenced by a FOREIGN KEY constraint."},
    {mssx_msg::old_build_duplicate_keys, 50000, 16,
     "The database file was written by an older build that counted trailing blanks in text keys, and table %s "
     "holds keys that are equal without them; the file is left unchanged. Remove the duplicates with that build "
     "first."},

    // DML: INSERT, UPDATE, DELETE, TRUNCATE, identity
    {mssx_msg::dml_subquery_not_allowed, 1046, 16,
     "Subqueries are not allowed in this context. Only scalar expressions are allowed. ('%s')"},
    {mssx_msg::dml_identity_overflow, 8115, 16, "Arithmetic overflow error converting IDENTITY to data type %s."},
    {mssx_msg::dml_computed_column_modified, 271, 16,
     "The column \"%s\" cannot be modified because it is either a computed column or is the result of a UNION "
     "operator."},
    {mssx_msg::dml_identity_insert_off, 544, 16,
     "Cannot insert explicit value for identity column in table '%s' when IDENTITY_INSERT is set to OFF."},
    {mssx_msg::dml_timestamp_explicit_value, 273, 16,
     "Cannot insert an explicit value into a timestamp column. Use INSERT with a column list to exclude the timestamp "
     "column, or insert a DEFAULT into the timestamp column."},
    {mssx_msg::dml_null_insert, 515, 16,
     "Cannot insert the value NULL into column '%s', table '%s.%s'; column does not allow nulls. INSERT fails."},
    {mssx_msg::dml_null_update, 515, 16,
     "Cannot insert the value NULL into column '%s', table '%s.%s'; column does not allow nulls. UPDATE fails."},
    {mssx_msg::dml_identity_value_required, 545, 16,
     "Explicit value must be specified for identity column in table '%s' either when IDENTITY_INSERT is set to ON or "
     "when a replication user is inserting into a NOT FOR REPLICATION identity column."},
    {mssx_msg::dml_check_conflict, 547, 16,
     "The INSERT statement conflicted with the CHECK constraint \"%s\". The conflict occurred in database \"%s\", "
     "table \"%s\"."},
    {mssx_msg::dml_check_conflict_column, 547, 16,
     "The INSERT statement conflicted with the CHECK constraint \"%s\". The conflict occurred in database \"%s\", "
     "table \"%s\", column '%s'."},
    {mssx_msg::dml_foreign_key_conflict, 547, 16,
     "The INSERT statement conflicted with the FOREIGN KEY constraint \"%s\". The conflict occurred in database "
     "\"%s\", table \"%s\", column '%s'."},
    {mssx_msg::dml_primary_key_violation, 2627, 14,
     "Violation of PRIMARY KEY constraint '%s'. Cannot insert duplicate key in object '%s'. The duplicate key value is "
     "%s."},
    {mssx_msg::dml_unique_key_violation, 2627, 14,
     "Violation of UNIQUE KEY constraint '%s'. Cannot insert duplicate key in object '%s'. The duplicate key value is "
     "%s."},
    {mssx_msg::dml_duplicate_key_row, 2601, 14,
     "Cannot insert duplicate key row in object '%s' with unique index '%s'. The duplicate key value is %s."},
    {mssx_msg::dml_primary_key_violation_unnamed, 2627, 14,
     "Violation of PRIMARY KEY constraint. Cannot insert duplicate key in object '%s'."},
    {mssx_msg::dml_view_not_updatable, 4405, 16,
     "View or function '%s' is not updatable because the modification affects multiple base tables."},
    {mssx_msg::dml_identity_needs_column_list, 8101, 16,
     "An explicit value for the identity column in table '%s' can only be specified when a column list is used and "
     "IDENTITY_INSERT is ON."},
    {mssx_msg::dml_values_mismatch, 213, 16,
     "Column name or number of supplied values does not match table definition."},
    {mssx_msg::dml_fewer_columns_than_values, 110, 16,
     "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values "
     "in the VALUES clause must match the number of columns specified in the INSERT statement."},
    {mssx_msg::dml_more_columns_than_values, 109, 16,
     "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values "
     "in the VALUES clause must match the number of columns specified in the INSERT statement."},
    {mssx_msg::dml_select_list_too_short, 120, 16,
     "The select list for the INSERT statement contains fewer items than the insert list. The number of SELECT values "
     "must match the number of INSERT columns."},
    {mssx_msg::dml_truncate_no_object, 4701, 16,
     "Cannot find the object \"%s\" because it does not exist or you do not have permissions."},
    {mssx_msg::dml_update_identity, 8102, 16, "Cannot update identity column '%s'."},
    {mssx_msg::dml_update_timestamp, 272, 16, "Cannot update a timestamp column."},

    // BULK INSERT and data files
    {mssx_msg::bulk_datafiletype_not_supported, 50000, 16,
     "DATAFILETYPE = '%s' is not supported by the embedded server."},
    {mssx_msg::bulk_codepage_oem_not_supported, 50000, 16, "CODEPAGE = 'OEM' is not supported by the embedded server."},
    {mssx_msg::bulk_format_not_supported, 50000, 16, "FORMAT = '%s' is not supported by the embedded server."},
    {mssx_msg::bulk_option_not_supported, 50000, 16,
     "BULK INSERT ... WITH (%s) is not supported by the embedded server."},
    {mssx_msg::bulk_no_data_file, 4860, 16,
     "Cannot bulk load. The file \"%s\" does not exist or you don't have file access rights."},
    {mssx_msg::bulk_no_format_file, 4861, 16, "Cannot bulk load because the file \"%s\" could not be opened."},
    {mssx_msg::bulk_bad_format_column, 4822, 16, "Cannot bulk load. Invalid column number in the format file \"%s\"."},
    {mssx_msg::bulk_conversion_error, 4864, 16,
     "Bulk load data conversion error (type mismatch or invalid character for the specified codepage) for row %s, "
     "column %s (%s)."},
    {mssx_msg::bulk_too_many_errors, 4865, 16,
     "Cannot bulk load because the maximum number of errors (%s) was exceeded."},
    {mssx_msg::bulk_format_file_open_quote, 4823, 16,
     "Cannot bulk load. Invalid format file: a terminator is not closed."},
    {mssx_msg::bulk_format_file_bad_number, 4823, 16, "Cannot bulk load. Invalid format file: '%s'."},
    {mssx_msg::bulk_format_file_no_header, 4823, 16, "Cannot bulk load. Invalid format file: no version and count."},
    {mssx_msg::bulk_format_file_bad_count, 4823, 16,
     "Cannot bulk load. Invalid format file: the count is not that of the fields."},
    {mssx_msg::bulk_format_file_bad_field, 4823, 16, "Cannot bulk load. Invalid format file: field %s."},
    {mssx_msg::bulk_unexpected_end_of_file, 4832, 16,
     "Bulk load: An unexpected end of file was encountered in the data file."},
    {mssx_msg::bulk_bad_csv_value, 4879, 16,
     "Bulk load failed due to invalid column value in CSV data file at row %s, column %s."},
    {mssx_msg::bulk_xml_format_file, 50000, 16, "XML format files are not supported by the embedded server."},
    {mssx_msg::bulk_field_type_not_supported, 50000, 16,
     "Format file fields of type %s are not supported by the embedded server."},
    {mssx_msg::bulk_mixed_field_types, 50000, 16,
     "Format files mixing SQLCHAR and SQLNCHAR are not supported by the embedded server."},
    {mssx_msg::bulk_prefix_length_not_supported, 50000, 16, "Prefix lengths are not supported by the embedded server."},
    {mssx_msg::bulk_no_terminator_not_supported, 50000, 16,
     "Fields without a terminator are not supported by the embedded server."},

    // storage, files and logins
    {mssx_msg::server_exists, 1801, 16, "A server already exists in '%s'."},
    {mssx_msg::server_not_found, 17, 16,
     "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."},
    {mssx_msg::database_exists, 1801, 16, "Database '%s' already exists. Choose a different database name."},
    {mssx_msg::drop_system_database, 3708, 16, "Cannot drop the database '%s' because it is a system database."},
    {mssx_msg::login_exists, 15025, 16, "The server principal '%s' already exists."},
    {mssx_msg::login_failed, 18456, 14, "Login failed for user '%s'."},
    {mssx_msg::login_failed_untrusted_domain, 18456, 14,
     "Login failed. The login is from an untrusted domain and cannot be used with Windows authentication."},
    // a fault of the storage, not of the statement: severity 24
    {mssx_msg::storage_read_failed, 823, 24,
     "The operating system returned an error to SQL Server reading the database: %s"},
    {mssx_msg::storage_inconsistent_page, 824, 24,
     "SQL Server detected a logical consistency-based I/O error reading the database: %s"},
    {mssx_msg::storage_cannot_open, 50000, 16, "cannot open %s: %s"},
    {mssx_msg::storage_cannot_prepare, 50000, 16, "prepare: %s"},
    {mssx_msg::storage_statement_failed, 50000, 16, "%s"},
    {mssx_msg::write_transaction_refused, 50000, 16, "cannot begin a write transaction: %s"},
    {mssx_msg::comment_unclosed, 113, 15, "Missing end comment mark '*/'."},
    {mssx_msg::quotation_unclosed, 105, 15, "Unclosed quotation mark after the character string '%s'."},
    // the script tool's own errors carry no number
    {mssx_msg::script_go_count_invalid, 0, 16,
     "A fatal scripting error occurred. Incorrect syntax was encountered while parsing GO %s."},
    {mssx_msg::script_variable_syntax, 0, 16,
     "A fatal scripting error occurred. Syntax error in the variable reference at line %s."},
    {mssx_msg::script_variable_undefined, 0, 16, "A fatal scripting error occurred. Variable %s is not defined."},
    {mssx_msg::script_setvar_syntax, 0, 16,
     "A fatal scripting error occurred. Syntax error in the :setvar command at line %s."},
    {mssx_msg::script_on_error_syntax, 0, 16,
     "A fatal scripting error occurred. Syntax error in the :on error command at line %s."},
    {mssx_msg::script_command_unsupported, 0, 16,
     "A fatal scripting error occurred. The sqlcmd command :%s is not supported by the embedded server's client."},

    // TDS endpoint and tvxsql
    {mssx_msg::changed_database, 5701, 0, "Changed database context to '%s'."},
    {mssx_msg::changed_language, 5703, 0, "Changed language setting to %s."},
    {mssx_msg::login_untrusted_domain, 18452, 14,
     "Login failed. The login is from an untrusted domain and cannot be used with Windows authentication."},
    {mssx_msg::foreign_key_table_missing, 15250, 16,
     "Must specify either the primary key table or the foreign key table."},
    {mssx_msg::prepared_statement_not_found, 8179, 16, "Could not find prepared statement with handle %s."},
};

constexpr size_t k_count = static_cast<size_t>(mssx_msg::count_);

// The table indexed by message; a message missing from the table has no text.
const std::array<const message_def*, k_count>& by_id()
{
    static const std::array<const message_def*, k_count> index = [] {
        std::array<const message_def*, k_count> a{};
        for (const message_def& m : k_messages) a[static_cast<size_t>(m.id)] = &m;
        return a;
    }();
    return index;
}

const message_def& def_of(mssx_msg id)
{
    static const message_def missing{mssx_msg::count_, 50000, 16, "%s"};
    size_t i = static_cast<size_t>(id);
    const message_def* d = i < k_count ? by_id()[i] : nullptr;
    return d ? *d : missing;
}

} // namespace

std::string mssx_message_text(mssx_msg id, std::initializer_list<std::string_view> args)
{
    std::string_view text = def_of(id).text;
    std::string out;
    out.reserve(text.size() + 32);
    auto next = args.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            if (next != args.end()) out += *next++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

int mssx_message_number(mssx_msg id) { return def_of(id).number; }

int mssx_message_severity(mssx_msg id) { return def_of(id).severity; }

mssx_error mssx_make_error(mssx_msg id, std::initializer_list<std::string_view> args, int line)
{
    const message_def& d = def_of(id);
    return mssx_error(d.number, mssx_message_text(id, args), d.severity, line);
}

void mssx_raise(mssx_msg id, std::initializer_list<std::string_view> args, int line)
{
    throw mssx_make_error(id, args, line);
}

bool mssx_message_table_complete()
{
    std::array<int, k_count> seen{};
    for (const message_def& m : k_messages) {
        size_t i = static_cast<size_t>(m.id);
        if (i >= k_count) return false;
        ++seen[i];
    }
    for (int n : seen)
        if (n != 1) return false;
    return true;
}
