// The embedded OCI's statements: prepare, execute (queries, array DML and
// RETURNING ... INTO) and fetch.
#include "platform/oci/oci_embedded_internal.h"

#include "platform/eora/eora_text.h"

namespace eoci {

namespace {

sword fetch_row(OCIStmt& st, OCIError* err)
{
    if (!st.cur || st.fetched_end) {
        if (!st.executed) return fail(err, 24338);
        return OCI_NO_DATA;
    }
    if (!st.cur->next()) {
        st.fetched_end = true;
        return OCI_NO_DATA;
    }
    ++st.row_count;
    const auto& row = st.cur->row();
    bool cut = false;
    for (auto& d : st.defines) {
        if (!d || d->position == 0) continue;
        if (d->position > row.size()) return fail(err, 1007);
        cut |= fill_define(*d, row[d->position - 1], st.cur->columns()[d->position - 1], st.ses);
    }
    if (cut) {
        if (err) err->set(1406, "ORA-01406: fetched column value was truncated");
        return OCI_SUCCESS_WITH_INFO;
    }
    return OCI_SUCCESS;
}

} // namespace

sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* err, const OraText* stmt, ub4 stmt_len, ub4, ub4)
{
    auto* st = as<OCIStmt>(stmtp, OCI_HTYPE_STMT);
    if (!st || !as<OCIError>(err, OCI_HTYPE_ERROR)) return OCI_INVALID_HANDLE;
    err->clear();
    st->st.reset();
    st->cur.reset();
    st->params.clear();
    st->binds.clear();
    st->defines.clear();
    st->executed = false;
    st->fetched_end = false;
    st->row_count = 0;
    // The text is tokenized here; the identifier limit of the service is
    // applied again when it runs.
    try {
        auto s = std::make_unique<eora::statement>();
        s->sql = text8(stmt, stmt_len);
        st->st = std::move(s);
        return OCI_SUCCESS;
    } catch (const eora::eora_error& e) {
        return fail(err, e);
    }
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* err, ub4 iters, ub4 rowoff, const OCISnapshot*,
                     OCISnapshot*, ub4 mode)
{
    auto* st = as<OCIStmt>(stmtp, OCI_HTYPE_STMT);
    if (!as<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX) || !st || !as<OCIError>(err, OCI_HTYPE_ERROR))
        return OCI_INVALID_HANDLE;
    err->clear();
    eora::session* s = session_of(svchp);
    if (!s) return fail(err, 3114);
    if (!st->st) return fail(err, 24337);
    st->cur.reset();
    if (st->ses && st->ses != svchp->ses) st->ses->stmts.erase(st);
    st->ses = svchp->ses;
    st->ses->stmts.insert(st);
    st->params.clear();
    st->executed = false;
    st->fetched_end = false;
    st->row_count = 0;
    try {
        if (st->st->toks.empty()) {
            auto fresh = s->prepare(st->st->sql);
            st->st = std::move(fresh);
        }
        const eora::statement& stmt = *st->st;
        bool parse_only = (mode & (OCI_PARSE_ONLY | OCI_DESCRIBE_ONLY)) != 0;
        auto gather = [&](ub4 iter, size_t* returning_index) {
            std::vector<eora::value> vals(stmt.binds.size());
            for (size_t i = 0; i < stmt.binds.size(); ++i) {
                OCIBind* b = bind_for(*st, i, stmt.binds[i]);
                if (!b) {
                    if (returning_index && *returning_index == i) continue;
                    if (!parse_only) eora::raise(1008);
                    continue;
                }
                vals[i] = bind_value(*b, iter);
                // The client converts an implicit-form text to the database character set.
                if (b->csform != SQLCS_NCHAR && vals[i].kind == eora::value::vk::text)
                    vals[i].s = eora::to_charset(vals[i].s, s->settings().charset);
                vals[i].long_bind = sent_as_long(*b, vals[i], s->settings().charset);
            }
            return vals;
        };
        if (stmt.query) {
            auto vals = gather(rowoff, nullptr);
            eora::exec_result r = s->execute(stmt, vals, parse_only && (mode & OCI_DESCRIBE_ONLY) == 0);
            st->cur = std::move(r.cur);
            if (st->cur) {
                for (const auto& c : st->cur->columns()) {
                    auto p = std::make_unique<OCIParam>();
                    p->col = c;
                    p->name16 = eora::to_utf16(c.name);
                    st->params.push_back(std::move(p));
                }
            }
            // Only described (or parsed): nothing to fetch until it is executed.
            st->executed = !parse_only;
            if (parse_only) st->cur.reset();
            if (iters >= 1 && !parse_only) {
                sword rc = fetch_row(*st, err);
                if (rc != OCI_SUCCESS) return rc;
            }
            if (mode & OCI_COMMIT_ON_SUCCESS) s->commit();
            return OCI_SUCCESS;
        }
        if (iters == 0 && !parse_only) return fail(err, 24333);
        sword status = OCI_SUCCESS;
        size_t returning = static_cast<size_t>(-1);
        {
            // The placeholder after RETURNING ... INTO receives the ROWID.
            for (size_t i = 0; i + 1 < stmt.toks.size(); ++i) {
                if (stmt.toks[i].is_kw("RETURNING")) {
                    for (size_t j = i; j < stmt.toks.size(); ++j) {
                        if (stmt.toks[j].kind == eora::tok::bind) {
                            const std::string& name = stmt.toks[j].text;
                            for (size_t k = 0; k < stmt.binds.size(); ++k)
                                if (stmt.binds[k] == name) returning = k;
                            break;
                        }
                    }
                    break;
                }
            }
        }
        ub4 n = parse_only ? 1 : iters;
        for (ub4 it = 0; it < n; ++it) {
            auto vals = gather(rowoff + it, &returning);
            eora::exec_result r = s->execute(stmt, vals, parse_only, n == 1 && (mode & OCI_COMMIT_ON_SUCCESS));
            st->row_count += static_cast<ub4>(r.rows);
            if (r.info) {
                err->set(r.info, r.info_text);
                status = OCI_SUCCESS_WITH_INFO;
            }
            if (returning < stmt.binds.size()) {
                OCIBind* b = bind_for(*st, returning, stmt.binds[returning]);
                if (b) {
                    for (const auto& rid : r.rowids) deliver_rowid(*b, rowoff + it, rid);
                }
            }
        }
        st->executed = true;
        if (!parse_only && (mode & OCI_COMMIT_ON_SUCCESS)) s->commit();
        return status;
    } catch (const eora::eora_error& e) {
        return fail(err, e);
    }
}

sword OCIStmtFetch(OCIStmt* stmtp, OCIError* err, ub4 nrows, ub2, ub4)
{
    auto* st = as<OCIStmt>(stmtp, OCI_HTYPE_STMT);
    if (!st || !as<OCIError>(err, OCI_HTYPE_ERROR)) return OCI_INVALID_HANDLE;
    err->clear();
    if (nrows == 0) return OCI_SUCCESS;
    try {
        return fetch_row(*st, err);
    } catch (const eora::eora_error& e) {
        return fail(err, e);
    }
}

} // namespace eoci
