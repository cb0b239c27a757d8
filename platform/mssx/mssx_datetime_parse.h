// Reading dates and times from text (mssx_datetime_parse.cpp); the stored
// form of a type is given by mssx_parse_datetime (mssx_value.h).
#pragma once
#include <string>

// Whether s reads as a date and/or time at all, whatever the range of a type.
bool mssx_datetime_readable(const std::string& s, const std::string& dateformat);
