// ROWID text of the embedded Oracle: the object and the row number in base 64.
#include "platform/eora/eora_session_impl.h"

#include <cstring>

namespace eora {

namespace {

const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string encode_rowid(int64_t object_id, int64_t row)
{
    std::string r(18, 'A');
    uint64_t o = static_cast<uint64_t>(object_id);
    for (int i = 5; i >= 0; --i) {
        r[static_cast<size_t>(i)] = b64[o & 63];
        o >>= 6;
    }
    r[6] = 'A';
    r[7] = 'A';
    r[8] = 'B';
    uint64_t v = static_cast<uint64_t>(row);
    for (int i = 17; i >= 9; --i) {
        r[static_cast<size_t>(i)] = b64[v & 63];
        v >>= 6;
    }
    return r;
}

int64_t decode_rowid(const std::string& text, int64_t object_id)
{
    if (text.size() != 18 || text.compare(6, 3, "AAB") != 0) raise(1410);
    uint64_t o = 0, v = 0;
    for (size_t i = 0; i < 18; ++i) {
        const char* p = std::strchr(b64, text[i]);
        if (!p || !text[i]) raise(1410);
        uint64_t d = static_cast<uint64_t>(p - b64);
        if (i < 6)
            o = o * 64 + d;
        else if (i >= 9)
            v = v * 64 + d;
    }
    if (static_cast<int64_t>(o) != object_id) return -1;
    return static_cast<int64_t>(v);
}

} // namespace eora
