// Alias types: sp_addtype, CREATE TYPE ... FROM, and type names that may name one.
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"

mssx_type mssx_batch_runner::resolve_type(const std::string& name, const std::vector<std::string>& args, bool* not_null)
{
    try {
        return mssx_make_type(name, args);
    } catch (const mssx_error&) {
        auto alias = c.catalog().alias_type(name);
        if (!alias || !args.empty()) throw;
        if (not_null) *not_null = !alias->nullable;
        return mssx_col("", alias->base).type;
    }
}

void mssx_batch_runner::add_type(const std::vector<std::pair<std::string, std::string>>& params)
{
    // sp_addtype [@typename =] name, [@phystype =] 'base(args)' [, [@nulltype =] 'NULL' | 'NOT NULL']
    std::string name, base, nulltype;
    for (size_t i = 0; i < params.size(); ++i) {
        std::string key = mssx_upper(params[i].first);
        if (key == "@TYPENAME" || (key.empty() && i == 0))
            name = params[i].second;
        else if (key == "@PHYSTYPE" || (key.empty() && i == 1))
            base = params[i].second;
        else if (key == "@NULLTYPE" || (key.empty() && i == 2))
            nulltype = mssx_upper(params[i].second);
    }
    if (name.empty() || base.empty()) mssx_raise(mssx_msg::parameter_not_supplied, {"sp_addtype", "@phystype"});
    if (c.catalog().alias_type(name)) mssx_raise(mssx_msg::alias_type_exists, {name});
    mssx_type t = mssx_col("", base).type; // refuses an unknown base type
    c.catalog().create_alias_type({name, "dbo", t.sql_text(), nulltype != "NOT NULL" && nulltype != "NONULL"});
}

void mssx_batch_runner::create_type(size_t p, size_t e)
{
    // CREATE TYPE [schema.]name FROM base [(args)] [NULL | NOT NULL]
    size_t k = p + 2;
    std::vector<std::string> parts = name_parts(k, e);
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    if (!T[k].is_word("FROM")) mssx_raise(mssx_msg::create_type_not_alias, {}, T[p].line);
    ++k;
    std::string base = ident_text(k++);
    std::vector<std::string> args;
    if (k < e && T[k].is_op("(")) {
        size_t m = mssx_match_paren(T, k, e);
        for (size_t j = k + 1; j < m; ++j)
            if (!T[j].is_op(",")) args.push_back(T[j].text);
        k = m + 1;
    }
    bool nullable = true;
    if (k + 1 < e && T[k].is_word("NOT") && T[k + 1].is_word("NULL")) {
        nullable = false;
        k += 2;
    } else if (k < e && T[k].is_word("NULL"))
        ++k;
    if (k < e) mssx_syntax_error(T[k]);
    if (c.catalog().alias_type(name)) mssx_raise(mssx_msg::type_exists, {name});
    c.catalog().create_alias_type({name, sch, mssx_make_type(base, args).sql_text(), nullable});
}
