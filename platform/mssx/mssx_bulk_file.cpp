#include "platform/mssx/mssx_bulk_file.h"
#include <cctype>
#include <sstream>
#include "platform/mssx/mssx_code_page.h"
#include "platform/mssx/mssx_error.h"
#include "platform/mssx/mssx_message.h"

namespace {

constexpr size_t k_format_line_fields = 7; // order, type, prefix, length, terminator, column, name [collation]

// The words of a format file line; a quoted word keeps its blanks, without its quotes.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) mssx_raise(mssx_msg::bulk_format_file_open_quote);
            out.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        size_t b = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        out.push_back(line.substr(b, i - b));
    }
    return out;
}

long number_of(const std::string& w)
{
    if (w.empty() || w.find_first_not_of("0123456789") != std::string::npos)
        mssx_raise(mssx_msg::bulk_format_file_bad_number, {w});
    return std::stol(w);
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string mssx_bulk_terminator(const std::string& w, bool row)
{
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        std::string bytes;
        for (size_t i = 2; i + 1 < w.size(); i += 2) {
            int h = hex_digit(w[i]), l = hex_digit(w[i + 1]);
            if (h < 0 || l < 0) return w;
            bytes += static_cast<char>(h * 16 + l);
        }
        return bytes;
    }
    if (row && w == "\\n") return "\r\n";
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] != '\\' || i + 1 == w.size()) {
            out += w[i];
            continue;
        }
        char n = w[++i];
        if (n == 't')
            out += '\t';
        else if (n == 'n')
            out += '\n';
        else if (n == 'r')
            out += '\r';
        else if (n == '0')
            out += '\0';
        else if (n == '\\')
            out += '\\';
        else {
            out += '\\';
            out += n;
        }
    }
    return out;
}

std::vector<std::vector<std::optional<std::string>>> mssx_read_bulk_file(const std::string& bytes, size_t fields,
                                                                         const mssx_bulk_format& f)
{
    // the file as UTF-8 text; the terminators are text of the same kind
    std::string text;
    if (f.widechar) {
        size_t skip = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                              static_cast<unsigned char>(bytes[1]) == 0xFE
                          ? 2
                          : 0;
        text = mssx_utf8_of_utf16le(bytes.substr(skip));
    } else if (f.code_page == 0 || f.code_page == k_mssx_utf8_code_page) {
        text = bytes;
        if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    } else
        text = mssx_from_code_page(bytes, f.code_page);
    std::vector<std::vector<std::optional<std::string>>> rows;
    if (fields == 0) return rows;
    size_t pos = 0;
    int64_t row_no = 0;
    while (pos < text.size()) {
        ++row_no;
        std::vector<std::optional<std::string>> row;
        for (size_t i = 0; i < fields; ++i) {
            const std::string& term = i < f.terminators.size() ? f.terminators[i]
                                      : i + 1 == fields        ? f.row_terminator
                                                               : f.field_terminator;
            if (f.csv && pos < text.size() && text[pos] == f.field_quote) {
                // a quoted field: up to the quote that is not doubled, then its terminator
                std::string v;
                size_t q = pos + 1;
                for (;;) {
                    size_t close = text.find(f.field_quote, q);
                    if (close == std::string::npos) mssx_raise(mssx_msg::bulk_unexpected_end_of_file);
                    v += text.substr(q, close - q);
                    if (close + 1 < text.size() && text[close + 1] == f.field_quote) {
                        v += f.field_quote;
                        q = close + 2;
                        continue;
                    }
                    q = close + 1;
                    break;
                }
                bool ends_file = q == text.size() && i + 1 == fields;
                if (!ends_file && text.compare(q, term.size(), term) != 0)
                    mssx_raise(mssx_msg::bulk_bad_csv_value, {std::to_string(row_no), std::to_string(i + 1)});
                row.push_back(std::move(v));
                pos = std::min(text.size(), q + term.size());
                continue;
            }
            size_t end = term.empty() ? std::string::npos : text.find(term, pos);
            if (end == std::string::npos) {
                // the last row may end with the file
                if (i + 1 == fields && pos <= text.size())
                    end = text.size();
                else
                    mssx_raise(mssx_msg::bulk_unexpected_end_of_file);
            }
            std::string v = text.substr(pos, end - pos);
            row.push_back(v.empty() ? std::nullopt : std::optional<std::string>(std::move(v)));
            pos = std::min(text.size(), end + term.size());
        }
        if (row_no < f.first_row) continue;
        if (f.last_row > 0 && row_no > f.last_row) break;
        rows.push_back(std::move(row));
    }
    return rows;
}

mssx_format_file mssx_read_format_file(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string::npos && text[first] == '<') mssx_raise(mssx_msg::bulk_xml_format_file);
    std::istringstream in(text);
    std::string line;
    std::vector<std::vector<std::string>> lines;
    while (std::getline(in, line)) {
        auto w = words(line);
        if (!w.empty()) lines.push_back(std::move(w));
    }
    if (lines.size() < 2 || lines[0].size() != 1 || lines[1].size() != 1)
        mssx_raise(mssx_msg::bulk_format_file_no_header);
    size_t count = static_cast<size_t>(number_of(lines[1][0]));
    if (count == 0 || lines.size() != count + 2) mssx_raise(mssx_msg::bulk_format_file_bad_count);
    mssx_format_file ff;
    for (size_t i = 0; i < count; ++i) {
        const auto& w = lines[i + 2];
        if (w.size() < k_format_line_fields || static_cast<size_t>(number_of(w[0])) != i + 1)
            mssx_raise(mssx_msg::bulk_format_file_bad_field, {std::to_string(i + 1)});
        std::string type = w[1];
        for (auto& ch : type) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (type != "SQLCHAR" && type != "SQLNCHAR") mssx_raise(mssx_msg::bulk_field_type_not_supported, {w[1]});
        if (i > 0 && ff.widechar != (type == "SQLNCHAR")) mssx_raise(mssx_msg::bulk_mixed_field_types);
        ff.widechar = type == "SQLNCHAR";
        if (number_of(w[2]) != 0) mssx_raise(mssx_msg::bulk_prefix_length_not_supported);
        number_of(w[3]);
        if (w[4].empty()) mssx_raise(mssx_msg::bulk_no_terminator_not_supported);
        ff.terminators.push_back(mssx_bulk_terminator(w[4], false));
        ff.columns.push_back(static_cast<int>(number_of(w[5])));
    }
    return ff;
}
