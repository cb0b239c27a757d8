// The data files BULK INSERT reads: fields and rows cut at their
// terminators, in a code page or UTF-16 (DATAFILETYPE = 'widechar').
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct mssx_bulk_format {
    std::string field_terminator = "\t";
    std::string row_terminator = "\r\n"; // '\n' as written means CR LF, as SQL Server reads it
    bool widechar = false;               // UTF-16LE file
    int code_page = 0;                   // char files: 0 = as stored (RAW), 65001, 1252 ...
    int64_t first_row = 1;
    int64_t last_row = 0; // 0: to the end
    bool csv = false;     // FORMAT = 'CSV': fields may be quoted as RFC 4180 quotes them
    char field_quote = '"';
    std::vector<std::string> terminators; // from a format file: each field's own terminator
};

// A non-XML format file (bcp's .fmt text): each field's terminator and the
// table column it goes to (1-based; 0 for a field that goes nowhere).
struct mssx_format_file {
    bool widechar = false; // the fields are SQLNCHAR
    std::vector<std::string> terminators;
    std::vector<int> columns;
};

// Reads a format file's text; what the server does not read (XML, prefix
// lengths, native types) is Msg 50000 "... not supported by the embedded
// server", a file it cannot make sense of Msg 4823.
mssx_format_file mssx_read_format_file(const std::string& text);

// A terminator as BULK INSERT's options write it: \t \n \r \0 \\ or 0xhh..., other text as it is.
// `row` tells a ROWTERMINATOR ('\n' alone stands for CR LF).
std::string mssx_bulk_terminator(const std::string& written, bool row);

// The rows of a data file, `fields` fields a row, as UTF-8 text; std::nullopt for an empty field
// (a quoted empty field of a CSV file is an empty text).
// Throws mssx_error 4832 when the file ends inside a row.
std::vector<std::vector<std::optional<std::string>>> mssx_read_bulk_file(const std::string& bytes, size_t fields,
                                                                         const mssx_bulk_format& f);
