// Arbitrary bytes read as a stored hierarchyid and as its text: what decodes
// encodes back to the same bytes, and a path's text reads back to the path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "platform/mssx/mssx_hierarchyid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (auto path = mssx_hid_decode(input)) {
        if (mssx_hid_encode(*path) != input) std::abort();
        if (mssx_hid_parse(mssx_hid_text(*path)) != path) std::abort();
    }
    if (auto path = mssx_hid_parse(input)) {
        if (mssx_hid_text(*path) != input) std::abort();
        if (auto bytes = mssx_hid_encode(*path); bytes && mssx_hid_decode(*bytes) != path) std::abort();
    }
    return 0;
}
