// hierarchyid values: their text ("/1/3/", "/1.2/-1/") and SQL Server's
// binary form, in which each label is a range code, an offset and a bit
// telling whether the level ends, so that bytewise order is depth-first order.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One level of a path: its labels ("/1.2/" holds {1, 2}); a path of no levels is the root.
using mssx_hid_level = std::vector<int64_t>;
using mssx_hid_path = std::vector<mssx_hid_level>;

// The longest value SQL Server stores in a hierarchyid.
constexpr size_t k_mssx_hid_max_bytes = 892;

// The path a text names; nullopt when the text is not one.
std::optional<mssx_hid_path> mssx_hid_parse(std::string_view text);
// The text of a path: "/" for the root.
std::string mssx_hid_text(const mssx_hid_path& path);
// The binary form; nullopt when a label is outside the ranges the form has
// or the value would pass the longest a hierarchyid holds.
std::optional<std::string> mssx_hid_encode(const mssx_hid_path& path);
// The path of a binary form; nullopt when the bytes are not one.
std::optional<mssx_hid_path> mssx_hid_decode(std::string_view bytes);

// The binary form of a text, as hierarchyid::Parse reads it; Msg 6522 when it is not one.
std::string mssx_hid_from_text(const std::string& text);
// The path of stored bytes; Msg 6522 when they are not a hierarchyid.
mssx_hid_path mssx_hid_read(std::string_view bytes);
