// Tests where one key's bytes end, from the byte sequences that terminals send.
#include "console/key_wait.h"

#include <gtest/gtest.h>

#include <string>

namespace corvalen {
namespace {

// Feeds bytes until the decoder says the key is complete; returns how many it took.
std::size_t bytesOfFirstKey(const std::string& bytes) {
    KeyDecoder decoder;
    std::size_t taken = 1;
    bool more = decoder.start(static_cast<unsigned char>(bytes[0]));
    while (more && taken < bytes.size()) more = decoder.take(static_cast<unsigned char>(bytes[taken++]));
    return taken;
}

TEST(KeyDecoder, TakesTheWholeSequenceOfOneKeyAndNothingAfterIt) {
    struct Case {
        const char* name;
        std::string key;  // the bytes of one key press
    } cases[] = {
        {"letter",            "x"},
        {"enter",             "\r"},
        {"ctrl c",            "\x03"},
        {"arrow up",          "\x1b[A"},
        {"ctrl arrow up",     "\x1b[1;5A"},
        {"F1",                "\x1bOP"},
        {"shift F1",          "\x1bO2P"},
        {"F5",                "\x1b[15~"},
        {"Linux console F1",  "\x1b[[A"},
        {"page up",           "\x1b[5~"},
        {"alt x",             "\x1bx"},
        {"alt arrow up",      "\x1b\x1b[A"},
        {"alt e acute",       "\x1b\xc3\xa9"},
        {"e acute",           "\xc3\xa9"},
        {"euro sign",         "\xe2\x82\xac"},
        {"emoji",             "\xf0\x9f\x98\x80"},
        {"lone continuation", "\x82"},
    };
    for (const Case& c : cases) {
        // A second key right behind the first must not be swallowed with it.
        EXPECT_EQ(bytesOfFirstKey(c.key + "z"), c.key.size()) << c.name;
    }
}

TEST(KeyDecoder, WantsMoreWhileASequenceIsOpen) {
    struct Case {
        const char* name;
        std::string start;  // the beginning of a key, cut short by a pause
    } cases[] = {
        {"lone escape",         "\x1b"},
        {"alt escape",          "\x1b\x1b"},
        {"escape bracket",      "\x1b["},
        {"parameters",          "\x1b[1;5"},
        {"escape O",            "\x1bO"},
        {"first of two bytes",  "\xc3"},
        {"two of three bytes",  "\xe2\x82"},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        bool more = decoder.start(static_cast<unsigned char>(c.start[0]));
        for (std::size_t i = 1; i < c.start.size(); ++i) more = decoder.take(static_cast<unsigned char>(c.start[i]));
        EXPECT_TRUE(more) << c.name;
    }
}

// A byte that breaks a character's UTF-8 sequence was read with the key and
// goes with it, so it does not count as a second key.
TEST(KeyDecoder, ABrokenCharacterEndsAtTheByteThatBreaksIt) {
    EXPECT_EQ(bytesOfFirstKey("\xe2xz"), 2u);
}

}  // namespace
}  // namespace corvalen
