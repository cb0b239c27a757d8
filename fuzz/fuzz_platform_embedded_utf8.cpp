// Untrusted bytes read as UTF-8 under each check: the reader always moves on
// within the text, a fault reads as U+FFFD, a character the scalar check takes
// is written back as the very bytes it was read from, and what that check's
// characters are written as reads back without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/embedded/embedded_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (embedded::utf8_check check :
         {embedded::utf8_check::lead, embedded::utf8_check::sequence, embedded::utf8_check::scalar}) {
        std::string written;
        for (size_t i = 0; i < bytes.size();) {
            const embedded::utf8_char c = embedded::read_utf8(bytes, i, check);
            if (c.length == 0 || c.length > bytes.size() - i) std::abort();
            if (c.fault != embedded::utf8_fault::none && c.code_point != embedded::k_replacement_char) std::abort();
            std::string one;
            embedded::append_utf8(one, c.code_point);
            if (check == embedded::utf8_check::scalar && c.fault == embedded::utf8_fault::none &&
                one != bytes.substr(i, c.length))
                std::abort();
            written += one;
            i += c.length;
        }
        // what the scalar check accepted or replaced is well-formed
        if (check == embedded::utf8_check::scalar)
            for (size_t i = 0; i < written.size();) {
                const embedded::utf8_char c = embedded::read_utf8(written, i, check);
                if (c.fault != embedded::utf8_fault::none) std::abort();
                i += c.length;
            }
    }
    return 0;
}
