// The embedded OCI's LOB locators: character set form, length, and reads
// and writes in one piece or in pieces.
#include "platform/oci/oci_embedded_internal.h"

#include <algorithm>
#include <cstring>
#include "platform/eora/eora_inject.h"
#include "platform/eora/eora_text.h"

namespace eoci {

namespace {

// Oracle's id of the UTF8 character set: a LOB read or written in it takes
// raw UTF-8 bytes, and its amounts count them.
constexpr ub2 utf8_csid = 871;

// A character LOB is read and written in its column's form: SQLCS_NCHAR for
// NCLOB, SQLCS_IMPLICIT for CLOB. OCI ignores the form for a BLOB.
bool form_matches(const OCILobLocator& loc, ub1 csfrm)
{
    if (!loc.is_text) return true;
    return csfrm == (loc.national ? SQLCS_NCHAR : SQLCS_IMPLICIT);
}

// The value a locator shows: what it was selected with or, once written
// through it, what its row holds now (read then, and kept for later reads).
const std::string& current_value(OCILobLocator& loc, OCISvcCtx* svchp)
{
    if (loc.stored) {
        eora::session* s = session_of(svchp);
        if (!s && is_live(loc.ses, OCI_HTYPE_SESSION)) s = loc.ses->s.get();
        if (!s) eora::raise(3114);
        loc.content = s->read_lob(*loc.target);
        loc.stored = false;
    }
    return loc.content;
}

} // namespace

sword OCILobCharSetForm(OCIEnv*, OCIError*, const OCILobLocator* locp, ub1* csfrm)
{
    auto* loc = as<OCILobLocator>(locp, OCI_DTYPE_LOB);
    if (!loc || !csfrm) return OCI_INVALID_HANDLE;
    *csfrm = !loc->is_text ? 0 : loc->national ? SQLCS_NCHAR : SQLCS_IMPLICIT;
    return OCI_SUCCESS;
}

sword OCILobGetLength(OCISvcCtx* svchp, OCIError* err, OCILobLocator* locp, ub4* lenp)
{
    auto* loc = as<OCILobLocator>(locp, OCI_DTYPE_LOB);
    if (!loc || !lenp) return OCI_INVALID_HANDLE;
    if (!loc->init) return fail(err, 22275);
    try {
        const std::string& v = current_value(*loc, svchp);
        *lenp = static_cast<ub4>(loc->is_text ? eora::utf16_length(v) : v.size());
    } catch (const eora::eora_error& e) {
        return fail(err, e);
    }
    return OCI_SUCCESS;
}

sword OCILobRead(OCISvcCtx* svchp, OCIError* err, OCILobLocator* locp, ub4* amtp, ub4 offset, void* bufp, ub4 bufl,
                 void*, OCICallbackLobRead, ub2 csid, ub1 csfrm)
{
    auto* loc = as<OCILobLocator>(locp, OCI_DTYPE_LOB);
    if (!loc || !amtp || !as<OCIError>(err, OCI_HTYPE_ERROR)) return OCI_INVALID_HANDLE;
    err->clear();
    if (!loc->init) return fail(err, 22275);
    if (!form_matches(*loc, csfrm)) return fail(err, 24806);
    if (offset == 0) offset = 1;
    const std::string* content = nullptr;
    try {
        content = &current_value(*loc, svchp);
    } catch (const eora::eora_error& e) {
        return fail(err, e);
    }
    // Character LOBs are read in UTF-16 code units (the amount counts them),
    // a BLOB or raw UTF-8 in bytes; the buffer length is in bytes.
    const bool units16 = loc->is_text && csid != utf8_csid;
    std::u16string text16;
    if (units16) text16 = eora::to_utf16(*content);
    const size_t unit = units16 ? sizeof(char16_t) : 1;
    const size_t total = units16 ? text16.size() : content->size();
    const unsigned char* data = units16 ? reinterpret_cast<const unsigned char*>(text16.data())
                                        : reinterpret_cast<const unsigned char*>(content->data());
    // An amount of 0, or more than the buffer holds, is read piece by piece:
    // each call gives a buffer full and OCI_NEED_DATA until the last piece.
    // While such a read goes on, the offset passed in is not looked at.
    size_t from = 0, left = 0;
    if (loc->read_left) {
        from = loc->read_next;
        left = loc->read_left;
    } else {
        from = offset - 1;
        left = from >= total ? 0 : *amtp ? std::min<size_t>(*amtp, total - from) : total - from;
    }
    const size_t n = std::min(left, static_cast<size_t>(bufl) / unit);
    if (bufp && n) std::memcpy(bufp, data + from * unit, n * unit);
    *amtp = static_cast<ub4>(n);
    if (n < left && n > 0) {
        loc->read_next = from + n;
        loc->read_left = left - n;
        return OCI_NEED_DATA;
    }
    loc->read_next = 0;
    loc->read_left = 0;
    return OCI_SUCCESS;
}

sword OCILobWrite(OCISvcCtx* svchp, OCIError* err, OCILobLocator* locp, ub4* amtp, ub4 offset, void* bufp, ub4 buflen,
                  ub1 piece, void*, OCICallbackLobWrite, ub2 csid, ub1 csfrm)
{
    auto* loc = as<OCILobLocator>(locp, OCI_DTYPE_LOB);
    if (!loc || !amtp || !as<OCIError>(err, OCI_HTYPE_ERROR) || !as<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX))
        return OCI_INVALID_HANDLE;
    err->clear();
    if (!loc->init) return fail(err, 22275);
    if (!loc->target || !loc->target->writable) return fail(err, 22920);
    eora::session* s = session_of(svchp);
    if (!s) return fail(err, 3114);
    if (piece > OCI_LAST_PIECE) return fail(err, 24801);
    const bool continues = piece == OCI_NEXT_PIECE || piece == OCI_LAST_PIECE;
    if (continues != static_cast<bool>(loc->writer)) {
        // A piece out of order ends the write: nothing of it is stored.
        loc->writer.reset();
        return fail(err, 24801);
    }
    if (!form_matches(*loc, csfrm)) {
        loc->writer.reset();
        return fail(err, 24806);
    }
    if (offset == 0) offset = 1;
    const bool text = loc->is_text && csid != utf8_csid;
    try {
#ifdef TVX_TEST_HOOKS
        if (auto n = eora::take_injection("OCILobWrite " + loc->target->table + "." + loc->target->column +
                                          (continues ? " next piece" : "")))
            eora::raise(*n);
#endif
        // The amount counts characters of a character LOB (UTF-16 code units
        // here), bytes of a BLOB; the buffer length is in bytes.
        const size_t in_buffer = text ? buflen / 2 : buflen;
        size_t n = in_buffer;
        if (piece == OCI_ONE_PIECE && *amtp) {
            // More than the buffer holds cannot be sent.
            if (*amtp > in_buffer) eora::raise(22993);
            n = *amtp;
        }
        std::string data;
        if (text) {
            std::u16string units(n, u'\0');
            if (bufp) std::memcpy(units.data(), bufp, n * 2);
            if (continues && loc->high_surrogate) units.insert(units.begin(), loc->high_surrogate);
            loc->high_surrogate = 0;
            if ((piece == OCI_FIRST_PIECE || piece == OCI_NEXT_PIECE) && !units.empty() && units.back() >= 0xD800 &&
                units.back() < 0xDC00) {
                loc->high_surrogate = units.back();
                units.pop_back();
            }
            data = eora::to_utf8(units);
            // Text outside the database character set is stored as that set stores it.
            if (!loc->national) data = eora::to_charset(data, s->settings().charset);
        } else {
            data.assign(static_cast<const char*>(bufp ? bufp : ""), bufp ? n : 0);
        }
        if (piece == OCI_FIRST_PIECE || piece == OCI_ONE_PIECE) {
            // The value before the offset stays; what the write covers is replaced.
            std::string head;
            if (offset > 1) {
                const std::string& cur = current_value(*loc, svchp);
                if (text) {
                    std::u16string units = eora::to_utf16(cur);
                    if (units.size() < offset - 1) units.resize(offset - 1, u' ');
                    head = eora::to_utf8(units.substr(0, offset - 1));
                } else {
                    head = cur.substr(0, std::min<size_t>(cur.size(), offset - 1));
                    if (head.size() < offset - 1) head.resize(offset - 1, loc->is_text ? ' ' : '\0');
                }
            }
            loc->writer = std::make_unique<eora::lob_writer>(*s, *loc->target, loc->is_text);
            loc->writer->append(head);
            // In pieces the first amount is the whole value's (0: not known).
            loc->declared_amount = piece == OCI_FIRST_PIECE ? *amtp : 0;
            loc->written_amount = 0;
        }
        loc->writer->append(data);
        loc->written_amount += n;
        if (piece == OCI_LAST_PIECE && loc->declared_amount && loc->declared_amount != loc->written_amount)
            eora::raise(22993);
        *amtp = static_cast<ub4>(n);
        if (piece == OCI_FIRST_PIECE || piece == OCI_NEXT_PIECE) return OCI_NEED_DATA;
        if (piece == OCI_ONE_PIECE) {
            // What lies beyond the written range keeps its value.
            const std::string& cur = current_value(*loc, svchp);
            if (text) {
                std::u16string units = eora::to_utf16(cur);
                const size_t end = offset - 1 + n;
                if (units.size() > end) loc->writer->append(eora::to_utf8(units.substr(end)));
            } else if (cur.size() > offset - 1 + n) {
                loc->writer->append(std::string_view(cur).substr(offset - 1 + n));
            }
        }
        std::unique_ptr<eora::lob_writer> writer = std::move(loc->writer);
        writer->finish();
        // The locator keeps no copy of what it wrote: a read asks the row.
        loc->content.clear();
        loc->content.shrink_to_fit();
        loc->stored = true;
        return OCI_SUCCESS;
    } catch (const eora::eora_error& e) {
        loc->writer.reset();
        return fail(err, e);
    }
}

} // namespace eoci
