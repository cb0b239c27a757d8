// Arbitrary text checked as an xml value (the well-formedness check over libxml2) and compiled as the text of
// an XML schema collection.
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_xml.h"
#include "platform/mssx/mssx_xml_schema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::string kept = mssx_xml_content(text);
        // what is kept is well-formed content itself
        if (mssx_xml_content(kept) != kept) __builtin_trap();
    } catch (const mssx_error&) {}
    try {
        mssx_xml_check_schema(text);
    } catch (const mssx_error&) {}
    return 0;
}
