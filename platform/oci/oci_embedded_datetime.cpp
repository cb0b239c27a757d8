// The embedded OCI's datetime descriptors: the date and time a define filled.
#include "platform/oci/oci_embedded_internal.h"

namespace eoci {

sword OCIDateTimeGetDate(void*, OCIError*, const OCIDateTime* datetime, sb2* yr, ub1* mnth, ub1* dy)
{
    auto* d = as<OCIDateTime>(datetime, OCI_DTYPE_TIMESTAMP);
    if (!d) return OCI_INVALID_HANDLE;
    if (yr) *yr = static_cast<sb2>(d->dt.year);
    if (mnth) *mnth = static_cast<ub1>(d->dt.month);
    if (dy) *dy = static_cast<ub1>(d->dt.day);
    return OCI_SUCCESS;
}

sword OCIDateTimeGetTime(void*, OCIError*, OCIDateTime* datetime, ub1* hr, ub1* mm, ub1* ss, ub4* fsec)
{
    auto* d = as<OCIDateTime>(datetime, OCI_DTYPE_TIMESTAMP);
    if (!d) return OCI_INVALID_HANDLE;
    if (hr) *hr = static_cast<ub1>(d->dt.hour);
    if (mm) *mm = static_cast<ub1>(d->dt.minute);
    if (ss) *ss = static_cast<ub1>(d->dt.second);
    if (fsec) *fsec = static_cast<ub4>(d->dt.nanos);
    return OCI_SUCCESS;
}

} // namespace eoci
