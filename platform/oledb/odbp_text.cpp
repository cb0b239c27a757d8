#include "platform/oledb/odbp_text.h"
#include "platform/embedded/embedded_utf8.h"

std::wstring odbp_widen(const std::string& s)
{
    std::wstring out;
    odbp_widen(s, out);
    return out;
}

void odbp_widen(const std::string& s, std::wstring& out)
{
    out.clear();
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) { // the common case, without the reader
            out += static_cast<wchar_t>(s[i++]);
            continue;
        }
        // An overlong form is taken for what it spells; a sequence cut short ends the text.
        const embedded::utf8_char c = embedded::read_utf8(s, i, embedded::utf8_check::sequence);
        out += static_cast<wchar_t>(c.code_point);
        if (c.fault == embedded::utf8_fault::truncated) break;
        i += c.length;
    }
}

std::string odbp_narrow(const std::wstring& w)
{
    std::string out;
    out.reserve(w.size());
    for (wchar_t wc : w) embedded::append_utf8(out, static_cast<char32_t>(wc));
    return out;
}

std::string odbp_narrow(const wchar_t* w) { return w ? odbp_narrow(std::wstring(w)) : std::string(); }
