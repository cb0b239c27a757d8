// The embedded OCI's server attach, sessions and transactions: a data source
// names a service file of the embedded Oracle.
#include "platform/oci/oci_embedded_internal.h"

#include <filesystem>
#include "platform/eora/eora_inject.h"
#include "platform/eora/eora_text.h"

namespace eoci {

namespace {

// Resolves a data source to a service file; raises the client's errors.
std::string resolve_data_source(const std::string& ds)
{
    namespace fs = std::filesystem;
    std::string dir, service;
    if (ds.rfind("//", 0) == 0) {
        std::string rest = ds.substr(2);
        size_t slash = rest.rfind('/');
        std::string hostport = slash == std::string::npos ? rest : rest.substr(0, slash);
        service = slash == std::string::npos ? "" : rest.substr(slash + 1);
        size_t colon = hostport.rfind(':');
        std::string host = hostport;
        if (colon != std::string::npos && hostport.find_first_not_of("0123456789", colon + 1) == std::string::npos)
            host = hostport.substr(0, colon);
        if (host.rfind("file:", 0) != 0) eora::raise(12541);
        dir = host.substr(5);
        if (service.empty()) eora::raise(12514);
    } else if (ds.rfind("file:", 0) == 0) {
        dir = ds.substr(5);
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            // file:DIR/SERVICE
            fs::path p(dir);
            service = p.filename().string();
            dir = p.parent_path().string();
        }
    } else {
        eora::raise(12154);
    }
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) eora::raise(12541);
    if (service.empty()) {
        // The one service of the folder.
        std::vector<std::string> found;
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".db") found.push_back(e.path().string());
        if (found.size() != 1) eora::raise(12514);
        return found[0];
    }
    fs::path file = fs::path(dir) / (eora::upper(service) + ".db");
    if (!fs::is_regular_file(file, ec)) eora::raise(12514);
    return file.string();
}

} // namespace

sword OCIServerAttach(OCIServer* srvhp, OCIError* err, const OraText* dblink, sb4 dblink_len, ub4)
{
    auto* srv = as<OCIServer>(srvhp, OCI_HTYPE_SERVER);
    if (!srv || !as<OCIError>(err, OCI_HTYPE_ERROR)) return OCI_INVALID_HANDLE;
    err->clear();
    std::string ds = text8(dblink, dblink_len > 0 ? static_cast<size_t>(dblink_len) : 0);
    try {
#ifdef TVX_TEST_HOOKS
        if (auto n = eora::take_injection(ds)) eora::raise(*n);
#endif
        srv->file = resolve_data_source(ds);
        srv->attached = true;
        return OCI_SUCCESS;
    } catch (const eora::eora_error& e) {
        return fail(err, e);
    }
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* err, ub4)
{
    auto* srv = as<OCIServer>(srvhp, OCI_HTYPE_SERVER);
    if (!srv) return OCI_INVALID_HANDLE;
    if (!srv->attached) return fail(err, 24324);
    auto copy = srv->sessions;
    for (OCISession* s : copy) s->end();
    srv->attached = false;
    return OCI_SUCCESS;
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* err, OCISession* usrhp, ub4 credt, ub4)
{
    auto* svc = as<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    auto* ses = as<OCISession>(usrhp, OCI_HTYPE_SESSION);
    if (!svc || !ses || !as<OCIError>(err, OCI_HTYPE_ERROR)) return OCI_INVALID_HANDLE;
    err->clear();
    if (!svc->srv || !svc->srv->attached) return fail(err, 3114);
    if (credt != OCI_CRED_RDBMS) return fail(err, 1017);
    try {
        ses->end();
        ses->s = std::make_unique<eora::session>(svc->srv->file, ses->user, ses->password);
        ses->srv = svc->srv;
        svc->srv->sessions.insert(ses);
        return OCI_SUCCESS;
    } catch (const eora::eora_error& e) {
        return fail(err, e);
    }
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* err, OCISession* usrhp, ub4)
{
    auto* svc = as<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc) return OCI_INVALID_HANDLE;
    OCISession* ses = usrhp ? as<OCISession>(usrhp, OCI_HTYPE_SESSION) : svc->ses;
    if (!ses) return OCI_INVALID_HANDLE;
    if (!ses->s) return fail(err, 3114);
    ses->end();
    return OCI_SUCCESS;
}

eora::session* session_of(OCISvcCtx* svchp)
{
    auto* svc = as<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    if (!svc || !is_live(svc->ses, OCI_HTYPE_SESSION)) return nullptr;
    return svc->ses->s.get();
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* err, ub4)
{
    if (!as<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX)) return OCI_INVALID_HANDLE;
    eora::session* s = session_of(svchp);
    if (!s) return fail(err, 3114);
    try {
        s->commit_work();
        return OCI_SUCCESS;
    } catch (const eora::eora_error& e) {
        return fail(err, e);
    }
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* err, ub4)
{
    if (!as<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX)) return OCI_INVALID_HANDLE;
    eora::session* s = session_of(svchp);
    if (!s) return fail(err, 3114);
    try {
        s->rollback();
        return OCI_SUCCESS;
    } catch (const eora::eora_error& e) {
        return fail(err, e);
    }
}

} // namespace eoci
