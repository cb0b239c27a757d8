// The stream a rowset hands out for a value bound as DBTYPE_IUNKNOWN.
#pragma once
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "platform/mssx/mssx_value.h"
#include "platform/oledb/odbp_backend.h"
#include "platform/oledb/oledb.h"

// The stream a DBTYPE_IUNKNOWN binding hands out for one value: it reads the
// value where the result holds it, or where the server left it, in pieces,
// so that a long value is never copied whole. A text column's stream holds
// wide characters, as its DBTYPE_WSTR binding would; a binary column's holds
// its bytes.
class odbp_value_stream final : public ISequentialStream {
public:
    // Over a value the row holds.
    odbp_value_stream(std::shared_ptr<const void> owner, const mssx_result_column& col, const mssx_value& v,
                      bool binary)
        : owner_(std::move(owner)), binary_(binary)
    {
        const std::string* data = nullptr;
        if (auto b = std::get_if<mssx_blob>(&v))
            data = &b->bytes;
        else if (auto t = std::get_if<std::string>(&v); t && col.type.is_string())
            data = t;
        else {
            own_ = mssx_text(col.type, v);
            data = &own_;
        }
        window_ = data->data();
        window_size_ = data->size();
    }
    // Over a value left on the server.
    odbp_value_stream(std::shared_ptr<odbp_long_value> source, bool binary)
        : source_(std::move(source)), binary_(binary)
    {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISequentialStream) {
            *ppv = static_cast<ISequentialStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Read(void* pv, ULONG cb, ULONG* read) override
    {
        if (read) *read = 0;
        if (!pv) return STG_E_INVALIDPOINTER;
        auto* out = static_cast<BYTE*>(pv);
        ULONG n = 0;
        try {
            if (binary_) {
                while (n < cb) {
                    if (at_ < window_size_) {
                        const size_t k = std::min<size_t>(cb - n, window_size_ - at_);
                        std::memcpy(out + n, window_ + at_, k);
                        at_ += k;
                        n += static_cast<ULONG>(k);
                        continue;
                    }
                    if (!source_) break;
                    // Nothing at hand: bytes go from the server straight into the caller's room.
                    const size_t got = source_->read(offset_, out + n, cb - n);
                    if (got == 0) break;
                    offset_ += got;
                    n += static_cast<ULONG>(got);
                }
            } else {
                // Whole characters only: a caller asks in multiples of WCHAR.
                while (n + sizeof(WCHAR) <= cb && fill()) {
                    // A run of single-byte characters at hand goes over in one loop.
                    const size_t room = std::min<size_t>((cb - n) / sizeof(WCHAR), window_size_ - at_);
                    size_t k = 0;
                    for (; k < room && static_cast<unsigned char>(window_[at_ + k]) < 0x80; ++k) {
                        const WCHAR c = static_cast<unsigned char>(window_[at_ + k]);
                        std::memcpy(out + n + k * sizeof(WCHAR), &c, sizeof c);
                    }
                    at_ += k;
                    n += static_cast<ULONG>(k * sizeof(WCHAR));
                    if (k == room) continue; // out of room, or of the bytes at hand
                    const WCHAR c = next_char();
                    std::memcpy(out + n, &c, sizeof c);
                    n += sizeof c;
                }
            }
        } catch (const mssx_error&) {
            if (read) *read = n;
            return STG_E_READFAULT;
        }
        if (read) *read = n;
        return n < cb ? S_FALSE : S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

    // The length of the stream's content in bytes. Throws mssx_error.
    DBLENGTH length()
    {
        if (binary_) return source_ ? source_->size() : window_size_;
        DBLENGTH chars = 0;
        auto count = [&](const char* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) ++chars;
        };
        if (!source_) {
            count(window_, window_size_);
        } else if (const uint64_t total = source_->size(); total <= k_piece && offset_ == 0 && window_size_ == 0) {
            // A value of one piece is read once: counted here, then handed out by Read.
            buffer_.resize(static_cast<size_t>(total));
            size_t got = 0;
            while (got < buffer_.size()) {
                const size_t k = source_->read(got, buffer_.data() + got, buffer_.size() - got);
                if (k == 0) break;
                got += k;
            }
            window_ = buffer_.data();
            window_size_ = got;
            offset_ = got;
            at_ = 0;
            count(window_, window_size_);
        } else {
            std::vector<char> piece(static_cast<size_t>(std::min<uint64_t>(k_piece, total)));
            for (uint64_t at = 0;;) {
                const size_t got = source_->read(at, piece.data(), piece.size());
                if (got == 0) break;
                count(piece.data(), got);
                at += got;
            }
        }
        return chars * sizeof(WCHAR);
    }

private:
    static constexpr size_t k_piece = size_t{1} << 18; // bytes read from the server at a time

    ~odbp_value_stream() override = default;

    // True while bytes are left; refills the window from the server.
    bool fill()
    {
        if (at_ < window_size_) return true;
        if (!source_) return false;
        // No more room than the rest of the value takes (at least a byte, to see its end).
        const uint64_t size = source_->size();
        buffer_.resize(static_cast<size_t>(std::clamp<uint64_t>(size > offset_ ? size - offset_ : 0, 1, k_piece)));
        window_size_ = source_->read(offset_, buffer_.data(), buffer_.size());
        window_ = buffer_.data();
        offset_ += window_size_;
        at_ = 0;
        return window_size_ > 0;
    }
    int peek() { return fill() ? static_cast<unsigned char>(window_[at_]) : -1; }

    // Decodes one UTF-8 character; a malformed byte gives U+FFFD.
    WCHAR next_char()
    {
        const int lead = peek();
        ++at_;
        size_t more = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : 4;
        if (more == 0) return static_cast<WCHAR>(lead);
        if (more == 4) return 0xFFFD;
        char32_t cp = static_cast<char32_t>(lead) & (0x3F >> more);
        for (; more; --more) {
            const int c = peek();
            if (c < 0 || (c & 0xC0) != 0x80) return 0xFFFD;
            ++at_;
            cp = (cp << 6) | (static_cast<char32_t>(c) & 0x3F);
        }
        return static_cast<WCHAR>(cp);
    }

    ULONG refs_ = 1;
    std::shared_ptr<const void> owner_; // keeps the value alive after its row is released
    std::shared_ptr<odbp_long_value> source_;
    bool binary_;
    std::string own_;
    std::vector<char> buffer_;
    const char* window_ = nullptr; // the bytes at hand: the whole value, or a piece read from the server
    size_t window_size_ = 0;
    size_t at_ = 0;
    uint64_t offset_ = 0; // of the next piece on the server
};
