// BULK INSERT table FROM 'file' WITH (...): the rows of a data file into a table.
#include <filesystem>
#include <fstream>
#include <sstream>
#include "platform/mssx/mssx_bulk_file.h"
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_rowversion.h"

namespace {

constexpr int64_t k_default_max_errors = 10;

// What the WITH clause asks.
struct bulk_options {
    mssx_bulk_format format;
    bool keep_identity = false;
    bool keep_nulls = false;
    int64_t max_errors = k_default_max_errors;
    std::string format_file;
};

// Which table column each field of the file goes to.
struct field_map {
    std::vector<size_t> columns;     // the table column of each field that goes somewhere
    std::vector<size_t> file_fields; // the field of the file each of `columns` is
    size_t field_count = 0;          // fields a row of the file has
};

// The columns and values of one row of the file, as an insert takes them.
struct bulk_row {
    std::vector<int> columns;
    std::vector<std::optional<mssx_value>> values;
};

// The bytes a binary field's hex digits spell (0x before them or not); nothing when they spell none.
std::optional<std::string> hex_bytes(const std::string& text)
{
    std::string t = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? text.substr(2) : text;
    std::string out;
    auto val = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (t.size() % 2) return std::nullopt;
    for (size_t i = 0; i < t.size(); i += 2) {
        int h = val(t[i]), l = val(t[i + 1]);
        if (h < 0 || l < 0) return std::nullopt;
        out += static_cast<char>(h * 16 + l);
    }
    return out;
}

// An option's number; `at` is the token it was read from.
int64_t option_number(const std::string& value, const mssx_token& at)
{
    try {
        return std::stoll(value);
    } catch (const std::exception&) {
        mssx_syntax_error(at);
    }
}

// Options of the data file's form: terminators, type, code page and rows.
bool apply_file_option(mssx_bulk_format& f, const std::string& opt, const std::string& value, const mssx_token& at)
{
    auto number = [&]() { return option_number(value, at); };
    if (opt == "FIELDTERMINATOR")
        f.field_terminator = mssx_bulk_terminator(value, false);
    else if (opt == "ROWTERMINATOR")
        f.row_terminator = mssx_bulk_terminator(value, true);
    else if (opt == "DATAFILETYPE") {
        std::string v = mssx_upper(value);
        if (v == "WIDECHAR" || v == "WIDENATIVE")
            f.widechar = true;
        else if (v != "CHAR")
            mssx_raise(mssx_msg::bulk_datafiletype_not_supported, {value});
    } else if (opt == "CODEPAGE") {
        std::string v = mssx_upper(value);
        if (v == "RAW")
            f.code_page = 0;
        else if (v == "ACP")
            f.code_page = k_mssx_default_code_page;
        else if (v == "OEM")
            mssx_raise(mssx_msg::bulk_codepage_oem_not_supported);
        else
            f.code_page = static_cast<int>(number());
    } else if (opt == "FORMAT") {
        if (mssx_upper(value) != "CSV") mssx_raise(mssx_msg::bulk_format_not_supported, {value});
        f.csv = true;
    } else if (opt == "FIELDQUOTE") {
        if (value.size() != 1) mssx_syntax_error(at);
        f.field_quote = value[0];
    } else if (opt == "FIRSTROW")
        f.first_row = number();
    else if (opt == "LASTROW")
        f.last_row = number();
    else
        return false;
    return true;
}

// One option NAME [= value] of the WITH clause but ORDER; `at` is the token its value (or name) was read from.
void apply_option(bulk_options& o, const std::string& opt, const std::string& value, const mssx_token& at)
{
    if (apply_file_option(o.format, opt, value, at)) return;
    if (opt == "FORMATFILE")
        o.format_file = value;
    else if (opt == "MAXERRORS")
        o.max_errors = option_number(value, at);
    else if (opt == "KEEPIDENTITY")
        o.keep_identity = true;
    else if (opt == "KEEPNULLS")
        o.keep_nulls = true;
    else if (opt == "TABLOCK" || opt == "CHECK_CONSTRAINTS" || opt == "FIRE_TRIGGERS" || opt == "BATCHSIZE" ||
             opt == "ROWS_PER_BATCH" || opt == "KILOBYTES_PER_BATCH") {
        // how the server batches and locks: one transaction here, constraints always checked
    } else
        mssx_raise(mssx_msg::bulk_option_not_supported, {opt});
}

// The WITH ( ... ) clause whose parenthesis is at k, up to e; gives the token after it.
size_t read_with_clause(mssx_batch_runner& r, size_t k, size_t e, bulk_options& o)
{
    const std::vector<mssx_token>& T = r.T;
    if (!T[k].is_op("(")) mssx_syntax_error(T[k]);
    size_t close = mssx_match_paren(T, k, e);
    ++k;
    while (k < close) {
        std::string opt = mssx_upper(r.ident_text(k++));
        std::string value;
        if (T[k].is_op("=")) {
            ++k;
            value = T[k].text;
            if (T[k].kind == mssx_tok::op || k >= close) mssx_syntax_error(T[k]);
            ++k;
        }
        if (opt == "ORDER") {
            if (!T[k].is_op("(")) mssx_syntax_error(T[k]);
            k = mssx_match_paren(T, k, close) + 1;
        } else {
            apply_option(o, opt, value, T[k - 1]);
        }
        if (k < close && !T[k].is_op(",")) mssx_syntax_error(T[k]);
        if (k < close) ++k;
    }
    return close + 1;
}

// A file named by the statement: a relative name is in the server's data folder.
std::filesystem::path in_data_dir(const std::string& file, const std::string& data_dir)
{
    std::filesystem::path path(file);
    if (path.is_relative() && !data_dir.empty()) path = std::filesystem::path(data_dir) / path;
    return path;
}

// The bytes of a file; nothing when it cannot be opened.
std::optional<std::string> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Without a format file the file holds a field for every column but the computed ones.
field_map fields_of_table(const mssx_table_def& t)
{
    field_map m;
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].computed.empty()) {
            m.file_fields.push_back(m.columns.size());
            m.columns.push_back(i);
        }
    m.field_count = m.columns.size();
    return m;
}

// The format file names each field's terminator and column; columns it does not name take their default.
field_map fields_of_format_file(const mssx_format_file& ff, const mssx_table_def& t, const std::string& name)
{
    field_map m;
    m.field_count = ff.columns.size();
    for (size_t i = 0; i < ff.columns.size(); ++i) {
        if (ff.columns[i] == 0) continue;
        size_t col = static_cast<size_t>(ff.columns[i] - 1);
        if (col >= t.columns.size() || !t.columns[col].computed.empty())
            mssx_raise(mssx_msg::bulk_bad_format_column, {name});
        m.columns.push_back(col);
        m.file_fields.push_back(i);
    }
    return m;
}

// A field's value as its column takes it; nothing when it does not convert.
std::optional<mssx_value> field_value(const mssx_column_def& col, const std::string& field,
                                      const std::string& dateformat)
{
    try {
        if (!col.type.is_binary()) return mssx_convert(col.type, mssx_value(field), dateformat);
        std::optional<std::string> bytes = hex_bytes(field);
        if (!bytes) return std::nullopt;
        return mssx_convert(col.type, mssx_value(mssx_blob{*bytes}), dateformat);
    } catch (const mssx_error&) {
        return std::nullopt;
    }
}

// The rows of a file into a table, each as INSERT puts one in.
class bulk_loader {
public:
    bulk_loader(mssx_connection& c, const bulk_options& o, const field_map& fields, mssx_table_def table,
                std::string schema, std::string name)
        : c_(c),
          o_(o),
          fields_(fields),
          t_(std::move(table)),
          schema_(std::move(schema)),
          name_(std::move(name)),
          keep_identity_(o.keep_identity || mssx_iequal(c.state().identity_insert, t_.storage()))
    {}

    // Inserts the rows; a row whose value does not convert is passed over and told in `skipped`,
    // up to MAXERRORS of them. Gives the rows put in.
    int64_t load(const std::vector<std::vector<std::optional<std::string>>>& rows, std::vector<mssx_error>& skipped)
    {
        int64_t count = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            std::optional<bulk_row> row = row_of(rows[r], o_.format.first_row + static_cast<int64_t>(r), skipped);
            if (!row) continue;
            mssx_insert_row(c_, t_, row->columns, row->values, keep_identity_);
            t_ = *c_.catalog().load_table(schema_, name_);
            ++count;
        }
        return count;
    }

private:
    // The columns and values of one row; nothing when a field does not convert.
    std::optional<bulk_row> row_of(const std::vector<std::optional<std::string>>& fields, int64_t row_no,
                                   std::vector<mssx_error>& skipped)
    {
        bulk_row out;
        for (size_t j = 0; j < fields_.columns.size(); ++j) {
            const mssx_column_def& col = t_.columns[fields_.columns[j]];
            // identity values of the file are checked by nothing and not kept, unless asked; rowversions never
            if ((col.identity && !keep_identity_) || mssx_is_rowversion(col.type)) continue;
            std::optional<mssx_value> v;
            const std::optional<std::string>& field = fields[fields_.file_fields[j]];
            if (field) {
                v = field_value(col, *field, c_.state().dateformat);
                if (!v) {
                    pass_over(row_no, j, col, skipped);
                    return std::nullopt;
                }
            } else if (o_.keep_nulls)
                v = mssx_value{};
            if (!v && !col.default_text.empty() && !o_.keep_nulls) continue; // the column's default
            out.columns.push_back(static_cast<int>(fields_.columns[j]));
            out.values.push_back(v ? v : std::optional<mssx_value>(mssx_value{}));
        }
        return out;
    }

    // Tells of a row passed over; once more than MAXERRORS were, the statement fails.
    void pass_over(int64_t row_no, size_t field, const mssx_column_def& col, std::vector<mssx_error>& skipped) const
    {
        skipped.push_back(mssx_make_error(mssx_msg::bulk_conversion_error,
                                          {std::to_string(row_no), std::to_string(field + 1), col.name}));
        if (static_cast<int64_t>(skipped.size()) > o_.max_errors)
            mssx_raise(mssx_msg::bulk_too_many_errors, {std::to_string(o_.max_errors)});
    }

    mssx_connection& c_;
    const bulk_options& o_;
    const field_map& fields_;
    mssx_table_def t_;
    std::string schema_, name_;
    bool keep_identity_;
};

} // namespace

void mssx_batch_runner::bulk_insert(size_t p, size_t e)
{
    size_t k = p + 1;
    expect_word(k++, "INSERT");
    std::vector<std::string> parts = name_parts(k, e);
    expect_word(k++, "FROM");
    if (T[k].kind != mssx_tok::string && T[k].kind != mssx_tok::nstring) mssx_syntax_error(T[k]);
    std::string file = T[k++].text;
    bulk_options o;
    if (k < e && T[k].is_word("WITH")) k = read_with_clause(*this, k + 1, e, o);
    if (k < e) mssx_syntax_error(T[k]);

    std::string sch, name;
    mssx_split_object(parts, sch, name);
    auto t = c.catalog().load_table(sch, name);
    if (!t) mssx_raise(mssx_msg::invalid_object_name, {mssx_join_names(parts)});
    std::optional<std::string> bytes = read_file(in_data_dir(file, s.data_dir));
    if (!bytes) mssx_raise(mssx_msg::bulk_no_data_file, {file});
    field_map fields = fields_of_table(*t);
    if (!o.format_file.empty()) {
        std::optional<std::string> text = read_file(in_data_dir(o.format_file, s.data_dir));
        if (!text) mssx_raise(mssx_msg::bulk_no_format_file, {o.format_file});
        mssx_format_file ff = mssx_read_format_file(*text);
        o.format.terminators = ff.terminators;
        o.format.widechar = o.format.widechar || ff.widechar;
        fields = fields_of_format_file(ff, *t, o.format_file);
    }
    auto rows = mssx_read_bulk_file(*bytes, fields.field_count, o.format);

    s.db.exec("SAVEPOINT mssx_bulk_insert");
    int64_t count = 0;
    std::vector<mssx_error> skipped;
    try {
        count = bulk_loader(c, o, fields, std::move(*t), sch, name).load(rows, skipped);
    } catch (const mssx_error& failure) {
        // the statement failed: none of the file goes in, and the rows passed over are told first
        s.db.exec("ROLLBACK TO mssx_bulk_insert");
        s.db.exec("RELEASE mssx_bulk_insert");
        c.catalog().forget();
        for (auto& err : skipped)
            if (failure.number == mssx_message_number(mssx_msg::bulk_too_many_errors)) out.errors.push_back(err);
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
