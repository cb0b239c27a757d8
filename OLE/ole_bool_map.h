// How booleans read and print: mode_minus_one as -1/0, any other mode as 1/0.
#pragma once
#include "TK/tk_singleton.h"

#include <cstdint>

class ole_bool_map : public tk_singleton<ole_bool_map> {
public:
    static constexpr int32_t mode_minus_one = 1;

    explicit ole_bool_map(int32_t m) : mode(m) {}

    int32_t mode;
};
