// SET: the session's options and SET @variable.
#include <algorithm>
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"

void mssx_batch_runner::set(size_t p, size_t e)
{
    size_t k = p + 1;
    if (k < e && T[k].kind == mssx_tok::variable) {
        std::string name = mssx_upper(T[k].text);
        auto it = s.variables.find(name);
        if (it == s.variables.end()) mssx_raise(mssx_msg::must_declare_variable, {T[k].text});
        const mssx_token& op = T[k + 1];
        if (op.is_op("="))
            it->second.value = mssx_variable_value(it->second.type, eval(k + 2, e), s.dateformat);
        else if (op.is_op("+=") || op.is_op("-=") || op.is_op("*=") || op.is_op("/=")) {
            // @v op= expr is @v = @v op (expr); text is joined left to right, so needs no parentheses
            if (k + 2 >= e) mssx_syntax_error(T[e]);
            bool joined = it->second.type.is_string();
            mssx_token bare = op;
            bare.text = op.text.substr(0, 1);
            mssx_token open = op, close = op;
            open.text = "(";
            close.text = ")";
            std::vector<mssx_token> expr{T[k], bare};
            if (!joined) expr.push_back(open);
            expr.insert(expr.end(), T.begin() + static_cast<std::ptrdiff_t>(k + 2),
                        T.begin() + static_cast<std::ptrdiff_t>(e));
            if (!joined) expr.push_back(close);
            expr.push_back(T.back());
            mssx_result r = mssx_run_query(c, "SELECT " + mssx_translate(expr, 0, expr.size() - 1, env()));
            mssx_value v = r.rows.empty() || r.rows[0].empty() ? mssx_value{} : r.rows[0][0];
            it->second.value = mssx_variable_value(it->second.type, v, s.dateformat);
        } else
            mssx_syntax_error(op);
        statement_rowcount = 1;
        return;
    }
    auto on_off = [&](size_t i) {
        if (T[i].is_word("ON")) return true;
        if (T[i].is_word("OFF")) return false;
        mssx_syntax_error(T[i]);
    };
    // several options may share one ON/OFF: SET ANSI_NULLS, QUOTED_IDENTIFIER ON
    std::vector<std::string> opts;
    while (k < e && T[k].kind == mssx_tok::ident && !T[k].is_word("ON") && !T[k].is_word("OFF")) {
        opts.push_back(mssx_upper(T[k].text));
        ++k;
        if (opts.back() == "IDENTITY_INSERT" || opts.back() == "DATEFORMAT" || opts.back() == "ROWCOUNT" ||
            opts.back() == "LANGUAGE" || opts.back() == "LOCK_TIMEOUT" || opts.back() == "TRANSACTION" ||
            opts.back() == "DATEFIRST" || opts.back() == "TEXTSIZE" || opts.back() == "DEADLOCK_PRIORITY")
            break;
        if (k < e && T[k].is_op(","))
            ++k;
        else
            break;
    }
    if (opts.empty()) mssx_syntax_error(T[k]);
    const std::string& o = opts[0];
    if (o == "IDENTITY_INSERT") {
        std::vector<std::string> parts = name_parts(k, e);
        bool on = on_off(k);
        std::string sch, name;
        mssx_split_object(parts, sch, name);
        auto t = c.catalog().load_table(sch, name);
        if (!t) {
            std::string shown;
            for (auto& x : parts) shown += (shown.empty() ? "" : ".") + x;
            mssx_raise(mssx_msg::invalid_object_name, {shown});
        }
        bool has_identity = std::any_of(t->columns.begin(), t->columns.end(), [](auto& col) { return col.identity; });
        if (!has_identity) mssx_raise(mssx_msg::identity_insert_no_identity, {t->storage()});
        if (on) {
            if (!s.identity_insert.empty() && !mssx_iequal(s.identity_insert, t->storage()))
                mssx_raise(mssx_msg::identity_insert_already_on,
                           {c.database() + "." + s.identity_insert, t->storage()});
            s.identity_insert = t->storage();
        } else if (mssx_iequal(s.identity_insert, t->storage()))
            s.identity_insert.clear();
        return;
    }
    if (o == "DATEFORMAT") {
        std::string f = mssx_upper(T[k].text);
        static const char* ok[] = {"MDY", "DMY", "YMD", "YDM", "MYD", "DYM"};
        if (std::none_of(std::begin(ok), std::end(ok), [&](const char* x) { return f == x; }))
            mssx_raise(mssx_msg::dateformat_invalid, {T[k].text});
        std::string lower;
        for (char ch : f) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        s.dateformat = lower;
        return;
    }
    static const char* ignored[] = {"ANSI_NULLS",
                                    "ANSI_PADDING",
                                    "ANSI_WARNINGS",
                                    "ARITHABORT",
                                    "CONCAT_NULL_YIELDS_NULL",
                                    "NUMERIC_ROUNDABORT",
                                    "XACT_ABORT",
                                    "ANSI_NULL_DFLT_ON",
                                    "ANSI_NULL_DFLT_OFF",
                                    "IMPLICIT_TRANSACTIONS",
                                    "CURSOR_CLOSE_ON_COMMIT",
                                    "ANSI_DEFAULTS",
                                    "ARITHIGNORE",
                                    "ROWCOUNT",
                                    "LANGUAGE",
                                    "LOCK_TIMEOUT",
                                    "TRANSACTION",
                                    "DATEFIRST",
                                    "TEXTSIZE",
                                    "DEADLOCK_PRIORITY",
                                    "STATISTICS",
                                    "FMTONLY",
                                    "NOEXEC",
                                    "QUOTED_IDENTIFIER",
                                    "NOCOUNT"};
    for (auto& opt : opts)
        if (std::none_of(std::begin(ignored), std::end(ignored), [&](const char* x) { return opt == x; }))
            mssx_raise(mssx_msg::set_option_unknown, {opt});
    if (o == "ROWCOUNT" || o == "LANGUAGE" || o == "LOCK_TIMEOUT" || o == "TRANSACTION" || o == "DATEFIRST" ||
        o == "TEXTSIZE" || o == "DEADLOCK_PRIORITY")
        return;
    if (o == "STATISTICS") ++k;
    bool on = on_off(k);
    for (auto& opt : opts) {
        if (opt == "QUOTED_IDENTIFIER")
            s.quoted_identifier = on;
        else if (opt == "NOCOUNT")
            s.nocount = on;
    }
}
