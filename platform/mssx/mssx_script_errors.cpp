// Errors a script raises: RAISERROR and THROW.
#include <algorithm>
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"

namespace {
constexpr int k_severity_needs_log = 19; // and above: WITH LOG only
constexpr int k_severity_max = 25;
constexpr int k_throw_severity = 16;
constexpr int k_first_user_error = 50000;
} // namespace

void mssx_batch_runner::throw_statement(size_t p, size_t e)
{
    // THROW number, message, state: an error of severity 16 that ends the batch
    if (e == p + 1 && !catching.empty()) {
        // THROW alone in a CATCH block raises the error caught again, as it was
        mssx_error again = catching.back();
        if (tries > 0) {
            report(again);
            return;
        }
        out.errors.push_back(again);
        flow = flow_kind::leave_batch;
        return;
    }
    if (e == p + 1) mssx_raise(mssx_msg::rethrow_outside_catch, {}, T[p].line);
    std::vector<std::pair<size_t, size_t>> args;
    size_t start = p + 1;
    int depth = 0;
    for (size_t i = p + 1; i <= e; ++i) {
        if (i < e && T[i].is_op("("))
            ++depth;
        else if (i < e && T[i].is_op(")"))
            --depth;
        else if (i == e || (depth == 0 && T[i].is_op(","))) {
            if (i == start) mssx_syntax_error(T[i]);
            args.push_back({start, i});
            start = i + 1;
        }
    }
    if (args.size() != 3) {
        mssx_syntax_error(T[e]);
    }
    mssx_value num = eval(args[0].first, args[0].second);
    auto n = std::get_if<int64_t>(&num);
    if (!n || *n < k_first_user_error) mssx_raise(mssx_msg::throw_number_invalid, {}, T[p].line);
    std::string text = mssx_text(mssx_make_type("nvarchar", {"2048"}), eval(args[1].first, args[1].second));
    mssx_error err(static_cast<int>(*n), text, k_throw_severity, T[p].line);
    mssx_value st = eval(args[2].first, args[2].second);
    if (auto v = std::get_if<int64_t>(&st)) err.state = static_cast<int>(*v);
    if (tries > 0) {
        report(err);
        return;
    }
    out.errors.push_back(err);
    flow = flow_kind::leave_batch;
}

void mssx_batch_runner::raiserror(size_t p, size_t e)
{
    // RAISERROR (message, severity, state [, arguments]) [WITH ...]
    size_t k = p + 1;
    if (!T[k].is_op("(")) mssx_syntax_error(T[k]);
    size_t m = mssx_match_paren(T, k, e);
    std::vector<std::pair<size_t, size_t>> args;
    size_t start = k + 1;
    int depth = 0;
    for (size_t i = k + 1; i <= m; ++i) {
        if (i < m && T[i].is_op("("))
            ++depth;
        else if (i < m && T[i].is_op(")"))
            --depth;
        else if (i == m || (depth == 0 && T[i].is_op(","))) {
            args.push_back({start, i});
            start = i + 1;
        }
    }
    if (args.size() < 3) mssx_syntax_error(T[m]);
    mssx_value msg = eval(args[0].first, args[0].second);
    mssx_value sev = eval(args[1].first, args[1].second);
    int severity = std::holds_alternative<int64_t>(sev) ? static_cast<int>(std::get<int64_t>(sev)) : 16;
    std::string text;
    int number = 50000;
    if (auto n = std::get_if<int64_t>(&msg)) {
        number = static_cast<int>(*n);
        text = "Error " + std::to_string(*n) + ".";
    } else
        text = mssx_text(mssx_make_type("nvarchar", {"max"}), msg);
    // %s and %d take the arguments in turn
    size_t next = 3;
    for (size_t pos = text.find('%'); pos != std::string::npos && pos + 1 < text.size(); pos = text.find('%', pos)) {
        char f = text[pos + 1];
        if ((f == 's' || f == 'd' || f == 'i') && next < args.size()) {
            std::string v = mssx_text(mssx_make_type("nvarchar", {"max"}), eval(args[next].first, args[next].second));
            ++next;
            text.replace(pos, 2, v);
            pos += v.size();
        } else
            pos += 2;
    }
    // WITH LOG | NOWAIT | SETERROR, ...
    bool with_log = false;
    if (m + 1 < e && T[m + 1].is_word("WITH")) {
        for (size_t i = m + 2; i < e; ++i) {
            if (T[i].is_op(",")) continue;
            if (!T[i].is_word("LOG") && !T[i].is_word("NOWAIT") && !T[i].is_word("SETERROR")) mssx_syntax_error(T[i]);
            with_log = with_log || T[i].is_word("LOG");
        }
    } else if (m + 1 < e) {
        mssx_syntax_error(T[m + 1]);
    }
    severity = std::min(severity, k_severity_max);
    if (severity <= k_mssx_severity_message) {
        out.messages.push_back(text);
        return;
    }
    if (severity >= k_severity_needs_log && !with_log) mssx_raise(mssx_msg::severity_needs_log, {}, T[p].line);
    if (severity >= k_mssx_severity_fatal) {
        // the client gets the error and the session ends: nothing more of the batch runs
        out.errors.push_back(mssx_error(number, text, severity, T[p].line));
        flow = flow_kind::leave_batch;
        s.closed = true;
        return;
    }
    mssx_error err(number, text, severity, T[p].line);
    mssx_value st = eval(args[2].first, args[2].second);
    if (auto v = std::get_if<int64_t>(&st)) err.state = static_cast<int>(*v);
    throw err;
}
