// Column types as Oracle writes them, read from tokens.
#include "platform/eora/eora_type_parser.h"

#include "platform/eora/eora_text.h"

namespace eora {

col_type parse_type(parser& p, const std::string& ncharset)
{
    // NVARCHAR2 holds 4000 bytes and NCHAR 2000, in characters of the national set's widest.
    constexpr int k_max_varchar_bytes = 4000, k_max_char_bytes = 2000, k_max_raw_bytes = 2000;
    const int national = national_char_bytes(ncharset);
    col_type t;
    if (!p.peek().is_name()) raise(902);
    std::string n = p.next().text;
    auto paren_int = [&](int& out) -> bool {
        if (!p.accept_op("(")) return false;
        if (p.peek().kind != tok::number) raise(p.peek().is_op("*") ? 902 : 910);
        out = std::atoi(p.next().text.c_str());
        return true;
    };
    auto close = [&] { p.expect_op(")", 907); };
    if (n == "VARCHAR2" || n == "VARCHAR" || n == "NVARCHAR2" || n == "RAW" || n == "UROWID") {
        t.k = n == "NVARCHAR2" ? kind::nvarchar2
              : n == "RAW"     ? kind::raw
              : n == "UROWID"  ? kind::urowid
                               : kind::varchar2;
        if (!paren_int(t.length)) {
            if (t.k == kind::urowid) {
                t.length = 4000;
                return t;
            }
            raise(906);
        }
        if (t.k == kind::varchar2 && (p.accept_kw("BYTE") || p.accept_kw("CHAR"))) {}
        close();
        int max = t.k == kind::nvarchar2 ? k_max_varchar_bytes / national
                  : t.k == kind::raw     ? k_max_raw_bytes
                                         : k_max_varchar_bytes;
        if (t.length <= 0) raise(910);
        if (t.length > max) raise(910);
    } else if (n == "CHAR" || n == "NCHAR") {
        t.k = n == "CHAR" ? kind::char_ : kind::nchar;
        t.length = 1;
        if (paren_int(t.length)) {
            if (t.k == kind::char_ && (p.accept_kw("BYTE") || p.accept_kw("CHAR"))) {}
            close();
        }
        if (t.length <= 0 || t.length > (t.k == kind::char_ ? k_max_char_bytes : k_max_char_bytes / national))
            raise(910);
    } else if (n == "NUMBER" || n == "NUMERIC" || n == "DECIMAL" || n == "DEC") {
        t.k = kind::number;
        if (p.accept_op("(")) {
            if (p.accept_op("*")) {
                t.precision = 38;
            } else {
                if (p.peek().kind != tok::number) raise(1727);
                t.precision = std::atoi(p.next().text.c_str());
            }
            t.has_precision = true;
            if (p.accept_op(",")) {
                bool neg = p.accept_op("-");
                if (p.peek().kind != tok::number) raise(1728);
                t.scale = std::atoi(p.next().text.c_str()) * (neg ? -1 : 1);
            }
            close();
            if (t.precision < 1 || t.precision > 38) raise(1727);
            if (t.scale < -84 || t.scale > 127) raise(1728);
        } else if (n != "NUMBER") {
            t.precision = 38;
            t.has_precision = true;
        }
    } else if (n == "INTEGER" || n == "INT" || n == "SMALLINT") {
        t.k = kind::number;
        t.precision = 38;
        t.has_precision = true;
    } else if (n == "FLOAT") {
        t.k = kind::float_;
        t.precision = 126;
        if (paren_int(t.precision)) close();
        if (t.precision < 1 || t.precision > 126) raise(1727);
    } else if (n == "REAL") {
        t.k = kind::float_;
        t.precision = 63;
    } else if (n == "DOUBLE") {
        p.expect_kw("PRECISION", 902);
        t.k = kind::float_;
        t.precision = 126;
    } else if (n == "BINARY_FLOAT") {
        t.k = kind::binary_float;
    } else if (n == "BINARY_DOUBLE") {
        t.k = kind::binary_double;
    } else if (n == "DATE") {
        t.k = kind::date;
    } else if (n == "TIMESTAMP") {
        t.k = kind::timestamp;
        t.scale = 6;
        if (paren_int(t.scale)) close();
        if (t.scale < 0 || t.scale > 9) raise(910);
        if (p.accept_kw("WITH")) {
            t.k = p.accept_kw("LOCAL") ? kind::timestamp_ltz : kind::timestamp_tz;
            p.expect_kw("TIME", 902);
            p.expect_kw("ZONE", 902);
        }
    } else if (n == "INTERVAL") {
        if (p.accept_kw("YEAR")) {
            t.k = kind::interval_ym;
            t.precision = 2;
            if (paren_int(t.precision)) close();
            p.expect_kw("TO", 902);
            p.expect_kw("MONTH", 902);
        } else if (p.accept_kw("DAY")) {
            t.k = kind::interval_ds;
            t.precision = 2;
            t.scale = 6;
            if (paren_int(t.precision)) close();
            p.expect_kw("TO", 902);
            p.expect_kw("SECOND", 902);
            if (paren_int(t.scale)) close();
        } else {
            raise(902);
        }
    } else if (n == "LONG") {
        t.k = p.accept_kw("RAW") ? kind::long_raw : kind::long_;
    } else if (n == "CLOB") {
        t.k = kind::clob;
    } else if (n == "NCLOB") {
        t.k = kind::nclob;
    } else if (n == "BLOB") {
        t.k = kind::blob;
    } else if (n == "BFILE") {
        t.k = kind::bfile;
    } else if (n == "ROWID") {
        t.k = kind::rowid;
    } else if (n == "XMLTYPE") {
        t.k = kind::xmltype;
    } else {
        raise(902);
    }
    return t;
}

} // namespace eora
