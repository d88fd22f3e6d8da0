// The text of an export as recognition and the column names read it: its code units without decoding, and UTF-16's rules for the code points that the names and the plain reading decode.
//
// Why it is shaped so:
// - Every character that recognition and the header's fields look for
//   (digits, separators, marks, blanks, quotes, line ends) is ASCII, and any
//   other is just not one of them. So the sample is read in its code units,
//   one byte of UTF-8 or two of UTF-16, each narrowed to the ASCII character
//   it is, and no memory is needed to decode it first.
// - Where text is decoded (a column's name, the plain reading of UTF-16), an
//   invalid unit becomes U+FFFD as browsers decode it: the surrogate tests and
//   the UTF-8 of a code point are written here once for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rebin/export_format.h"

namespace corvalen {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

constexpr bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-8 of a code point that is not a surrogate, into `out` (room for 4
// bytes); returns its length.
inline std::size_t encodeUtf8(std::uint32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// The bytes of a byte-order mark at the start of a file of `format`.
constexpr std::size_t byteOrderMarkBytes(const ExportFormat& format) {
    if (!format.byteOrderMark) return 0;
    return format.encoding == TextEncoding::Utf8 ? 3 : 2;
}

// A sample's code units after its mark.
class ExportUnits {
public:
    static constexpr unsigned char kOther = 0x80;  // a unit that is no ASCII character

    ExportUnits(std::string_view bytes, TextEncoding encoding) : bytes_(bytes), encoding_(encoding) {}

    std::size_t size() const { return encoding_ == TextEncoding::Utf8 ? bytes_.size() : bytes_.size() / 2; }
    TextEncoding encoding() const { return encoding_; }

    // Unit i as the ASCII character it is, or kOther.
    unsigned char operator[](std::size_t i) const {
        const std::uint32_t u = unit(i);
        return u < 0x80 ? static_cast<unsigned char>(u) : kOther;
    }

    // Unit i whole: a byte of UTF-8, or a 16-bit unit of UTF-16.
    std::uint32_t unit(std::size_t i) const {
        switch (encoding_) {
        case TextEncoding::Utf8:
            return static_cast<unsigned char>(bytes_[i]);
        case TextEncoding::Utf16LittleEndian:
            return byteAt(2 * i + 1) << 8 | byteAt(2 * i);
        case TextEncoding::Utf16BigEndian:
            return byteAt(2 * i) << 8 | byteAt(2 * i + 1);
        }
        return kOther;
    }

private:
    std::uint32_t byteAt(std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }

    std::string_view bytes_;
    TextEncoding encoding_;
};

}  // namespace corvalen
