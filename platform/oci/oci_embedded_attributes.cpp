// The embedded OCI's attributes of handles and descriptors.
#include "platform/oci/oci_embedded_internal.h"

#include <cstring>

namespace eoci {

sword OCIAttrSet(void* h, ub4 htype, void* attributep, ub4 size, ub4 attr, OCIError* err)
{
    if (htype == OCI_HTYPE_SVCCTX) {
        auto* svc = as<OCISvcCtx>(h, htype);
        if (!svc) return OCI_INVALID_HANDLE;
        if (attr == OCI_ATTR_SERVER) {
            auto* srv = as<OCIServer>(attributep, OCI_HTYPE_SERVER);
            if (!srv) return OCI_INVALID_HANDLE;
            svc->srv = srv;
            return OCI_SUCCESS;
        }
        if (attr == OCI_ATTR_SESSION) {
            auto* ses = as<OCISession>(attributep, OCI_HTYPE_SESSION);
            if (!ses) return OCI_INVALID_HANDLE;
            svc->ses = ses;
            return OCI_SUCCESS;
        }
    } else if (htype == OCI_HTYPE_SESSION) {
        auto* ses = as<OCISession>(h, htype);
        if (!ses) return OCI_INVALID_HANDLE;
        if (attr == OCI_ATTR_USERNAME) {
            ses->user = text8(static_cast<const OraText*>(attributep), size);
            return OCI_SUCCESS;
        }
        if (attr == OCI_ATTR_PASSWORD) {
            ses->password = text8(static_cast<const OraText*>(attributep), size);
            return OCI_SUCCESS;
        }
    } else if (htype == OCI_HTYPE_DEFINE) {
        auto* d = as<OCIDefine>(h, htype);
        if (!d) return OCI_INVALID_HANDLE;
        if (attr == OCI_ATTR_CHARSET_ID) {
            if (attributep) std::memcpy(&d->charset, attributep, sizeof(ub2));
            return OCI_SUCCESS;
        }
        if (attr == OCI_ATTR_CHARSET_FORM) return OCI_SUCCESS;
    } else if (htype == OCI_HTYPE_BIND) {
        auto* b = as<OCIBind>(h, htype);
        if (!b) return OCI_INVALID_HANDLE;
        if (attr == OCI_ATTR_CHARSET_FORM) {
            if (attributep) std::memcpy(&b->csform, attributep, sizeof(ub1));
            return OCI_SUCCESS;
        }
        if (attr == OCI_ATTR_CHARSET_ID) return OCI_SUCCESS;
    } else if (!h) {
        return OCI_INVALID_HANDLE;
    }
    return fail(err, 24315, "");
}

sword OCIAttrGet(const void* h, ub4 htype, void* attributep, ub4* sizep, ub4 attr, OCIError* err)
{
    if (!attributep) return OCI_INVALID_HANDLE;
    if (htype == OCI_HTYPE_STMT) {
        auto* st = as<OCIStmt>(h, htype);
        if (!st) return OCI_INVALID_HANDLE;
        if (attr == OCI_ATTR_PARAM_COUNT) {
            ub4 n = static_cast<ub4>(st->params.size());
            std::memcpy(attributep, &n, sizeof n);
            return OCI_SUCCESS;
        }
        if (attr == OCI_ATTR_ROW_COUNT) {
            std::memcpy(attributep, &st->row_count, sizeof(ub4));
            return OCI_SUCCESS;
        }
        if (attr == OCI_ATTR_STMT_TYPE) {
            ub2 t = 0;
            if (st->st) {
                const std::string& v = st->st->verb;
                t = st->st->query                    ? OCI_STMT_SELECT
                    : v == "UPDATE"                  ? OCI_STMT_UPDATE
                    : v == "DELETE"                  ? OCI_STMT_DELETE
                    : v == "INSERT"                  ? OCI_STMT_INSERT
                    : v == "CREATE"                  ? OCI_STMT_CREATE
                    : v == "DROP"                    ? OCI_STMT_DROP
                    : v == "ALTER"                   ? OCI_STMT_ALTER
                    : v == "BEGIN" || v == "DECLARE" ? OCI_STMT_BEGIN
                                                     : 0;
            }
            std::memcpy(attributep, &t, sizeof t);
            return OCI_SUCCESS;
        }
    } else if (htype == OCI_DTYPE_PARAM) {
        auto* p = as<OCIParam>(h, htype);
        if (!p) return OCI_INVALID_HANDLE;
        if (param_attribute(*p, attributep, sizep, attr)) return OCI_SUCCESS;
    } else if (!h) {
        return OCI_INVALID_HANDLE;
    }
    return fail(err, 24315, "");
}

} // namespace eoci
