// Arbitrary text checked as an xml value (the well-formedness check over libxml2).
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::string kept = mssx_xml_content(text);
        // what is kept is well-formed content itself
        if (mssx_xml_content(kept) != kept) __builtin_trap();
    } catch (const mssx_error&) {}
    return 0;
}
