// Bit masks of 64 bytes at once: which of them are line feeds, and which are one of two given characters: SSE2's compares where the processor has them, eight-byte words elsewhere.
//
// This is the one place that chooses. The plain reading of an export with
// several columns finds where each column ends in every byte of the file,
// and a byte at a time that is several times the reading itself; a mask of
// 64 bytes turns the search into a few instructions per column. x86 (64-bit,
// and 32-bit with SSE2, as the build asks) compares 16 bytes in one
// instruction and gathers their top bits in another; other processors and
// WebAssembly take eight bytes as a word and find the equal ones with
// integer arithmetic, which gives the same bits. The portable masks are
// always compiled, so that every build can test them against the other.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CORVALEN_BYTE_MASKS_SSE2 1
#endif

namespace corvalen {

constexpr int kMaskBytes = 64;

// Bit i stands for byte i.
struct ByteMasks {
    std::uint64_t either = 0;     // bytes equal to one of the two characters
    std::uint64_t lineFeeds = 0;  // bytes equal to '\n'
};

namespace detail {

constexpr std::uint64_t kEveryByte = 0x0101'0101'0101'0101;

// The top bit of each byte of `word` that is zero, and no other bit: the
// low seven bits cannot carry into the top one, so no byte borrows from
// its neighbour as the shorter test's do.
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
    constexpr std::uint64_t kLowSeven = 0x7F7F'7F7F'7F7F'7F7F;
    return ~(((word & kLowSeven) + kLowSeven) | word | kLowSeven);
}

// The top bits of the eight bytes gathered into the low eight bits, byte 0
// into bit 0: the product places each byte's bit in a column of its own.
constexpr std::uint64_t gatherTopBits(std::uint64_t topBits) {
    return ((topBits >> 7) * 0x0102'0408'1020'4080) >> 56;
}

}  // namespace detail

// The masks from eight-byte words, on any processor.
inline ByteMasks portableByteMasks(const char* bytes, char first, char second) {
    const std::uint64_t firsts = detail::kEveryByte * static_cast<unsigned char>(first);
    const std::uint64_t seconds = detail::kEveryByte * static_cast<unsigned char>(second);
    const std::uint64_t lineFeeds = detail::kEveryByte * '\n';
    ByteMasks masks;
    for (int i = 0; i < kMaskBytes / 8; ++i) {
        std::uint64_t word;
        std::memcpy(&word, bytes + 8 * i, sizeof word);
        if constexpr (std::endian::native == std::endian::big) {
            std::uint64_t reversed = 0;
            for (int k = 0; k < 8; ++k, word >>= 8) reversed = (reversed << 8) | (word & 0xFF);
            word = reversed;
        }
        const std::uint64_t either = detail::zeroBytes(word ^ firsts) | detail::zeroBytes(word ^ seconds);
        masks.either |= detail::gatherTopBits(either) << (8 * i);
        masks.lineFeeds |= detail::gatherTopBits(detail::zeroBytes(word ^ lineFeeds)) << (8 * i);
    }
    return masks;
}

// The masks of the 64 bytes at `bytes`.
inline ByteMasks byteMasks(const char* bytes, char first, char second) {
#if defined(CORVALEN_BYTE_MASKS_SSE2)
    const __m128i firsts = _mm_set1_epi8(first);
    const __m128i seconds = _mm_set1_epi8(second);
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const bool two = first != second;
    ByteMasks masks;
    for (int i = 0; i < kMaskBytes / 16; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
        __m128i either = _mm_cmpeq_epi8(v, firsts);
        if (two) either = _mm_or_si128(either, _mm_cmpeq_epi8(v, seconds));
        masks.either |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(either))} << (16 * i);
        masks.lineFeeds |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lineFeeds)))}
                           << (16 * i);
    }
    return masks;
#else
    return portableByteMasks(bytes, first, second);
#endif
}

}  // namespace corvalen
