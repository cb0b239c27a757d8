// The embedded OCI's binds: binding by position and by name, dynamic binds,
// reading the bound values and handing back a RETURNING ... INTO ROWID.
#include "platform/oci/oci_embedded_internal.h"

#include <algorithm>
#include <cstring>
#include "platform/eora/eora_number.h"
#include "platform/eora/eora_text.h"

namespace eoci {

// Reads one bound input value of iteration `iter`.
eora::value bind_value(OCIBind& b, ub4 iter)
{
    if (b.mode & OCI_DATA_AT_EXEC) {
        if (!b.icb) return eora::value::null();
        void* buf = nullptr;
        ub4 alen = 0;
        ub1 piece = OCI_ONE_PIECE;
        void* ind = nullptr;
        b.icb(b.ictx, reinterpret_cast<::OCIBind*>(&b), iter, 0, &buf, &alen, &piece, &ind);
        if (!buf || (ind && *static_cast<sb2*>(ind) == -1)) return eora::value::null();
        OCIBind tmp;
        tmp.valuep = buf;
        tmp.value_sz = static_cast<sb4>(alen);
        tmp.dty = b.dty;
        tmp.mode = 0;
        return bind_value(tmp, 0);
    }
    if (!b.valuep) return eora::value::null();
    auto* base =
        static_cast<const unsigned char*>(b.valuep) + static_cast<size_t>(iter) * static_cast<size_t>(b.value_sz);
    if (b.indp && static_cast<const sb2*>(b.indp)[iter] == -1) return eora::value::null();
    size_t len = b.alenp ? b.alenp[iter] : static_cast<size_t>(b.value_sz);
    switch (b.dty) {
    case SQLT_INT: {
        int64_t v = 0;
        if (b.value_sz == 1) {
            int8_t x;
            std::memcpy(&x, base, 1);
            v = x;
        } else if (b.value_sz == 2) {
            int16_t x;
            std::memcpy(&x, base, 2);
            v = x;
        } else if (b.value_sz == 8) {
            int64_t x;
            std::memcpy(&x, base, 8);
            v = x;
        } else {
            int32_t x;
            std::memcpy(&x, base, 4);
            v = x;
        }
        return eora::value::number(eora::decimal_from_int(v).text());
    }
    case SQLT_FLT:
    case SQLT_BDOUBLE:
    case SQLT_BFLOAT:
    case SQLT_IBDOUBLE:
    case SQLT_IBFLOAT: {
        double v;
        if (b.value_sz == 4) {
            float x;
            std::memcpy(&x, base, 4);
            v = x;
        } else
            std::memcpy(&v, base, 8);
        return eora::value::number(eora::decimal_from_double(v).text());
    }
    case SQLT_STR: {
        size_t n = 0, cap = static_cast<size_t>(b.value_sz) / 2;
        std::u16string s;
        while (n < cap) {
            char16_t c;
            std::memcpy(&c, base + n * 2, 2);
            if (!c) break;
            s += c;
            ++n;
        }
        return eora::value::text(eora::to_utf8(s));
    }
    case SQLT_CHR:
    case SQLT_AFC:
    case SQLT_LNG:
    case SQLT_VCS:
        return eora::value::text(eora::to_utf8(text16(base, len)));
    case SQLT_BIN:
    case SQLT_LBI:
        return eora::value::bytes(std::string(reinterpret_cast<const char*>(base), len));
    case SQLT_ODT: {
        OCIDate d;
        std::memcpy(&d, base, sizeof d);
        eora::datetime dt;
        dt.year = d.OCIDateYYYY;
        dt.month = d.OCIDateMM;
        dt.day = d.OCIDateDD;
        dt.hour = d.OCIDateTime.OCITimeHH;
        dt.minute = d.OCIDateTime.OCITimeMI;
        dt.second = d.OCIDateTime.OCITimeSS;
        return eora::value::date(dt.text(0));
    }
    default:
        eora::raise(932, "CHAR", "BINARY");
    }
}

// The longest character value a client sends as such; a longer one, and one
// bound as SQLT_LNG, goes as LONG, which only a LONG or LOB column takes.
constexpr size_t max_char_bind_bytes = 4000;

bool sent_as_long(const OCIBind& b, const eora::value& v, const std::string& charset)
{
    if (b.dty == SQLT_LNG) return true;
    if (v.kind != eora::value::vk::text) return false;
    if (b.dty != SQLT_CHR && b.dty != SQLT_STR && b.dty != SQLT_AFC && b.dty != SQLT_VCS) return false;
    // National text travels in the national character set, UTF-16 here.
    const size_t bytes =
        b.csform == SQLCS_NCHAR ? eora::utf16_length(v.s) * sizeof(char16_t) : eora::charset_bytes(v.s, charset);
    return bytes > max_char_bind_bytes;
}

OCIBind* bind_for(OCIStmt& st, size_t index, const std::string& name)
{
    for (auto& b : st.binds) {
        if (!b) continue;
        if (b->position == index + 1 && b->name.empty()) return b.get();
        if (!b->name.empty() && b->name == name) return b.get();
    }
    return nullptr;
}

void deliver_rowid(OCIBind& b, ub4 iter, const std::string& rowid)
{
    std::u16string r = eora::to_utf16(rowid);
    if (b.ocb) {
        void* buf = nullptr;
        ub4* alen = nullptr;
        ub1 piece = OCI_ONE_PIECE;
        void* ind = nullptr;
        ub2* rcode = nullptr;
        b.ocb(b.octx, reinterpret_cast<::OCIBind*>(&b), iter, 0, &buf, &alen, &piece, &ind, &rcode);
        if (buf && alen) {
            ub4 cap = *alen;
            ub4 n = static_cast<ub4>(std::min<size_t>(r.size() * 2, cap));
            std::memcpy(buf, r.data(), n);
            *alen = n;
        }
        if (ind) *static_cast<sb2*>(ind) = 0;
        if (rcode) *rcode = 0;
        return;
    }
    if (!b.valuep || b.value_sz <= 0) return;
    auto* base = static_cast<unsigned char*>(b.valuep) + static_cast<size_t>(iter) * static_cast<size_t>(b.value_sz);
    size_t cap = static_cast<size_t>(b.value_sz);
    size_t n = std::min(r.size() * 2, cap >= 2 ? cap - 2 : 0);
    std::memcpy(base, r.data(), n);
    if (cap >= 2) std::memset(base + n, 0, 2);
    if (b.alenp) b.alenp[iter] = static_cast<ub2>(n);
    if (b.indp) static_cast<sb2*>(b.indp)[iter] = 0;
}

namespace {

sword bind_common(OCIStmt* st, OCIBind** bindpp, ub4 position, std::string name, void* valuep, sb4 value_sz, ub2 dty,
                  void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4 mode)
{
    // A handle passed in must be a live bind; the statement's bind of the
    // same placeholder is bound again in place, keeping its handle.
    OCIBind* b = nullptr;
    if (bindpp && *bindpp) {
        OCIBind* given = as<OCIBind>(*bindpp, OCI_HTYPE_BIND);
        if (!given) return OCI_INVALID_HANDLE;
        if (given->stmt == st && given->position == position && given->name == name) b = given;
    }
    if (!b) {
        auto fresh = std::make_unique<OCIBind>();
        fresh->stmt = st;
        fresh->position = position;
        fresh->name = std::move(name);
        for (auto& old : st->binds) {
            if (old && ((position && old->position == position) || (!position && old->name == fresh->name)))
                old.reset();
        }
        b = fresh.get();
        st->binds.push_back(std::move(fresh));
    }
    b->valuep = valuep;
    b->value_sz = value_sz;
    b->dty = dty;
    b->indp = indp;
    b->alenp = alenp;
    b->rcodep = rcodep;
    b->maxarr = maxarr_len;
    b->mode = mode;
    if (bindpp) *bindpp = b;
    return OCI_SUCCESS;
}

} // namespace

sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindpp, OCIError* err, ub4 position, void* valuep, sb4 value_sz, ub2 dty,
                   void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4*, ub4 mode)
{
    auto* st = as<OCIStmt>(stmtp, OCI_HTYPE_STMT);
    if (!st || !as<OCIError>(err, OCI_HTYPE_ERROR)) return OCI_INVALID_HANDLE;
    if (position == 0) return fail(err, 1036);
    return bind_common(st, bindpp, position, {}, valuep, value_sz, dty, indp, alenp, rcodep, maxarr_len, mode);
}

sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindpp, OCIError* err, const OraText* placeholder, sb4 placeh_len,
                    void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4*,
                    ub4 mode)
{
    auto* st = as<OCIStmt>(stmtp, OCI_HTYPE_STMT);
    if (!st || !as<OCIError>(err, OCI_HTYPE_ERROR)) return OCI_INVALID_HANDLE;
    std::string name = text8(placeholder, placeh_len > 0 ? static_cast<size_t>(placeh_len) : 0);
    if (!name.empty() && name[0] == ':') name.erase(0, 1);
    if (name.empty()) return fail(err, 1036);
    if (name.front() == '"' && name.size() > 1 && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    else
        name = eora::upper(name);
    return bind_common(st, bindpp, 0, name, valuep, value_sz, dty, indp, alenp, rcodep, maxarr_len, mode);
}

sword OCIBindDynamic(OCIBind* bindp, OCIError*, void* ictxp, OCICallbackInBind icbfp, void* octxp,
                     OCICallbackOutBind ocbfp)
{
    auto* b = as<OCIBind>(bindp, OCI_HTYPE_BIND);
    if (!b) return OCI_INVALID_HANDLE;
    b->ictx = ictxp;
    b->icb = icbfp;
    b->octx = octxp;
    b->ocb = ocbfp;
    return OCI_SUCCESS;
}

} // namespace eoci
