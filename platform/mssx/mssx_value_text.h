// The small text helpers the value files share (mssx_value_text.cpp); the
// text forms of values themselves are declared in mssx_value.h.
#pragma once
#include <string>
#include "platform/mssx/mssx_value.h"

namespace mssx_value_fmt {

// The significant digits a float is read and written by as text.
constexpr int k_float_digits = 15;

std::string lower(std::string s);
// Without the white space at either end.
std::string trim(const std::string& s);
bool all_digits(const std::string& s);
// The type SQL Server names for a value given without one: int, float, varbinary, varchar.
const char* type_label_of(const mssx_value& v);
// printf's "%.<digits>g" of a double.
std::string g_text(double d, int digits);
// printf's "%.<places>f" of a double, cut to 79 characters.
std::string f_text(double d, int places);
// A value's text with no type applied: numbers in full, text and bytes as they are.
std::string plain_text(const mssx_value& v);

} // namespace mssx_value_fmt
