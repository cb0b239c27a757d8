// The embedded OCI's describe: the parameter descriptors of a query's
// columns and their attributes.
#include "platform/oci/oci_embedded_internal.h"

#include <cstring>

namespace eoci {

bool param_attribute(const OCIParam& p, void* attributep, ub4* sizep, ub4 attr)
{
    const auto& c = p.col;
    switch (attr) {
    case OCI_ATTR_DATA_TYPE: {
        ub2 v = c.type.oci_type();
        std::memcpy(attributep, &v, 2);
        if (sizep) *sizep = 2;
        return true;
    }
    case OCI_ATTR_DATA_SIZE: {
        ub2 v = c.type.oci_size();
        std::memcpy(attributep, &v, 2);
        if (sizep) *sizep = 2;
        return true;
    }
    case OCI_ATTR_PRECISION: {
        sb2 v = c.type.oci_precision();
        std::memcpy(attributep, &v, 2);
        if (sizep) *sizep = 2;
        return true;
    }
    case OCI_ATTR_SCALE: {
        sb1 v = c.type.oci_scale();
        std::memcpy(attributep, &v, 1);
        if (sizep) *sizep = 1;
        return true;
    }
    case OCI_ATTR_IS_NULL: {
        ub1 v = c.nullable ? 1 : 0;
        std::memcpy(attributep, &v, 1);
        if (sizep) *sizep = 1;
        return true;
    }
    case OCI_ATTR_CHARSET_FORM: {
        auto k = c.type.k;
        ub1 v = (k == eora::kind::nvarchar2 || k == eora::kind::nchar || k == eora::kind::nclob) ? SQLCS_NCHAR
                                                                                                 : SQLCS_IMPLICIT;
        std::memcpy(attributep, &v, 1);
        if (sizep) *sizep = 1;
        return true;
    }
    case OCI_ATTR_NAME: {
        const OraText* ptr = reinterpret_cast<const OraText*>(p.name16.c_str());
        std::memcpy(attributep, &ptr, sizeof ptr);
        if (sizep) *sizep = static_cast<ub4>(p.name16.size() * 2);
        return true;
    }
    default:
        return false;
    }
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* err, void** parmdpp, ub4 pos)
{
    auto* st = htype == OCI_HTYPE_STMT ? as<OCIStmt>(hndlp, htype) : nullptr;
    if (!st || !parmdpp) return OCI_INVALID_HANDLE;
    if (pos < 1 || pos > st->params.size()) return fail(err, 24334, std::to_string(pos));
    *parmdpp = st->params[pos - 1].get();
    return OCI_SUCCESS;
}

} // namespace eoci
