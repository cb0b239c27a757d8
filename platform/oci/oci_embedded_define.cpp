// The embedded OCI's defines: where a fetched column goes, and how each
// external type receives a value.
#include "platform/oci/oci_embedded_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "platform/eora/eora_number.h"
#include "platform/eora/eora_text.h"

namespace eoci {

namespace {

// Text form of a value for SQLT_STR and the like.
std::string text_form(const eora::value& v)
{
    switch (v.kind) {
    case eora::value::vk::bytes:
        return hex(v.s);
    default:
        return v.s;
    }
}

double number_of(const eora::value& v)
{
    if (v.kind == eora::value::vk::bytes || v.kind == eora::value::vk::datetime) eora::raise(932, "NUMBER", "BINARY");
    auto d = eora::parse_decimal(v.s);
    if (!d) eora::raise(1722);
    return d->to_double();
}

eora::datetime date_of(const eora::value& v)
{
    if (v.kind == eora::value::vk::datetime) {
        if (auto d = eora::parse_stored_datetime(v.s)) return *d;
    }
    if (v.kind == eora::value::vk::text) return eora::parse_datetime(v.s, eora::default_date_format);
    eora::raise(932, "DATE", "NUMBER");
}

} // namespace

// Puts one fetched value into a define; true when it was cut short.
bool fill_define(OCIDefine& d, const eora::value& v, const eora::result_column& col, OCISession* ses)
{
    sb2* ind = static_cast<sb2*>(d.indp);
    if (d.rcodep) *d.rcodep = 0;
    if (v.is_null()) {
        if (ind) *ind = -1;
        if (d.rlenp) *d.rlenp = 0;
        return false;
    }
    if (ind) *ind = 0;
    switch (d.dty) {
    case SQLT_STR:
    case SQLT_CHR:
    case SQLT_AFC:
    case SQLT_VCS:
    case SQLT_LNG:
    case SQLT_RDD: {
        std::u16string s = eora::to_utf16(text_form(v));
        size_t full = s.size() * 2;
        size_t cap = d.value_sz > 0 ? static_cast<size_t>(d.value_sz) : 0;
        bool nul = d.dty == SQLT_STR;
        size_t room = nul ? (cap >= 2 ? cap - 2 : 0) : cap;
        room &= ~static_cast<size_t>(1);
        size_t n = std::min(full, room);
        if (d.valuep) {
            std::memcpy(d.valuep, s.data(), n);
            if (nul && cap >= 2) std::memset(static_cast<char*>(d.valuep) + n, 0, 2);
        }
        if (d.rlenp) *d.rlenp = static_cast<ub2>(n);
        if (n < full) {
            if (ind) *ind = static_cast<sb2>(full > 32767 ? -2 : full);
            if (d.rcodep) *d.rcodep = 1406;
            return true;
        }
        return false;
    }
    case SQLT_INT: {
        double x = number_of(v);
        int64_t i = static_cast<int64_t>(std::llround(x));
        if (d.value_sz == 8)
            std::memcpy(d.valuep, &i, 8);
        else if (d.value_sz == 2) {
            int16_t y = static_cast<int16_t>(i);
            std::memcpy(d.valuep, &y, 2);
        } else {
            int32_t y = static_cast<int32_t>(i);
            std::memcpy(d.valuep, &y, 4);
        }
        if (d.rlenp) *d.rlenp = static_cast<ub2>(d.value_sz);
        return false;
    }
    case SQLT_FLT:
    case SQLT_BDOUBLE:
    case SQLT_BFLOAT:
    case SQLT_IBDOUBLE:
    case SQLT_IBFLOAT: {
        double x = number_of(v);
        if (d.value_sz == 4) {
            float f = static_cast<float>(x);
            std::memcpy(d.valuep, &f, 4);
        } else
            std::memcpy(d.valuep, &x, 8);
        if (d.rlenp) *d.rlenp = static_cast<ub2>(d.value_sz);
        return false;
    }
    case SQLT_BIN:
    case SQLT_LBI: {
        const std::string& b = v.s;
        size_t cap = d.value_sz > 0 ? static_cast<size_t>(d.value_sz) : 0;
        size_t n = std::min(b.size(), cap);
        if (d.valuep) std::memcpy(d.valuep, b.data(), n);
        if (d.rlenp) *d.rlenp = static_cast<ub2>(n);
        if (n < b.size()) {
            if (ind) *ind = static_cast<sb2>(b.size() > 32767 ? -2 : b.size());
            if (d.rcodep) *d.rcodep = 1406;
            return true;
        }
        return false;
    }
    case SQLT_CLOB:
    case SQLT_BLOB: {
        OCILobLocator* loc =
            d.valuep ? as<OCILobLocator>(*static_cast<OCILobLocator**>(d.valuep), OCI_DTYPE_LOB) : nullptr;
        if (!loc) eora::raise(22275);
        bool col_text = col.type.is_text();
        if ((d.dty == SQLT_CLOB) != col_text || !col.type.is_lob())
            eora::raise(932, d.dty == SQLT_CLOB ? "CLOB" : "BLOB", col.type.dict_name());
        loc->init = true;
        loc->is_text = col_text;
        loc->national = col.type.k == eora::kind::nclob;
        loc->content = v.s;
        loc->stored = false;
        loc->writer.reset();
        loc->read_left = 0;
        loc->target = v.lob;
        loc->ses = ses;
        return false;
    }
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
    case SQLT_DATE: {
        OCIDateTime* dt =
            d.valuep ? as<OCIDateTime>(*static_cast<OCIDateTime**>(d.valuep), OCI_DTYPE_TIMESTAMP) : nullptr;
        if (!dt) eora::raise(22275);
        dt->dt = date_of(v);
        return false;
    }
    case SQLT_ODT: {
        eora::datetime t = date_of(v);
        OCIDate o{};
        o.OCIDateYYYY = static_cast<sb2>(t.year);
        o.OCIDateMM = static_cast<ub1>(t.month);
        o.OCIDateDD = static_cast<ub1>(t.day);
        o.OCIDateTime.OCITimeHH = static_cast<ub1>(t.hour);
        o.OCIDateTime.OCITimeMI = static_cast<ub1>(t.minute);
        o.OCIDateTime.OCITimeSS = static_cast<ub1>(t.second);
        std::memcpy(d.valuep, &o, sizeof o);
        return false;
    }
    case SQLT_DAT: {
        eora::datetime t = date_of(v);
        unsigned char b[7] = {static_cast<unsigned char>(t.year / 100 + 100),
                              static_cast<unsigned char>(t.year % 100 + 100),
                              static_cast<unsigned char>(t.month),
                              static_cast<unsigned char>(t.day),
                              static_cast<unsigned char>(t.hour + 1),
                              static_cast<unsigned char>(t.minute + 1),
                              static_cast<unsigned char>(t.second + 1)};
        std::memcpy(d.valuep, b, 7);
        if (d.rlenp) *d.rlenp = 7;
        return false;
    }
    default:
        eora::raise(932, "CHAR", "NUMBER");
    }
}

sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* err, ub4 position, void* valuep, sb4 value_sz,
                     ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4)
{
    auto* st = as<OCIStmt>(stmtp, OCI_HTYPE_STMT);
    if (!st || !as<OCIError>(err, OCI_HTYPE_ERROR)) return OCI_INVALID_HANDLE;
    if (position == 0) return fail(err, 1007);
    // A handle passed in is one to redefine: it must be a define of this
    // statement, for the same position; a null one is made here.
    OCIDefine* d = nullptr;
    if (defnpp && *defnpp) {
        d = as<OCIDefine>(*defnpp, OCI_HTYPE_DEFINE);
        if (!d || d->stmt != st) return OCI_INVALID_HANDLE;
        if (d->position != position) return fail(err, 24317);
    } else {
        auto fresh = std::make_unique<OCIDefine>();
        fresh->stmt = st;
        fresh->position = position;
        // A second define of the same position replaces the first.
        for (auto& old : st->defines) {
            if (old && old->position == position) old.reset();
        }
        d = fresh.get();
        st->defines.push_back(std::move(fresh));
    }
    d->valuep = valuep;
    d->value_sz = value_sz;
    d->dty = dty;
    d->indp = indp;
    d->rlenp = rlenp;
    d->rcodep = rcodep;
    if (defnpp) *defnpp = d;
    return OCI_SUCCESS;
}

} // namespace eoci
