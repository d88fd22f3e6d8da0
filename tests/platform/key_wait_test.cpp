// Tests where one key's bytes end, from the byte sequences that terminals send, and which console events are key presses.
#include "platform/key_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// The events a Windows console reports, with the system's virtual-key codes
// as numbers: what is held or toggled alone does not count, everything that
// is pressed to be a key does, whatever it types.
TEST(ConsoleKeyEvent, KeyPressesEndTheWaitButReleasesAndModifiersAloneDoNot) {
    struct Case {
        const char* name;
        bool keyDown;
        std::uint16_t virtualKey;
        char16_t character;
        bool endsWait;
    } cases[] = {
        {"letter",                     true,  0x41, u'a',    true},
        {"letter released",            false, 0x41, u'a',    false},
        {"enter",                      true,  0x0D, u'\r',   true},
        {"enter released (last answer)", false, 0x0D, u'\r', false},
        {"escape",                     true,  0x1B, 0x1B,    true},
        {"space",                      true,  0x20, u' ',    true},
        {"ctrl c",                     true,  0x43, 0x03,    true},
        {"arrow up",                   true,  0x26, 0,       true},
        {"F1",                         true,  0x70, 0,       true},
        {"F12",                        true,  0x7B, 0,       true},
        {"page down",                  true,  0x22, 0,       true},
        {"context menu key",           true,  0x5D, 0,       true},
        {"e acute",                    true,  0xDE, u'\u00e9', true},
        {"euro sign with AltGr",       true,  0x45, u'\u20ac', true},
        {"pasted character, no key",   true,  0,    u'x',    true},
        {"shift",                      true,  0x10, 0,       false},
        {"left shift",                 true,  0xA0, 0,       false},
        {"right shift",                true,  0xA1, 0,       false},
        {"ctrl",                       true,  0x11, 0,       false},
        {"left ctrl",                  true,  0xA2, 0,       false},
        {"right ctrl",                 true,  0xA3, 0,       false},
        {"alt",                        true,  0x12, 0,       false},
        {"left alt",                   true,  0xA4, 0,       false},
        {"right alt",                  true,  0xA5, 0,       false},
        {"left windows",               true,  0x5B, 0,       false},
        {"right windows",              true,  0x5C, 0,       false},
        {"caps lock",                  true,  0x14, 0,       false},
        {"num lock",                   true,  0x90, 0,       false},
        {"scroll lock",                true,  0x91, 0,       false},
        {"neither key nor character",  true,  0,    0,       false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endsKeyWait({c.keyDown, c.virtualKey, c.character}), c.endsWait) << c.name;
    }
}

// Windows counts the processes on a console: the program alone is a window
// of its own, which closes with it; with a shell or a script beside it, or
// with no console at all, a failure must not wait.
TEST(ConsoleKeyEvent, AFailureWaitsOnlyWhereTheWindowIsTheProgramsOwn) {
    struct Case {
        const char* name;
        unsigned long consoleProcesses;
        bool waits;
    } cases[] = {
        {"no console (a service, a pipe from a build job)", 0, false},
        {"alone: a double-click or Explorer",              1, true},
        {"with a Command Prompt or PowerShell",            2, false},
        {"under cmd /c started from a terminal",           3, false},
    };
    for (const Case& c : cases) EXPECT_EQ(failureWaitsForKey(c.consoleProcesses), c.waits) << c.name;
}

// A key without a character is reported by a code that no character's byte
// can be, and different keys by different codes.
TEST(ConsoleKeyEvent, KeysWithoutACharacterHaveCodesAboveEveryByte) {
    int previous = 255;
    for (std::uint16_t virtualKey = 0; virtualKey <= 0xFF; ++virtualKey) {
        const int code = codeOfKeyWithoutCharacter(virtualKey);
        EXPECT_GT(code, previous) << "virtual key " << virtualKey;
        previous = code;
    }
}

}  // namespace
}  // namespace corvalen
