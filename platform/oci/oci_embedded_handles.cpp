// The embedded OCI's handles and descriptors: the table of live ones, their
// allocation and release, and the error handle with its records.
#include "platform/oci/oci_embedded_internal.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include "platform/eora/eora_text.h"

namespace eoci {

live_handles& live()
{
    static live_handles table;
    return table;
}

void OCISession::end()
{
    // Open results go first: they read through the connection.
    for (OCIStmt* st : stmts) {
        st->cur.reset();
        st->ses = nullptr;
    }
    stmts.clear();
    s.reset(); // rolls back what was not committed
    if (srv) srv->sessions.erase(this);
    srv = nullptr;
}

OCIServer::~OCIServer()
{
    auto copy = sessions;
    for (OCISession* s : copy) s->end();
}
OCISession::~OCISession() { end(); }

sword fail(OCIError* err, int number, const std::string& a1, const std::string& a2)
{
    if (err) err->set(number, eora::ora_message(number, a1, a2));
    return OCI_ERROR;
}

sword fail(OCIError* err, const eora::eora_error& e)
{
    if (err) err->set(e.number(), e.text());
    return OCI_ERROR;
}

std::u16string text16(const OraText* p, size_t bytes)
{
    if (!p) return {};
    std::u16string s(bytes / 2, u'\0');
    std::memcpy(s.data(), p, s.size() * 2);
    return s;
}

std::string text8(const OraText* p, size_t bytes) { return eora::to_utf8(text16(p, bytes)); }

std::string hex(const std::string& b)
{
    static const char* d = "0123456789ABCDEF";
    std::string out;
    out.reserve(b.size() * 2);
    for (unsigned char c : b) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4, void*, void* (*)(void*, size_t), void* (*)(void*, void*, size_t),
                      void (*)(void*, void*), size_t xtramem_sz, void** usrmempp, ub2, ub2)
{
    if (!envhpp) return OCI_INVALID_HANDLE;
    auto* e = new OCIEnv;
    if (xtramem_sz && usrmempp) {
        e->usermem.assign(xtramem_sz, 0);
        *usrmempp = e->usermem.data();
    }
    *envhpp = e;
    return OCI_SUCCESS;
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz, void** usrmempp)
{
    if (!as<OCIEnv>(parenth, OCI_HTYPE_ENV) || !hndlpp) return OCI_INVALID_HANDLE;
    handle_base* h = nullptr;
    switch (type) {
    case OCI_HTYPE_ERROR:
        h = new OCIError;
        break;
    case OCI_HTYPE_SVCCTX:
        h = new OCISvcCtx;
        break;
    case OCI_HTYPE_STMT:
        h = new OCIStmt;
        break;
    case OCI_HTYPE_SERVER:
        h = new OCIServer;
        break;
    case OCI_HTYPE_SESSION:
        h = new OCISession;
        break;
    default:
        return OCI_INVALID_HANDLE;
    }
    if (xtramem_sz && usrmempp) {
        h->usermem.assign(xtramem_sz, 0);
        *usrmempp = h->usermem.data();
    }
    *hndlpp = h;
    return OCI_SUCCESS;
}

namespace {

// Frees `h` when it is a live handle of type T; OCI_INVALID_HANDLE otherwise.
template <class T>
sword free_as(void* h, ub4 type)
{
    std::unique_ptr<T> owned(as<T>(h, type));
    return owned ? OCI_SUCCESS : OCI_INVALID_HANDLE;
}

// Frees a bind or define before its statement does: it leaves the statement.
template <class T>
sword free_owned(void* h, ub4 type)
{
    T* handle = as<T>(h, type);
    if (!handle) return OCI_INVALID_HANDLE;
    auto& owned = [&]() -> auto&
    {
        if constexpr (std::is_same_v<T, OCIBind>)
            return handle->stmt->binds;
        else
            return handle->stmt->defines;
    }
    ();
    for (auto& p : owned)
        if (p.get() == handle) p.reset();
    return OCI_SUCCESS;
}

} // namespace

sword OCIHandleFree(void* hndlp, ub4 type)
{
    switch (type) {
    case OCI_HTYPE_ENV:
        return free_as<OCIEnv>(hndlp, type);
    case OCI_HTYPE_ERROR:
        return free_as<OCIError>(hndlp, type);
    case OCI_HTYPE_SVCCTX:
        return free_as<OCISvcCtx>(hndlp, type);
    case OCI_HTYPE_STMT:
        return free_as<OCIStmt>(hndlp, type);
    case OCI_HTYPE_SERVER:
        return free_as<OCIServer>(hndlp, type);
    case OCI_HTYPE_SESSION:
        return free_as<OCISession>(hndlp, type);
    case OCI_HTYPE_BIND:
        return free_owned<OCIBind>(hndlp, type);
    case OCI_HTYPE_DEFINE:
        return free_owned<OCIDefine>(hndlp, type);
    default:
        return OCI_INVALID_HANDLE;
    }
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t xtramem_sz, void** usrmempp)
{
    if (!as<OCIEnv>(parenth, OCI_HTYPE_ENV) || !descpp) return OCI_INVALID_HANDLE;
    handle_base* h = nullptr;
    switch (type) {
    case OCI_DTYPE_LOB:
        h = new OCILobLocator;
        break;
    case OCI_DTYPE_TIMESTAMP:
        h = new OCIDateTime;
        break;
    default:
        return OCI_INVALID_HANDLE;
    }
    if (xtramem_sz && usrmempp) {
        h->usermem.assign(xtramem_sz, 0);
        *usrmempp = h->usermem.data();
    }
    *descpp = h;
    return OCI_SUCCESS;
}

sword OCIDescriptorFree(void* descp, ub4 type)
{
    switch (type) {
    case OCI_DTYPE_LOB:
        return free_as<OCILobLocator>(descp, type);
    case OCI_DTYPE_TIMESTAMP:
        return free_as<OCIDateTime>(descp, type);
    case OCI_DTYPE_PARAM:
        // A parameter belongs to its statement, which frees it.
        return is_live(descp, type) ? OCI_SUCCESS : OCI_INVALID_HANDLE;
    default:
        return OCI_INVALID_HANDLE;
    }
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText*, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type)
{
    if (type != OCI_HTYPE_ERROR) return OCI_INVALID_HANDLE;
    auto* e = as<OCIError>(hndlp, type);
    if (!e) return OCI_INVALID_HANDLE;
    if (recordno != 1 || !e->has) return OCI_NO_DATA;
    if (errcodep) *errcodep = e->code;
    if (bufp && bufsiz >= 2) {
        std::u16string t = eora::to_utf16(e->text);
        size_t n = std::min<size_t>(t.size(), bufsiz / 2 - 1);
        std::memcpy(bufp, t.data(), n * 2);
        std::memset(bufp + n * 2, 0, 2);
    }
    return OCI_SUCCESS;
}

} // namespace eoci
