// Well-formedness of xml values: the text is parsed as a balanced chunk of
// content (no document, so no DTD, no external entity, no network), the
// first error taken from libxml2's structured error callback.
#include "platform/mssx/mssx_xml.h"
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <memory>
#include <mutex>
#include <optional>
#include "platform/mssx/mssx_message.h"

namespace {

constexpr std::string_view k_declaration_start = "<?xml";
constexpr std::string_view k_declaration_end = "?>";
constexpr std::string_view k_doctype = "<!DOCTYPE";

struct parse_fault {
    int code = 0;
    int line = 0;
    int column = 0;
    std::string text;
};

// The first error of the parse running on this thread.
thread_local std::optional<parse_fault> t_fault;

void on_error(void*, xmlErrorPtr e)
{
    if (!e || e->level < XML_ERR_ERROR || t_fault) return;
    std::string text = e->message ? e->message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    t_fault = parse_fault{e->code, e->line, e->int2, text};
}

struct doc_free {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Line and character of the last character of `s`, as SQL Server counts them.
std::pair<int, int> end_position(const std::string& s)
{
    int line = 1, col = 0;
    for (unsigned char c : s) {
        if (c == '\n') {
            ++line;
            col = 0;
        } else if ((c & 0xC0) != 0x80)
            ++col;
    }
    return {line, col};
}

// libxml2's error codes and SQL Server's parsing messages for them.
struct fault_message {
    int code;
    mssx_msg id;
};
constexpr fault_message k_fault_messages[] = {
    {XML_ERR_SPACE_REQUIRED, mssx_msg::xml_whitespace_expected},
    {XML_ERR_ENTITYREF_SEMICOL_MISSING, mssx_msg::xml_semicolon_expected},
    {XML_ERR_GT_REQUIRED, mssx_msg::xml_gt_expected},
    {XML_ERR_STRING_NOT_STARTED, mssx_msg::xml_string_expected},
    {XML_ERR_ATTRIBUTE_NOT_STARTED, mssx_msg::xml_string_expected},
    {XML_ERR_ATTRIBUTE_WITHOUT_VALUE, mssx_msg::xml_equal_expected},
    {XML_ERR_EQUAL_REQUIRED, mssx_msg::xml_equal_expected},
    {XML_ERR_LT_IN_ATTRIBUTE, mssx_msg::xml_lt_in_attribute},
    {XML_ERR_INVALID_HEX_CHARREF, mssx_msg::xml_hex_digit_expected},
    {XML_ERR_INVALID_DEC_CHARREF, mssx_msg::xml_decimal_digit_expected},
    {XML_ERR_INVALID_CHAR, mssx_msg::xml_illegal_character},
    {XML_ERR_INVALID_CHARREF, mssx_msg::xml_illegal_character},
    {XML_ERR_CDATA_NOT_FINISHED, mssx_msg::xml_cdata_syntax},
    {XML_ERR_COMMENT_NOT_FINISHED, mssx_msg::xml_comment_syntax},
    {XML_ERR_TAG_NAME_MISMATCH, mssx_msg::xml_end_tag_mismatch},
    {XML_ERR_ATTRIBUTE_REDEFINED, mssx_msg::xml_duplicate_attribute},
    {XML_ERR_RESERVED_XML_NAME, mssx_msg::xml_declaration_not_first},
    {XML_ERR_UNDECLARED_ENTITY, mssx_msg::xml_undeclared_entity},
    {XML_WAR_UNDECLARED_ENTITY, mssx_msg::xml_undeclared_entity},
    {XML_ERR_PI_NOT_FINISHED, mssx_msg::xml_pi_syntax},
    {XML_ERR_MISPLACED_CDATA_END, mssx_msg::xml_cdata_end_in_content},
    {XML_ERR_NAME_REQUIRED, mssx_msg::xml_illegal_qname_character},
    {XML_NS_ERR_UNDEFINED_NAMESPACE, mssx_msg::xml_undeclared_prefix},
    {XML_NS_ERR_QNAME, mssx_msg::xml_multiple_colons},
};

[[noreturn]] void refuse(const parse_fault& f, const std::string& body)
{
    auto [end_line, end_col] = end_position(body);
    bool at_end = f.line > end_line || (f.line == end_line && f.column > end_col);
    bool cut_short = f.code == XML_ERR_TAG_NOT_FINISHED || f.code == XML_ERR_DOCUMENT_END ||
                     (f.code == XML_ERR_NOT_WELL_BALANCED && at_end);
    // what stops at the end of the text is SQL Server's unexpected end, at the last character
    if (cut_short) mssx_raise(mssx_msg::xml_unexpected_end, {std::to_string(end_line), std::to_string(end_col)});
    std::string line = std::to_string(at_end ? end_line : f.line);
    std::string col = std::to_string(at_end ? end_col : f.column);
    if (f.code == XML_ERR_NOT_WELL_BALANCED) mssx_raise(mssx_msg::xml_end_tag_mismatch, {line, col});
    for (const fault_message& m : k_fault_messages)
        if (m.code == f.code) mssx_raise(m.id, {line, col});
    if (at_end) mssx_raise(mssx_msg::xml_unexpected_end, {line, col});
    mssx_raise(mssx_msg::xml_parse_failed, {line, col, f.text});
}

xmlParserInputPtr load_nothing(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

} // namespace

void mssx_xml_library_ready()
{
    static std::once_flag init;
    std::call_once(init, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(load_nothing);
    });
}

std::string mssx_xml_content(const std::string& text)
{
    mssx_xml_library_ready();
    std::string body = text;
    std::string kept = text;
    // SQL Server takes a declaration at the very start and does not keep it; blanks in its place keep the
    // positions of later faults
    if (body.starts_with(k_declaration_start) && body.size() > k_declaration_start.size() &&
        (is_blank(body[k_declaration_start.size()]) || body.compare(k_declaration_start.size(), 2, "?>") == 0)) {
        size_t close = body.find(k_declaration_end);
        if (close == std::string::npos) {
            auto [l, c] = end_position(body);
            mssx_raise(mssx_msg::xml_unexpected_end, {std::to_string(l), std::to_string(c)});
        }
        size_t length = close + k_declaration_end.size();
        kept = body.substr(length);
        std::string blanks;
        for (size_t i = 0; i < length; ++i) {
            unsigned char c = static_cast<unsigned char>(body[i]);
            if (c == '\n')
                blanks += '\n';
            else if ((c & 0xC0) != 0x80)
                blanks += ' ';
        }
        body = blanks + kept;
    }
    size_t first = 0;
    while (first < body.size() && is_blank(body[first])) ++first;
    if (body.compare(first, k_doctype.size(), k_doctype) == 0) mssx_raise(mssx_msg::xml_dtd_refused);
    if (first == body.size()) return kept; // nothing but blanks is empty content
    size_t nul = body.find('\0');
    if (nul != std::string::npos) {
        auto [l, c] = end_position(body.substr(0, nul + 1));
        mssx_raise(mssx_msg::xml_illegal_character, {std::to_string(l), std::to_string(c)});
    }

    xmlSAXHandler sax{};
    xmlSAXVersion(&sax, 2);
    sax.serror = on_error;
    t_fault.reset();
    // a document of our own: without one libxml2 leaks the namespace it makes for a name like xml:a:b
    std::unique_ptr<xmlDoc, doc_free> doc(xmlNewDoc(BAD_CAST "1.0"));
    int rc = xmlParseBalancedChunkMemory(doc.get(), &sax, nullptr, 0, reinterpret_cast<const xmlChar*>(body.c_str()),
                                         nullptr);
    std::optional<parse_fault> fault = std::move(t_fault);
    t_fault.reset();
    if (!fault && rc != 0) fault = parse_fault{rc, 1, 1, "not well-formed"};
    if (fault) refuse(*fault, body);
    return kept;
}
