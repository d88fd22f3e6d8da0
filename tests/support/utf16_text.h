// Text in UTF-16 for the tests of exports: UTF-8 written in either byte order, with or without a byte-order mark, and code units as they are.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace corvalen::testing {

enum class ByteOrder { Little, Big };

// The two bytes of each unit in `order`, whatever they are (lone surrogates included).
inline std::string utf16Units(std::initializer_list<std::uint16_t> units, ByteOrder order) {
    std::string bytes;
    for (std::uint16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += order == ByteOrder::Little ? low : high;
        bytes += order == ByteOrder::Little ? high : low;
    }
    return bytes;
}

// Valid UTF-8 `text` in UTF-16, a byte-order mark before it if `mark`.
inline std::string utf16(std::string_view text, ByteOrder order, bool mark = false) {
    std::string bytes = mark ? utf16Units({0xFEFF}, order) : std::string();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t c = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
        for (std::size_t k = 1; k < static_cast<std::size_t>(length); ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += static_cast<std::size_t>(length);
        if (c < 0x10000) {
            bytes += utf16Units({static_cast<std::uint16_t>(c)}, order);
        } else {
            c -= 0x10000;
            bytes += utf16Units({static_cast<std::uint16_t>(0xD800 + (c >> 10)), static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF))},
                                order);
        }
    }
    return bytes;
}

}  // namespace corvalen::testing
