// Control flow of a batch: IF, WHILE, BEGIN ... END, TRY ... CATCH, GOTO, and where a statement's error goes.
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"

size_t mssx_batch_runner::if_statement(const mssx_statement& st, size_t limit, bool exec_it)
{
    size_t p = st.begin, k = st.end;
    bool cond = false;
    if (exec_it) {
        try {
            mssx_check_injected(text.substr(T[p].begin, T[k - 1].end - T[p].begin));
            refresh_views_for(text.substr(T[p].begin, T[k - 1].end - T[p].begin));
            cond = eval_condition(p + 1, k);
        } catch (mssx_error& err) {
            if (err.line == 0) err.line = T[p].line;
            if (mssx_is_syntax_error(err.number)) throw;
            report(err);
            exec_it = false; // neither branch runs after a failed condition
        }
    }
    ++blocks;
    size_t next = statement(k, limit, exec_it && cond);
    if (next < limit && T[next].is_word("ELSE")) next = statement(next + 1, limit, exec_it && !cond);
    --blocks;
    return next;
}

size_t mssx_batch_runner::while_statement(const mssx_statement& st, size_t limit, bool exec_it)
{
    size_t p = st.begin, k = st.end;
    ++loops;
    ++blocks;
    size_t end = statement(k, limit, false);
    if (exec_it) {
        std::string cond_text = text.substr(T[p].begin, T[k - 1].end - T[p].begin);
        while (true) {
            bool cond = false;
            try {
                mssx_check_injected(cond_text);
                refresh_views_for(cond_text);
                cond = eval_condition(p + 1, k);
            } catch (mssx_error& err) {
                if (err.line == 0) err.line = T[p].line;
                if (mssx_is_syntax_error(err.number)) throw;
                report(err);
                break;
            }
            if (!cond) break;
            // a loop that does not end would hold the database: the batch ends instead
            if (++iterations > s.loop_limit) {
                out.errors.push_back(
                    mssx_make_error(mssx_msg::while_loop_limit, {std::to_string(s.loop_limit)}, T[p].line));
                flow = flow_kind::leave_batch;
                break;
            }
            statement(k, limit, true);
            if (flow == flow_kind::leave_loop) {
                flow = flow_kind::normal;
                break;
            }
            if (flow == flow_kind::next_iteration) flow = flow_kind::normal;
            if (flow != flow_kind::normal) break;
        }
    }
    --blocks;
    --loops;
    return end;
}

size_t mssx_batch_runner::block(const mssx_statement& st, bool exec_it)
{
    size_t end = st.end; // the END of the block
    size_t k = st.begin + 1;
    ++blocks;
    while (k < end) k = statement(k, end, exec_it);
    --blocks;
    return end + 1;
}

void mssx_batch_runner::report(const mssx_error& err)
{
    // errors of severity 11 to 19 go to the CATCH block; messages and fatal errors do not
    if (tries > 0 && !compiling && err.severity > k_mssx_severity_message && err.severity < k_mssx_severity_fatal) {
        pending = err;
        flow = flow_kind::to_catch;
        return;
    }
    out.errors.push_back(err);
}

size_t mssx_batch_runner::try_catch(const mssx_statement& st, size_t limit, bool exec_it)
{
    // BEGIN TRY statements END TRY BEGIN CATCH statements END CATCH
    size_t k = st.end;
    ++blocks;
    ++tries;
    while (k < limit && !(T[k].is_word("END") && k + 1 < limit && T[k + 1].is_word("TRY")))
        k = statement(k, limit, exec_it);
    --tries;
    if (k + 3 >= limit || !T[k + 2].is_word("BEGIN") || !T[k + 3].is_word("CATCH"))
        mssx_syntax_error(T[std::min(k + 2, limit)]);
    k += 4;
    bool caught = exec_it && flow == flow_kind::to_catch;
    if (caught) {
        flow = flow_kind::normal;
        catching.push_back(*pending);
        pending.reset();
    }
    while (k < limit && !(T[k].is_word("END") && k + 1 < limit && T[k + 1].is_word("CATCH")))
        k = statement(k, limit, caught);
    if (k >= limit) mssx_syntax_error(T[limit]);
    if (caught) catching.pop_back();
    --blocks;
    k += 2;
    if (k < limit && T[k].is_op(";")) ++k;
    return k;
}

void mssx_batch_runner::go_to(size_t p, size_t e)
{
    if (e != p + 2 || !T[p + 1].is_name()) mssx_syntax_error(T[std::min(p + 2, e)]);
    std::string name = mssx_upper(T[p + 1].text);
    if (!labels.count(name)) mssx_raise(mssx_msg::goto_into_block, {}, T[p].line);
    jump_target = name;
    flow = flow_kind::jump;
}
