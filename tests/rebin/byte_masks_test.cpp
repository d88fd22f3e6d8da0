// Tests the 64-byte masks against the bytes one at a time: the portable words and the processor's compares alike.
#include "rebin/byte_masks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace corvalen {
namespace {

ByteMasks oneAtATime(const char* bytes, char first, char second) {
    ByteMasks masks;
    for (int i = 0; i < kMaskBytes; ++i) {
        masks.either |= std::uint64_t{bytes[i] == first || bytes[i] == second} << i;
        masks.lineFeeds |= std::uint64_t{bytes[i] == '\n'} << i;
    }
    return masks;
}

// Bytes from a fixed seed, most of them the characters sought and their
// neighbours (whose bits a word's borrows could set), some of any value.
TEST(ByteMasks, AreTheBytesOneAtATime) {
    std::mt19937_64 random(64);
    const char near[] = {',', ';', ' ', '\t', '\n', '+', '-', ':', '<', '\x1F', '!', '\x0B', '\x09', '\0', '\x80', '\xAC', '\xFF'};
    const char pairs[][2] = {{',', ','}, {';', ';'}, {' ', '\t'}, {'\0', '\xFF'}, {'\x80', '\x7F'}};
    char bytes[kMaskBytes];
    for (int round = 0; round < 20000; ++round) {
        for (char& b : bytes) {
            b = random() % 4 == 0 ? static_cast<char>(random()) : near[random() % sizeof near];
        }
        for (const auto& pair : pairs) {
            const ByteMasks expected = oneAtATime(bytes, pair[0], pair[1]);
            const ByteMasks portable = portableByteMasks(bytes, pair[0], pair[1]);
            const ByteMasks chosen = byteMasks(bytes, pair[0], pair[1]);
            ASSERT_EQ(portable.either, expected.either) << "round " << round;
            ASSERT_EQ(portable.lineFeeds, expected.lineFeeds) << "round " << round;
            ASSERT_EQ(chosen.either, expected.either) << "round " << round;
            ASSERT_EQ(chosen.lineFeeds, expected.lineFeeds) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace corvalen
