// Exact decimal and money arithmetic inside SQLite: mssx_exact,
// mssx_exact_cmp, the exact SUM/AVG/MIN/MAX aggregates, and mssx_divisor.
#include <cstdlib>
#include <cstring>
#include "platform/mssx/mssx_decimal.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_sql_function.h"

namespace {

using mssx_sql_fn::arg_text;
using mssx_sql_fn::arg_value;
using mssx_sql_fn::fail;
using mssx_sql_fn::set_result;

// A value read as an exact number at the scale of its type.
bool exact_arg(sqlite3_context* ctx, sqlite3_value* v, int scale, mssx_decimal& d)
{
    if (mssx_decimal_from(arg_value(v), scale, d)) return true;
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        fail(ctx, mssx_make_error(mssx_msg::convert_data_type, {"varchar", "numeric"}));
    else
        fail(ctx, mssx_make_error(mssx_msg::convert_overflow, {"expression", "numeric"}));
    return false;
}

// mssx_divisor(x): x, when it may divide; a zero divisor ends the statement
// (SQLite would answer NULL).
void fn_divisor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    bool zero = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        zero = sqlite3_value_int64(argv[0]) == 0;
        break;
    case SQLITE_FLOAT:
        zero = sqlite3_value_double(argv[0]) == 0.0;
        break;
    case SQLITE_TEXT: {
        std::string text = arg_text(argv[0]);
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        zero = !text.empty() && end && *end == '\0' && d == 0.0;
        break;
    }
    default:
        break;
    }
    if (zero) {
        fail(ctx, mssx_make_error(mssx_msg::divide_by_zero));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

// mssx_exact(op, a, scale of a, b, scale of b, precision, scale, type name):
// a op b exactly, in the result type SQL Server gives it.
void fn_exact(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[3]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string op = arg_text(argv[0]), type = arg_text(argv[7]);
    bool money = type == "money" || type == "smallmoney";
    mssx_decimal a, b, r;
    if (op.size() != 1 || !exact_arg(ctx, argv[1], sqlite3_value_int(argv[2]), a) ||
        !exact_arg(ctx, argv[3], sqlite3_value_int(argv[4]), b))
        return;
    if ((op[0] == '/' || op[0] == '%') && b.units == 0) {
        fail(ctx, mssx_make_error(mssx_msg::divide_by_zero));
        return;
    }
    if (!mssx_decimal_arithmetic(op[0], a, b, sqlite3_value_int(argv[5]), sqlite3_value_int(argv[6]), money, r)) {
        fail(ctx, mssx_make_error(mssx_msg::convert_overflow, {"expression", money ? type : std::string("numeric")}));
        return;
    }
    set_result(ctx, mssx_decimal_value(r));
}

// mssx_exact_cmp(a, scale of a, b, scale of b): -1, 0 or 1.
void fn_exact_cmp(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    mssx_decimal a, b;
    if (!exact_arg(ctx, argv[0], sqlite3_value_int(argv[1]), a) ||
        !exact_arg(ctx, argv[2], sqlite3_value_int(argv[3]), b))
        return;
    sqlite3_result_int(ctx, mssx_decimal_compare(a, b));
}

// SQLite's aggregate memory is aligned for 8 bytes only: the 128-bit sum is copied in and out.
struct exact_accumulator {
    unsigned char units[sizeof(__int128)];
    int64_t count;
    bool overflow;

    __int128 sum() const
    {
        __int128 v;
        std::memcpy(&v, units, sizeof v);
        return v;
    }
    void set(__int128 v) { std::memcpy(units, &v, sizeof v); }
};

int scale_of(sqlite3_context* ctx) { return static_cast<int>(reinterpret_cast<intptr_t>(sqlite3_user_data(ctx))); }

void exact_step(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* acc = static_cast<exact_accumulator*>(sqlite3_aggregate_context(ctx, sizeof(exact_accumulator)));
    if (!acc) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || acc->overflow) return;
    mssx_decimal d;
    if (!mssx_decimal_from(arg_value(argv[0]), scale_of(ctx), d)) {
        acc->overflow = true;
        return;
    }
    __int128 sum = acc->sum() + d.units;
    acc->set(sum);
    ++acc->count;
    if (!mssx_decimal_fits(sum)) acc->overflow = true;
}

bool exact_final_check(sqlite3_context* ctx, exact_accumulator* acc)
{
    if (!acc || acc->count == 0) {
        if (acc && acc->overflow)
            fail(ctx, mssx_make_error(mssx_msg::convert_overflow, {"expression", "numeric"}));
        else
            sqlite3_result_null(ctx);
        return false;
    }
    if (acc->overflow) {
        fail(ctx, mssx_make_error(mssx_msg::convert_overflow, {"expression", "numeric"}));
        return false;
    }
    return true;
}

void sum_final(sqlite3_context* ctx)
{
    auto* acc = static_cast<exact_accumulator*>(sqlite3_aggregate_context(ctx, 0));
    if (!exact_final_check(ctx, acc)) return;
    set_result(ctx, mssx_decimal_value({acc->sum(), scale_of(ctx)}));
}

void avg_final(sqlite3_context* ctx)
{
    auto* acc = static_cast<exact_accumulator*>(sqlite3_aggregate_context(ctx, 0));
    if (!exact_final_check(ctx, acc)) return;
    // decimal division keeps the digits of the result's scale and drops the rest
    set_result(ctx, mssx_decimal_value({acc->sum() / acc->count, scale_of(ctx)}));
}

// The least or greatest exact value; SQLite's own min/max would order a
// value kept as text (beyond 15 digits) after every number.
struct extreme_accumulator {
    unsigned char units[sizeof(__int128)];
    bool seen;
    bool overflow;
};

// user data of the min/max aggregates: scale * 2, plus 1 for max
int extreme_scale(sqlite3_context* ctx) { return scale_of(ctx) / 2; }
bool extreme_is_max(sqlite3_context* ctx) { return scale_of(ctx) % 2 == 1; }

void extreme_step(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* acc = static_cast<extreme_accumulator*>(sqlite3_aggregate_context(ctx, sizeof(extreme_accumulator)));
    if (!acc) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || acc->overflow) return;
    mssx_decimal d;
    if (!mssx_decimal_from(arg_value(argv[0]), extreme_scale(ctx), d)) {
        acc->overflow = true;
        return;
    }
    __int128 best;
    std::memcpy(&best, acc->units, sizeof best);
    if (!acc->seen || (extreme_is_max(ctx) ? d.units > best : d.units < best))
        std::memcpy(acc->units, &d.units, sizeof d.units);
    acc->seen = true;
}

void extreme_final(sqlite3_context* ctx)
{
    auto* acc = static_cast<extreme_accumulator*>(sqlite3_aggregate_context(ctx, 0));
    if (acc && acc->overflow) {
        fail(ctx, mssx_make_error(mssx_msg::convert_overflow, {"expression", "numeric"}));
        return;
    }
    if (!acc || !acc->seen) {
        sqlite3_result_null(ctx);
        return;
    }
    __int128 best;
    std::memcpy(&best, acc->units, sizeof best);
    set_result(ctx, mssx_decimal_value({best, extreme_scale(ctx)}));
}

} // namespace

std::string mssx_exact_extreme_name(bool max, int scale)
{
    return (max ? "mssx_max" : "mssx_min") + std::to_string(scale);
}

std::string mssx_exact_sum_name(int scale) { return "mssx_sum" + std::to_string(scale); }
std::string mssx_exact_avg_name(int scale) { return "mssx_avg" + std::to_string(scale); }

void mssx_register_exact_functions(sqlite3* db)
{
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "mssx_divisor", 1, flags, nullptr, fn_divisor, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_exact", 8, flags, nullptr, fn_exact, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_exact_cmp", 4, flags, nullptr, fn_exact_cmp, nullptr, nullptr);
    for (int s = 0; s <= k_mssx_max_precision; ++s) {
        void* scale = reinterpret_cast<void*>(static_cast<intptr_t>(s));
        sqlite3_create_function(db, mssx_exact_sum_name(s).c_str(), 1, flags, scale, nullptr, exact_step, sum_final);
        sqlite3_create_function(db, mssx_exact_avg_name(s).c_str(), 1, flags, scale, nullptr, exact_step, avg_final);
        for (bool max : {false, true}) {
            void* shape = reinterpret_cast<void*>(static_cast<intptr_t>(s * 2 + (max ? 1 : 0)));
            sqlite3_create_function(db, mssx_exact_extreme_name(max, s).c_str(), 1, flags, shape, nullptr, extreme_step,
                                    extreme_final);
        }
    }
}
