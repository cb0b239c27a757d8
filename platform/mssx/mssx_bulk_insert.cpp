// BULK INSERT table FROM 'file' WITH (...): the rows of a data file into a table.
#include <filesystem>
#include <fstream>
#include <sstream>
#include "platform/mssx/mssx_bulk_file.h"
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_rowversion.h"

namespace {

constexpr int k_msg_no_file = 4860;
constexpr int k_msg_conversion = 4864;
constexpr int k_msg_not_supported = 50000;
constexpr int k_msg_too_many_errors = 4865;
constexpr int k_msg_no_format_file = 4861;
constexpr int k_msg_bad_format_column = 4822;
constexpr int64_t k_default_max_errors = 10;

std::string hex_bytes(const std::string& text)
{
    std::string t = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? text.substr(2) : text;
    std::string out;
    auto val = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (t.size() % 2) throw mssx_error(0, "odd");
    for (size_t i = 0; i < t.size(); i += 2) {
        int h = val(t[i]), l = val(t[i + 1]);
        if (h < 0 || l < 0) throw mssx_error(0, "not hex");
        out += static_cast<char>(h * 16 + l);
    }
    return out;
}

} // namespace

void mssx_batch_runner::bulk_insert(size_t p, size_t e)
{
    size_t k = p + 1;
    expect_word(k++, "INSERT");
    std::vector<std::string> parts = name_parts(k, e);
    expect_word(k++, "FROM");
    if (T[k].kind != mssx_tok::string && T[k].kind != mssx_tok::nstring) mssx_syntax_error(T[k]);
    std::string file = T[k++].text;
    mssx_bulk_format f;
    bool keep_identity = false, keep_nulls = false;
    int64_t max_errors = k_default_max_errors;
    std::string format_file;
    if (k < e && T[k].is_word("WITH")) {
        ++k;
        if (!T[k].is_op("(")) mssx_syntax_error(T[k]);
        size_t close = mssx_match_paren(T, k, e);
        ++k;
        while (k < close) {
            std::string opt = mssx_upper(ident_text(k++));
            std::string value;
            if (T[k].is_op("=")) {
                ++k;
                value = T[k].text;
                if (T[k].kind == mssx_tok::op || k >= close) mssx_syntax_error(T[k]);
                ++k;
            }
            auto number = [&]() {
                try {
                    return std::stoll(value);
                } catch (const std::exception&) {
                    mssx_syntax_error(T[k - 1]);
                }
            };
            if (opt == "FIELDTERMINATOR")
                f.field_terminator = mssx_bulk_terminator(value, false);
            else if (opt == "ROWTERMINATOR")
                f.row_terminator = mssx_bulk_terminator(value, true);
            else if (opt == "DATAFILETYPE") {
                std::string v = mssx_upper(value);
                if (v == "WIDECHAR" || v == "WIDENATIVE")
                    f.widechar = true;
                else if (v != "CHAR")
                    throw mssx_error(k_msg_not_supported,
                                     "DATAFILETYPE = '" + value + "' is not supported by the embedded server.");
            } else if (opt == "CODEPAGE") {
                std::string v = mssx_upper(value);
                if (v == "RAW")
                    f.code_page = 0;
                else if (v == "ACP")
                    f.code_page = k_mssx_default_code_page;
                else if (v == "OEM")
                    throw mssx_error(k_msg_not_supported, "CODEPAGE = 'OEM' is not supported by the embedded server.");
                else
                    f.code_page = static_cast<int>(number());
            } else if (opt == "FORMAT") {
                if (mssx_upper(value) != "CSV")
                    throw mssx_error(k_msg_not_supported,
                                     "FORMAT = '" + value + "' is not supported by the embedded server.");
                f.csv = true;
            } else if (opt == "FIELDQUOTE") {
                if (value.size() != 1) mssx_syntax_error(T[k - 1]);
                f.field_quote = value[0];
            } else if (opt == "FORMATFILE")
                format_file = value;
            else if (opt == "MAXERRORS")
                max_errors = number();
            else if (opt == "FIRSTROW")
                f.first_row = number();
            else if (opt == "LASTROW")
                f.last_row = number();
            else if (opt == "KEEPIDENTITY")
                keep_identity = true;
            else if (opt == "KEEPNULLS")
                keep_nulls = true;
            else if (opt == "TABLOCK" || opt == "CHECK_CONSTRAINTS" || opt == "FIRE_TRIGGERS" || opt == "BATCHSIZE" ||
                     opt == "ROWS_PER_BATCH" || opt == "KILOBYTES_PER_BATCH") {
                // how the server batches and locks: one transaction here, constraints always checked
            } else if (opt == "ORDER") {
                if (!T[k].is_op("(")) mssx_syntax_error(T[k]);
                k = mssx_match_paren(T, k, close) + 1;
            } else
                throw mssx_error(k_msg_not_supported,
                                 "BULK INSERT ... WITH (" + opt + ") is not supported by the embedded server.");
            if (k < close && !T[k].is_op(",")) mssx_syntax_error(T[k]);
            if (k < close) ++k;
        }
        k = close + 1;
    }
    if (k < e) mssx_syntax_error(T[k]);

    std::string sch, name;
    mssx_split_object(parts, sch, name);
    auto t = c.catalog().load_table(sch, name);
    if (!t) throw mssx_error(208, "Invalid object name '" + mssx_join_names(parts) + "'.");
    std::filesystem::path path(file);
    if (path.is_relative() && !s.data_dir.empty()) path = std::filesystem::path(s.data_dir) / path;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw mssx_error(k_msg_no_file, "Cannot bulk load. The file \"" + file +
                                            "\" does not exist or you don't have file access rights.");
    std::stringstream bytes;
    bytes << in.rdbuf();

    // the file holds a field for every column but the computed ones
    std::vector<size_t> fields;
    std::vector<size_t> file_fields; // the field of the file each of `fields` is
    if (format_file.empty()) {
        for (size_t i = 0; i < t->columns.size(); ++i)
            if (t->columns[i].computed.empty()) {
                file_fields.push_back(fields.size());
                fields.push_back(i);
            }
    }
    size_t field_count = fields.size();
    if (!format_file.empty()) {
        // the format file names each field's terminator and column; columns it does not name take their default
        std::filesystem::path fpath(format_file);
        if (fpath.is_relative() && !s.data_dir.empty()) fpath = std::filesystem::path(s.data_dir) / fpath;
        std::ifstream fin(fpath, std::ios::binary);
        if (!fin)
            throw mssx_error(k_msg_no_format_file,
                             "Cannot bulk load because the file \"" + format_file + "\" could not be opened.");
        std::stringstream ftext;
        ftext << fin.rdbuf();
        mssx_format_file ff = mssx_read_format_file(ftext.str());
        f.terminators = ff.terminators;
        f.widechar = f.widechar || ff.widechar;
        field_count = ff.columns.size();
        for (size_t i = 0; i < ff.columns.size(); ++i) {
            if (ff.columns[i] == 0) continue;
            size_t col = static_cast<size_t>(ff.columns[i] - 1);
            if (col >= t->columns.size() || !t->columns[col].computed.empty())
                throw mssx_error(k_msg_bad_format_column,
                                 "Cannot bulk load. Invalid column number in the format file \"" + format_file + "\".");
            fields.push_back(col);
            file_fields.push_back(i);
        }
    }
    auto rows = mssx_read_bulk_file(bytes.str(), field_count, f);

    keep_identity = keep_identity || mssx_iequal(s.identity_insert, t->storage());
    s.db.exec("SAVEPOINT mssx_bulk_insert");
    int64_t count = 0;
    // a row whose value does not convert is passed over and reported, up to MAXERRORS of them
    std::vector<mssx_error> skipped;
    try {
        for (size_t r = 0; r < rows.size(); ++r) {
            auto& row = rows[r];
            int64_t row_no = f.first_row + static_cast<int64_t>(r);
            bool bad = false;
            std::vector<int> cols;
            std::vector<std::optional<mssx_value>> vals;
            for (size_t j = 0; j < fields.size(); ++j) {
                const mssx_column_def& col = t->columns[fields[j]];
                // identity values of the file are checked by nothing and not kept, unless asked; rowversions never
                if ((col.identity && !keep_identity) || mssx_is_rowversion(col.type)) continue;
                std::optional<mssx_value> v;
                const std::optional<std::string>& field = row[file_fields[j]];
                if (field) {
                    try {
                        v = col.type.is_binary() ? mssx_value(mssx_blob{hex_bytes(*field)}) : mssx_value(*field);
                        v = mssx_convert(col.type, *v, s.dateformat);
                    } catch (const mssx_error&) {
                        skipped.push_back(mssx_error(k_msg_conversion,
                                                     "Bulk load data conversion error (type mismatch or invalid "
                                                     "character for the specified codepage) for row " +
                                                         std::to_string(row_no) + ", column " + std::to_string(j + 1) +
                                                         " (" + col.name + ")."));
                        if (static_cast<int64_t>(skipped.size()) > max_errors)
                            throw mssx_error(k_msg_too_many_errors,
                                             "Cannot bulk load because the maximum number of errors (" +
                                                 std::to_string(max_errors) + ") was exceeded.");
                        bad = true;
                        break;
                    }
                } else if (keep_nulls)
                    v = mssx_value{};
                if (!v && !col.default_text.empty() && !keep_nulls) continue; // the column's default
                cols.push_back(static_cast<int>(fields[j]));
                vals.push_back(v ? v : std::optional<mssx_value>(mssx_value{}));
            }
            if (bad) continue;
            mssx_insert_row(c, *t, cols, vals, keep_identity);
            t = c.catalog().load_table(sch, name);
            ++count;
        }
    } catch (const mssx_error& failure) {
        // the statement failed: none of the file goes in, and the rows passed over are told first
        s.db.exec("ROLLBACK TO mssx_bulk_insert");
        s.db.exec("RELEASE mssx_bulk_insert");
        c.catalog().forget();
        for (auto& err : skipped)
            if (failure.number == k_msg_too_many_errors) out.errors.push_back(err);
        throw;
    } catch (...) {
        s.db.exec("ROLLBACK TO mssx_bulk_insert");
        s.db.exec("RELEASE mssx_bulk_insert");
        c.catalog().forget();
        throw;
    }
    s.db.exec("RELEASE mssx_bulk_insert");
    for (auto& err : skipped) out.errors.push_back(err);
    out.rows_affected = (out.rows_affected < 0 ? 0 : out.rows_affected) + count;
    if (!s.nocount)
        out.messages.push_back("(" + std::to_string(count) + " row" + (count == 1 ? "" : "s") + " affected)");
}
