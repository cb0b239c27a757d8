#include "platform/mssx/mssx_hierarchyid.h"
#include <algorithm>
#include <cstring>
#include "platform/mssx/mssx_message.h"

namespace {

// A range of labels and its bits: the fixed code that names the range, then
// the offset from its low end ('x', high bit first) among bits of fixed value.
struct label_range {
    int64_t low;
    int64_t high;
    const char* bits;
};

// clang-format off
const label_range k_ranges[] = {
    {-281479271682120, -4294971465,
     "000100xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx0xxxxxx0xxx0x1xxx"},
    {-4294971464, -4169, "000101xxxxxxxxxxxxxxxxxxx0xxxxxx0xxx0x1xxx"},
    {-4168, -73, "000110xxxxx0xxx0x1xxx"},
    {-72, -9, "0010xx0x1xxx"},
    {-8, -1, "00111xxx"},
    {0, 3, "01xx"},
    {4, 7, "100xx"},
    {8, 15, "101xxx"},
    {16, 79, "110xx0x1xxx"},
    {80, 1103, "1110xxx0xxx0x1xxx"},
    {1104, 5199, "11110xxxxx0xxx0x1xxx"},
    {5200, 4294972495, "111110xxxxxxxxxxxxxxxxxxx0xxxxxx0xxx0x1xxx"},
    {4294972496, 281479271683151,
     "111111xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx0xxxxxx0xxx0x1xxx"},
};
// clang-format on

// Digits a label may have: more than any range holds, few enough for int64_t.
constexpr size_t k_max_label_digits = 16;
constexpr unsigned k_bits_per_byte = 8;
constexpr unsigned k_first_bit = 0x80; // bits are read from the high end of each byte

size_t offset_bits(const char* bits) { return static_cast<size_t>(std::count(bits, bits + std::strlen(bits), 'x')); }

class bit_writer {
public:
    void put(bool bit)
    {
        if (count_ % k_bits_per_byte == 0) bytes_.push_back('\0');
        if (bit) bytes_.back() = static_cast<char>(bytes_.back() | (k_first_bit >> (count_ % k_bits_per_byte)));
        ++count_;
    }
    // what is left of the last byte stays zero
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
    size_t count_ = 0;
};

class bit_reader {
public:
    explicit bit_reader(std::string_view bytes) : bytes_(bytes) {}
    size_t left() const { return bytes_.size() * k_bits_per_byte - pos_; }
    bool at(size_t i) const
    {
        size_t p = pos_ + i;
        return (static_cast<unsigned char>(bytes_[p / k_bits_per_byte]) & (k_first_bit >> (p % k_bits_per_byte))) != 0;
    }
    void skip(size_t n) { pos_ += n; }
    bool rest_zero() const
    {
        for (size_t i = 0; i < left(); ++i)
            if (at(i)) return false;
        return true;
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

bool put_label(bit_writer& w, int64_t value, bool ends_level)
{
    for (const auto& r : k_ranges) {
        if (value < r.low || value > r.high) continue;
        uint64_t offset = static_cast<uint64_t>(value - r.low);
        size_t n = offset_bits(r.bits);
        for (const char* c = r.bits; *c; ++c) {
            if (*c == 'x')
                w.put(((offset >> --n) & 1) != 0);
            else
                w.put(*c == '1');
        }
        w.put(ends_level);
        return true;
    }
    return false;
}

// The label at the reader: its value and whether its level ends there.
bool take_label(bit_reader& r, int64_t& value, bool& ends_level)
{
    for (const auto& range : k_ranges) {
        size_t len = std::strlen(range.bits);
        if (r.left() < len + 1) continue;
        size_t code = static_cast<size_t>(std::strchr(range.bits, 'x') - range.bits);
        bool match = true;
        for (size_t i = 0; match && i < code; ++i) match = r.at(i) == (range.bits[i] == '1');
        if (!match) continue;
        uint64_t offset = 0;
        for (size_t i = code; i < len; ++i) {
            if (range.bits[i] == 'x')
                offset = (offset << 1) | (r.at(i) ? 1 : 0);
            else if (r.at(i) != (range.bits[i] == '1'))
                return false;
        }
        value = range.low + static_cast<int64_t>(offset);
        ends_level = r.at(len);
        r.skip(len + 1);
        return true;
    }
    return false;
}

bool parse_label(std::string_view s, int64_t& out)
{
    bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s.size() > k_max_label_digits || (s.front() == '0' && (s.size() > 1 || negative))) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = negative ? -v : v;
    return true;
}

} // namespace

std::optional<mssx_hid_path> mssx_hid_parse(std::string_view text)
{
    mssx_hid_path path;
    if (text == "/") return path;
    if (text.size() < 3 || text.front() != '/' || text.back() != '/') return std::nullopt;
    std::string_view body = text.substr(1, text.size() - 2);
    while (true) {
        size_t slash = body.find('/');
        std::string_view level = body.substr(0, slash);
        mssx_hid_level labels;
        while (true) {
            size_t dot = level.find('.');
            int64_t v = 0;
            if (!parse_label(level.substr(0, dot), v)) return std::nullopt;
            labels.push_back(v);
            if (dot == std::string_view::npos) break;
            level.remove_prefix(dot + 1);
        }
        path.push_back(std::move(labels));
        if (slash == std::string_view::npos) break;
        body.remove_prefix(slash + 1);
    }
    return path;
}

std::string mssx_hid_text(const mssx_hid_path& path)
{
    std::string out = "/";
    for (const auto& level : path) {
        for (size_t i = 0; i < level.size(); ++i) out += (i ? "." : "") + std::to_string(level[i]);
        out += '/';
    }
    return out;
}

std::optional<std::string> mssx_hid_encode(const mssx_hid_path& path)
{
    bit_writer w;
    for (const auto& level : path) {
        if (level.empty()) return std::nullopt;
        // a label before a dot is kept one higher, so that /1/ < /1.0/ < /2/
        for (size_t i = 0; i + 1 < level.size(); ++i)
            if (level[i] == INT64_MAX || !put_label(w, level[i] + 1, false)) return std::nullopt;
        if (!put_label(w, level.back(), true)) return std::nullopt;
    }
    std::string bytes = w.take();
    if (bytes.size() > k_mssx_hid_max_bytes) return std::nullopt;
    return bytes;
}

std::optional<mssx_hid_path> mssx_hid_decode(std::string_view bytes)
{
    if (bytes.size() > k_mssx_hid_max_bytes) return std::nullopt;
    bit_reader r(bytes);
    mssx_hid_path path;
    mssx_hid_level level;
    // the last byte is filled with zeros after the last label, never a whole byte of them
    while (!(r.left() < k_bits_per_byte && r.rest_zero())) {
        int64_t v = 0;
        bool ends = false;
        if (!take_label(r, v, ends)) return std::nullopt;
        level.push_back(ends ? v : v - 1);
        if (ends) {
            path.push_back(std::move(level));
            level.clear();
        }
    }
    if (!level.empty()) return std::nullopt;
    return path;
}

std::string mssx_hid_from_text(const std::string& text)
{
    auto path = mssx_hid_parse(text);
    auto bytes = path ? mssx_hid_encode(*path) : std::nullopt;
    if (!bytes) mssx_raise(mssx_msg::hierarchyid_parse_failed, {text});
    return *bytes;
}

mssx_hid_path mssx_hid_read(std::string_view bytes)
{
    auto path = mssx_hid_decode(bytes);
    if (!path) mssx_raise(mssx_msg::hierarchyid_invalid_binary);
    return *path;
}
