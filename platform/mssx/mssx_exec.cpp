// EXEC: text run as a batch, sp_executesql, and the system procedures, sp_addextendedproperty among them.
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"

void mssx_batch_runner::exec(size_t p, size_t e)
{
    size_t k = p + 1;
    if (k < e && T[k].is_op("(")) {
        size_t m = mssx_match_paren(T, k, e);
        mssx_value v = eval(k + 1, m);
        std::string inner = mssx_text(mssx_make_type("nvarchar", {"max"}), v);
        mssx_batch_runner nested(c, inner, out);
        size_t q = 0, limit = nested.T.size() - 1;
        while (q < limit) q = nested.statement(q, limit, true);
        return;
    }
    std::vector<std::string> parts = name_parts(k, e);
    std::string proc = parts.back();
    std::vector<std::pair<std::string, std::string>> params;
    while (k < e) {
        std::string pname;
        if (T[k].kind == mssx_tok::variable && k + 1 < e && T[k + 1].is_op("=")) {
            pname = T[k].text;
            k += 2;
        }
        const mssx_token& v = T[k];
        std::string value;
        if (v.kind == mssx_tok::string || v.kind == mssx_tok::nstring || v.kind == mssx_tok::qident ||
            v.kind == mssx_tok::number || v.kind == mssx_tok::ident)
            value = v.text;
        else if (v.is_op("-") && k + 1 < e && T[k + 1].kind == mssx_tok::number) {
            value = "-" + T[k + 1].text;
            ++k;
        } else if (v.kind == mssx_tok::variable) {
            auto it = s.variables.find(mssx_upper(v.text));
            if (it == s.variables.end()) mssx_raise(mssx_msg::must_declare_variable, {v.text});
            value = mssx_text(it->second.type, it->second.value);
        } else
            mssx_syntax_error(v);
        params.push_back({pname, value});
        ++k;
        if (k < e && T[k].is_op(","))
            ++k;
        else if (k < e)
            mssx_syntax_error(T[k]);
    }
    if (mssx_iequal(proc, "sp_executesql")) {
        if (params.empty()) mssx_raise(mssx_msg::parameter_not_supplied, {"sp_executesql", "@statement"});
        mssx_batch_runner nested(c, params[0].second, out);
        size_t q = 0, limit = nested.T.size() - 1;
        while (q < limit) q = nested.statement(q, limit, true);
        return;
    }
    if (mssx_iequal(proc, "sp_addtype")) return add_type(params);
    if (mssx_iequal(proc, "sp_addextendedproperty")) return add_extended_property(params);
    if (mssx_system_procedure(c, proc, params, out)) return;
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    auto obj = c.catalog().find_object(sch, name);
    if (obj && obj->type == 'P') mssx_raise(mssx_msg::procedure_not_runnable, {name});
    mssx_raise(mssx_msg::procedure_not_found, {proc});
}

void mssx_batch_runner::add_extended_property(const std::vector<std::pair<std::string, std::string>>& params)
{
    static const char* keys[] = {"@NAME",       "@VALUE",      "@LEVEL0TYPE", "@LEVEL0NAME",
                                 "@LEVEL1TYPE", "@LEVEL1NAME", "@LEVEL2TYPE", "@LEVEL2NAME"};
    std::vector<std::string> fields(8);
    for (size_t i = 0; i < params.size(); ++i) {
        std::string key = mssx_upper(params[i].first);
        size_t slot = i;
        for (size_t j = 0; j < 8; ++j)
            if (key == keys[j]) slot = j;
        if (slot < 8) fields[slot] = params[i].second;
    }
    if (fields[0].empty()) mssx_raise(mssx_msg::parameter_not_supplied, {"sp_addextendedproperty", "@name"});
    c.catalog().add_extended_property(fields);
}
