// EXEC: text run as a batch, sp_executesql, and the system procedures, sp_addextendedproperty among them.
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"

namespace {

// An argument of EXEC: [@name =] value [OUTPUT], the value tokens [from, to).
struct exec_argument {
    std::string name;
    size_t from = 0;
    size_t to = 0;
    bool output = false;
};

// A parameter of sp_executesql's definition list.
struct sql_parameter {
    std::string name;
    mssx_type type;
    bool output = false;
};

std::vector<exec_argument> exec_arguments(const std::vector<mssx_token>& T, size_t k, size_t e)
{
    std::vector<exec_argument> args;
    while (k < e) {
        size_t end = k;
        int depth = 0;
        for (; end < e && !(depth == 0 && T[end].is_op(",")); ++end) {
            if (T[end].is_op("(")) ++depth;
            if (T[end].is_op(")")) --depth;
        }
        exec_argument a{{}, k, end, false};
        if (a.to > a.from + 1 && T[a.from].kind == mssx_tok::variable && T[a.from + 1].is_op("=")) {
            a.name = T[a.from].text;
            a.from += 2;
        }
        if (a.to > a.from + 1 && (T[a.to - 1].is_word("OUTPUT") || T[a.to - 1].is_word("OUT"))) {
            a.output = true;
            --a.to;
        }
        if (a.from >= a.to) mssx_syntax_error(T[a.from]);
        args.push_back(a);
        if (end + 1 == e) mssx_syntax_error(T[e]);
        k = end < e ? end + 1 : e;
    }
    return args;
}

// The caller's variables stay apart while the statement runs with its own: swapped in, and back at the end.
class variable_scope {
public:
    using variables = std::map<std::string, mssx_variable>;
    variable_scope(variables& live, variables& local) : live_(live), local_(local) { live_.swap(local_); }
    ~variable_scope() { live_.swap(local_); }
    variable_scope(const variable_scope&) = delete;
    variable_scope& operator=(const variable_scope&) = delete;

private:
    variables& live_;
    variables& local_;
};

// @name [AS] type [(arguments)] [OUTPUT | OUT], ...
std::vector<sql_parameter> parameter_definitions(mssx_batch_runner& r, const std::string& text)
{
    std::vector<sql_parameter> params;
    std::vector<mssx_token> D = mssx_lex(text, r.s.quoted_identifier);
    size_t k = 0, e = D.size() - 1;
    while (k < e) {
        sql_parameter p;
        if (D[k].kind != mssx_tok::variable) mssx_syntax_error(D[k]);
        p.name = D[k++].text;
        if (k < e && D[k].is_word("AS")) ++k;
        if (k >= e || !D[k].is_name()) mssx_syntax_error(D[k]);
        std::string tname = D[k++].text;
        std::vector<std::string> targs;
        if (k < e && D[k].is_op("(")) {
            size_t m = mssx_match_paren(D, k, e);
            for (size_t i = k + 1; i < m; ++i)
                if (!D[i].is_op(",")) targs.push_back(D[i].text);
            k = m + 1;
        }
        p.type = r.resolve_type(tname, targs);
        if (k < e && (D[k].is_word("OUTPUT") || D[k].is_word("OUT"))) {
            p.output = true;
            ++k;
        }
        params.push_back(std::move(p));
        if (k < e && D[k].is_op(","))
            ++k;
        else if (k < e)
            mssx_syntax_error(D[k]);
    }
    return params;
}

} // namespace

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
    if (mssx_iequal(proc, "sp_executesql")) return execute_sql(k, e);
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
    if (mssx_iequal(proc, "sp_addtype")) return add_type(params);
    if (mssx_iequal(proc, "sp_addextendedproperty")) return add_extended_property(params);
    if (mssx_system_procedure(c, proc, params, out)) return;
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    auto obj = c.catalog().find_object(sch, name);
    if (obj && obj->type == 'P') mssx_raise(mssx_msg::procedure_not_runnable, {name});
    mssx_raise(mssx_msg::procedure_not_found, {proc});
}

// The parameters take their values by position, then by name; the statement sees them and none of the
// caller's variables, and OUTPUT parameters give their last values back to the caller's variables.
void mssx_batch_runner::execute_sql(size_t k, size_t e)
{
    std::vector<exec_argument> args = exec_arguments(T, k, e);
    if (args.empty()) mssx_raise(mssx_msg::parameter_not_supplied, {"sp_executesql", "@statement"});
    auto text_of = [&](const exec_argument& a) {
        return mssx_text(mssx_make_type("nvarchar", {"max"}), eval(a.from, a.to));
    };
    std::string statement = text_of(args[0]);
    std::string definition = args.size() > 1 ? text_of(args[1]) : std::string();
    std::vector<sql_parameter> params = parameter_definitions(*this, definition);
    std::vector<const exec_argument*> given(params.size(), nullptr);
    for (size_t i = 2; i < args.size(); ++i) {
        size_t slot = i - 2;
        if (!args[i].name.empty()) {
            slot = 0;
            while (slot < params.size() && !mssx_iequal(params[slot].name, args[i].name)) ++slot;
            if (slot == params.size()) mssx_raise(mssx_msg::not_a_parameter, {args[i].name, "sp_executesql"});
        } else if (slot >= params.size()) {
            mssx_raise(mssx_msg::too_many_arguments, {"sp_executesql"});
        }
        given[slot] = &args[i];
    }
    std::map<std::string, mssx_variable> local;
    for (size_t i = 0; i < params.size(); ++i) {
        if (!given[i])
            mssx_raise(mssx_msg::parameterized_query_missing, {"(" + definition + ")" + statement, params[i].name});
        mssx_value v = mssx_variable_value(params[i].type, eval(given[i]->from, given[i]->to), s.dateformat);
        local[mssx_upper(params[i].name)] = mssx_variable{params[i].type, v};
    }
    {
        variable_scope scope(s.variables, local);
        mssx_batch_runner nested(c, statement, out);
        size_t q = 0, limit = nested.T.size() - 1;
        while (q < limit) q = nested.statement(q, limit, true);
    }
    for (size_t i = 0; i < params.size(); ++i) {
        if (!params[i].output || !given[i]->output) continue;
        const mssx_token& target = T[given[i]->from];
        auto it = s.variables.find(mssx_upper(target.text));
        if (target.kind != mssx_tok::variable || given[i]->to != given[i]->from + 1 || it == s.variables.end())
            mssx_raise(mssx_msg::must_declare_variable, {target.text});
        it->second.value = mssx_variable_value(it->second.type, local[mssx_upper(params[i].name)].value, s.dateformat);
    }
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
