// Text comparison as SQL Server's default collation has it: the padded
// collations of text columns and T-SQL LIKE.
#include <vector>
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_sql_function.h"
#include "platform/mssx/mssx_variant.h"

namespace {

using mssx_sql_fn::arg_text;
using mssx_sql_fn::fail;

std::u32string code_points(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + static_cast<size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out += cp;
        i += static_cast<size_t>(n);
    }
    return out;
}

// Case folding of the default collation for ASCII and Latin-1 letters.
char32_t fold(char32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

struct like_element {
    enum kind_t { any_run, any_one, literal, set } kind;
    char32_t ch = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;

    bool matches(char32_t c) const
    {
        if (kind == any_one) return true;
        if (kind == literal) return fold(c) == fold(ch);
        bool hit = false;
        for (auto& [lo, hi] : ranges) hit = hit || (fold(c) >= fold(lo) && fold(c) <= fold(hi));
        return hit != negated;
    }
};

std::vector<like_element> compile(const std::u32string& p, std::optional<char32_t> escape)
{
    std::vector<like_element> out;
    for (size_t j = 0; j < p.size(); ++j) {
        char32_t c = p[j];
        if (escape && c == *escape && j + 1 < p.size()) {
            out.push_back({like_element::literal, p[++j], {}, false});
            continue;
        }
        if (c == '%') {
            if (out.empty() || out.back().kind != like_element::any_run)
                out.push_back({like_element::any_run, 0, {}, false});
            continue;
        }
        if (c == '_') {
            out.push_back({like_element::any_one, 0, {}, false});
            continue;
        }
        if (c == '[') {
            size_t close = p.find(U']', j + 2 <= p.size() ? j + 1 : p.size());
            if (close != std::u32string::npos) {
                like_element e{like_element::set, 0, {}, false};
                size_t k = j + 1;
                if (k < close && p[k] == '^') {
                    e.negated = true;
                    ++k;
                }
                for (; k < close; ++k) {
                    if (k + 2 < close && p[k + 1] == '-') {
                        e.ranges.push_back({p[k], p[k + 2]});
                        k += 2;
                    } else
                        e.ranges.push_back({p[k], p[k]});
                }
                out.push_back(std::move(e));
                j = close;
                continue;
            }
        }
        out.push_back({like_element::literal, c, {}, false});
    }
    return out;
}

// The next code point of UTF-8 text at i (a broken sequence reads byte by byte).
char32_t next_code_point(const unsigned char* s, size_t n, size_t& i)
{
    unsigned char c = s[i];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > n) len = 1;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += len;
    return cp;
}

// Text compares as SQL Server's ANSI padding has it: trailing blanks do not count.
size_t unpadded_size(const unsigned char* s, size_t n)
{
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

int collate_padded_ci(void*, int na, const void* pa, int nb, const void* pb)
{
    return mssx_padded_compare(std::string_view(static_cast<const char*>(pa), static_cast<size_t>(na)),
                               std::string_view(static_cast<const char*>(pb), static_cast<size_t>(nb)), true);
}

int collate_padded_cs(void*, int na, const void* pa, int nb, const void* pb)
{
    return mssx_padded_compare(std::string_view(static_cast<const char*>(pa), static_cast<size_t>(na)),
                               std::string_view(static_cast<const char*>(pb), static_cast<size_t>(nb)), false);
}

void fn_like(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // SQLite calls like(pattern, value[, escape]) for "value LIKE pattern"
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::optional<char32_t> escape;
    if (argc == 3) {
        std::u32string e = code_points(arg_text(argv[2]));
        if (e.size() != 1) {
            fail(ctx, mssx_make_error(mssx_msg::like_bad_escape, {arg_text(argv[2])}));
            return;
        }
        escape = e[0];
    }
    sqlite3_result_int(ctx, mssx_like(arg_text(argv[1]), arg_text(argv[0]), escape) ? 1 : 0);
}

// SQLite's optimisation flag of the Bloom filters its joins build: they
// hash text by its bytes, so a value that a padded collation finds equal
// ("k1" and "k1  ") is filtered out before the comparison is made.
constexpr int k_sqlite_bloom_filter_optimization = 0x00080000;

} // namespace

int mssx_padded_compare(std::string_view a, std::string_view b, bool ignore_case)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    size_t na = unpadded_size(pa, a.size()), nb = unpadded_size(pb, b.size());
    size_t i = 0, j = 0;
    while (i < na && j < nb) {
        char32_t x = next_code_point(pa, na, i), y = next_code_point(pb, nb, j);
        if (ignore_case) {
            x = fold(x);
            y = fold(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < na) return 1;
    if (j < nb) return -1;
    return 0;
}

std::string mssx_collate_clause(const mssx_type& t, const std::string& collation)
{
    if (t.name == "sql_variant") return std::string(" COLLATE ") + k_mssx_variant_collation;
    if (!t.is_string()) return {};
    bool sensitive = collation.find("_CS") != std::string::npos || collation.find("_BIN") != std::string::npos;
    return std::string(" COLLATE ") + (sensitive ? k_mssx_padded_cs : k_mssx_padded_ci);
}

bool mssx_like(const std::string& value, const std::string& pattern, std::optional<char32_t> escape)
{
    std::u32string v = code_points(value);
    std::vector<like_element> p = compile(code_points(pattern), escape);
    // greedy matching with one backtrack point per run of %
    size_t i = 0, j = 0;
    size_t star = std::string::npos, resume = 0;
    while (i < v.size()) {
        if (j < p.size() && p[j].kind == like_element::any_run) {
            star = j++;
            resume = i;
        } else if (j < p.size() && p[j].matches(v[i])) {
            ++i;
            ++j;
        } else if (star != std::string::npos) {
            j = star + 1;
            i = ++resume;
        } else
            return false;
    }
    while (j < p.size() && p[j].kind == like_element::any_run) ++j;
    return j == p.size();
}

void mssx_register_comparison_functions(sqlite3* db)
{
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, k_sqlite_bloom_filter_optimization);
    sqlite3_create_collation(db, k_mssx_padded_ci, SQLITE_UTF8, nullptr, collate_padded_ci);
    sqlite3_create_collation(db, k_mssx_padded_cs, SQLITE_UTF8, nullptr, collate_padded_cs);
    sqlite3_create_collation(db, k_mssx_variant_collation, SQLITE_UTF8, nullptr, mssx_variant_collate);
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "like", 2, flags, nullptr, fn_like, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, fn_like, nullptr, nullptr);
}
