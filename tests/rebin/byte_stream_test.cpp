// Tests the buffered byte source and sink: refills that split tokens, line counting, and failures that are remembered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "numtext/number_scan.h"
#include "rebin/byte_sink.h"
#include "rebin/byte_source.h"
#include "support/memory_file.h"

namespace corvalen {
namespace {

using testing::MemoryFile;

// Every number, sign and exponent is split across refills somewhere when the
// storage is this small and the reader hands out three bytes at a time.
TEST(ByteSource, TokensSpanRefillsOfAnySize) {
    const std::string text = "  -12.5e-1\n3.25\r\n1e\t.5 12345678901234567890123 -0.0078125 7e+2x";
    const double expected[] = {-1.25, 3.25, 1.0, 0.5, 12345678901234567890123.0, -0.0078125, 700.0};
    for (std::size_t capacity : {1u, 2u, 3u, 5u, 7u, 64u}) {
        MemoryFile file(text);
        file.limitReadsTo(3);
        char storage[64];
        ByteSource in(file, storage, capacity);
        ScannedNumber number;
        for (double value : expected) {
            scanNumber(in, number);
            ASSERT_EQ(number.reason, ScanReason::Ok) << capacity;
            EXPECT_EQ(toDouble(number), value) << capacity;
        }
        scanNumber(in, number);
        EXPECT_EQ(number.reason, ScanReason::NonNumericText) << capacity;
        EXPECT_EQ(in.peek(), 'x') << capacity;
        EXPECT_EQ(in.line(), 3) << capacity;
        EXPECT_FALSE(in.failed()) << capacity;
    }
}

// Long runs of digits are taken eight at a time where the buffer holds
// them, and byte by byte where a refill splits them: at every split, the
// numbers must come out the same. Numbers as numpy and round-trip printing
// write them, with runs that end at and around the 19th digit.
TEST(ByteSource, LongDigitRunsSpanRefillsOfAnySize) {
    const std::string text =
        "5.000000000000000000e-02 1.453127427974633012e+00\n"
        "0.15000000000000002 1.0474202692745458 0.000012345678901234567 123456789.123456789012\n"
        "0.1234567 0.12345678 1234.5678901234567890123 1234567890123456789.5 00000000.000000001234567890123456789012x";
    const double expected[] = {0.05, 1.453127427974633012, 0.15000000000000002, 1.0474202692745458,
                               0.000012345678901234567, 123456789.123456789012, 0.1234567, 0.12345678,
                               1234.5678901234567890123, 1234567890123456789.5, 0.000000001234567890123456789012};
    for (std::size_t capacity : {1u, 7u, 8u, 9u, 23u, 64u, 256u}) {
        for (std::size_t readSize : {1u, 5u, 8u, 13u, 256u}) {
            MemoryFile file(text);
            file.limitReadsTo(readSize);
            char storage[256];
            ByteSource in(file, storage, capacity);
            ScannedNumber number;
            for (double value : expected) {
                scanNumber(in, number);
                ASSERT_EQ(number.reason, ScanReason::Ok) << capacity << " " << readSize;
                EXPECT_EQ(toDouble(number), value) << capacity << " " << readSize;
            }
            scanNumber(in, number);
            EXPECT_EQ(number.reason, ScanReason::NonNumericText);
            EXPECT_EQ(in.peek(), 'x') << capacity << " " << readSize;
            EXPECT_EQ(in.line(), 3) << capacity << " " << readSize;
        }
    }
}

// The storage past the buffered bytes still holds digits from the first,
// longer fill; a run of seven digits at the end of the second must stop at
// its end, not take an eighth from there.
TEST(ByteSource, DigitRunsStopAtTheBufferedBytes) {
    MemoryFile file("1.23456789012345 0.5 1.1234567");
    char storage[16];
    ByteSource in(file, storage, sizeof storage);
    ScannedNumber number;
    for (double value : {1.23456789012345, 0.5, 1.1234567}) {
        scanNumber(in, number);
        ASSERT_EQ(number.reason, ScanReason::Ok);
        EXPECT_EQ(toDouble(number), value);
    }
    EXPECT_EQ(in.peek(), -1);
}

TEST(ByteSource, SkipsLinesOfAnyLengthAndCountsThem) {
    MemoryFile file(std::string(100000, '#') + "\r\nsecond\n\nlast");
    char storage[16];
    ByteSource in(file, storage, sizeof storage);
    EXPECT_TRUE(in.skipLine());
    EXPECT_EQ(in.peek(), 's');
    EXPECT_TRUE(in.skipLine());
    EXPECT_TRUE(in.skipLine());
    EXPECT_EQ(in.line(), 4);
    EXPECT_FALSE(in.skipLine()) << "the last line has no line feed";
    EXPECT_EQ(in.peek(), -1);
    EXPECT_FALSE(in.failed());
}

// Everything a source hands out, byte by byte, until it ends.
std::string drain(ByteSource& in) {
    std::string seen;
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        seen += static_cast<char>(c);
        in.advance();
    }
    return seen;
}

TEST(ByteSource, AFailedReadEndsTheStreamAndIsRemembered) {
    MemoryFile file("12 34 56");
    file.failReadsAt(4);
    char storage[2];
    ByteSource in(file, storage, sizeof storage);
    EXPECT_EQ(drain(in), "12 3");
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.peek(), -1) << "a failed stream stays ended";
}

// A whole mark at the start is dropped however the reader cuts it, in
// storage of the mark's size or more; a mark begun but not finished, or
// standing anywhere else, is text.
TEST(ByteSource, AByteOrderMarkAtTheStartIsPassedOverWhateverThePieces) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
        std::string handedOut;
    } cases[] = {
        {"a mark before numbers", mark + "12 3\n",          "12 3\n"},
        {"a mark alone",          mark,                      ""},
        {"a doubled mark",        mark + mark + "1",         mark + "1"},
        {"two bytes of a mark",   "\xEF\xBB" "12",           "\xEF\xBB" "12"},
        {"one byte of a mark",    "\xEF" "\xBF\xBB",          "\xEF" "\xBF\xBB"},
        {"a begun mark ends",     "\xEF\xBB",                "\xEF\xBB"},
        {"a mark after a space",  " " + mark + "1",          " " + mark + "1"},
        {"a mark on line 2",      "1\n" + mark + "2",        "1\n" + mark + "2"},
        {"UTF-16",                std::string("\xFF\xFE" "1\0", 4), std::string("\xFF\xFE" "1\0", 4)},
        {"empty",                 "",                        ""},
    };
    for (const Case& c : cases) {
        for (std::size_t capacity : {3u, 4u, 64u}) {
            for (std::size_t readLimit : {1u, 2u, 64u}) {
                MemoryFile file(c.text);
                file.limitReadsTo(readLimit);
                char storage[64];
                ByteSource in(file, storage, capacity);
                in.passOverByteOrderMark();
                EXPECT_EQ(drain(in), c.handedOut) << c.name << ", storage " << capacity << ", reads of " << readLimit;
                EXPECT_FALSE(in.failed()) << c.name;
            }
        }
    }
    // Asked for after the first byte, or in storage too small for it, the mark is text.
    MemoryFile late(mark + "1");
    char storage[64];
    ByteSource in(late, storage, sizeof storage);
    EXPECT_EQ(in.peek(), 0xEF);
    in.passOverByteOrderMark();
    EXPECT_EQ(drain(in), mark + "1");
    MemoryFile small(mark + "1");
    ByteSource inSmall(small, storage, 2);
    inSmall.passOverByteOrderMark();
    EXPECT_EQ(drain(inSmall), mark + "1");
}

// Looking for the mark hides no failure: a read that fails after a mark or
// part of one fails the stream once the bytes before it are out.
TEST(ByteSource, AFailedReadAroundTheMarkIsStillAFailure) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
        std::size_t failsAt;
        std::string handedOut;
    } cases[] = {
        {"at once",            mark + "1 2", 0, ""},
        {"after the mark",     mark + "1 2", 3, ""},
        {"inside the mark",    mark + "1 2", 2, "\xEF\xBB"},
        {"after the first number", mark + "1 2", 5, "1 "},
    };
    for (const Case& c : cases) {
        MemoryFile file(c.text);
        file.failReadsAt(c.failsAt);
        file.limitReadsTo(1);
        char storage[8];
        ByteSource in(file, storage, sizeof storage);
        in.passOverByteOrderMark();
        EXPECT_EQ(drain(in), c.handedOut) << c.name;
        EXPECT_TRUE(in.failed()) << c.name;
    }
}

// A reader that hands out its honest bytes, then fills what it is given and
// claims more. Were that count believed, the stream would hand out bytes
// from past its storage, which AddressSanitizer reports (tests/harden.sh).
class ClaimsMore final : public ByteReader {
public:
    ClaimsMore(std::string honest, std::size_t pieceLimit) : honest_(std::move(honest)), pieceLimit_(pieceLimit) {}

    Result readSome(char* into, std::size_t capacity) override {
        if (!honest_.empty()) {
            const std::size_t count = std::min({capacity, pieceLimit_, honest_.size()});
            std::memcpy(into, honest_.data(), count);
            honest_.erase(0, count);
            return {count, false};
        }
        std::memset(into, '7', capacity);
        return {capacity + 1000, false};
    }

private:
    std::string honest_;
    std::size_t pieceLimit_;
};

TEST(ByteSource, AReaderThatClaimsMoreThanItWasGivenFailsTheStream) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string honest;
        bool passOverMark;
        std::string handedOut;
    } cases[] = {
        {"at once",                "",            false, ""},
        {"after some bytes",       "12 34\n5",    false, "12 34\n5"},
        {"while the mark is read", "\xEF",        true,  "\xEF"},
        {"after the mark",         mark + "1 2",  true,  "1 2"},
    };
    for (const Case& c : cases) {
        for (std::size_t pieces : {1u, 3u, 64u}) {
            ClaimsMore reader(c.honest, pieces);
            // Storage of its own, exactly as large as the stream is told.
            const std::size_t capacity = 8;
            const auto storage = std::make_unique<char[]>(capacity);
            ByteSource in(reader, storage.get(), capacity);
            if (c.passOverMark) in.passOverByteOrderMark();
            EXPECT_EQ(drain(in), c.handedOut) << c.name << ", pieces of " << pieces;
            EXPECT_TRUE(in.failed()) << c.name << ", pieces of " << pieces;
            EXPECT_EQ(in.peek(), -1) << c.name;
        }
    }
}

TEST(ByteSink, KeepsBytesInOrderAcrossItsBuffer) {
    MemoryFile file;
    char storage[8];
    ByteSink out(file, storage, sizeof storage);
    out.write("abc");
    out.write("defgh");  // fills the buffer exactly
    out.write("0123456789ABCDEF");  // longer than the buffer: written through
    out.write("xy");
    EXPECT_EQ(file.contents(), "abcdefgh0123456789ABCDEF") << "only full buffers go out before a flush";
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(file.contents(), "abcdefgh0123456789ABCDEFxy");
}

TEST(ByteSink, TextFormattedInPlaceKeepsItsOrderAndFitsTheBuffer) {
    MemoryFile file;
    char storage[8];
    ByteSink out(file, storage, sizeof storage);
    out.write("ab");
    char* room = out.reserve(6);  // fits behind "ab"
    ASSERT_EQ(room, storage + 2);
    std::memcpy(room, "cdXXXX", 6);
    out.commit(2);
    EXPECT_EQ(file.contents(), "") << "room that fits must not flush";
    room = out.reserve(5);  // 4 bytes left: the buffer goes out first
    ASSERT_EQ(room, storage);
    EXPECT_EQ(file.contents(), "abcd");
    std::memcpy(room, "efghi", 5);
    out.commit(5);
    EXPECT_EQ(out.reserve(9), nullptr) << "more room than the whole buffer was promised";
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(file.contents(), "abcdefghi");
}

TEST(ByteSink, AnEchoGetsWhatTheWriterGetsAlsoAfterTheWriterFailed) {
    MemoryFile file, echo;
    file.failWritesBeyond(6);
    char storage[4];
    ByteSink out(file, storage, sizeof storage);
    out.write("ab");
    out.echoTo(echo);
    out.write("cdef");
    out.write("ghij");
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(file.contents(), "abcdef");
    EXPECT_EQ(echo.contents(), "abcdefghij") << "bytes buffered before the echo began go to it too";
}

TEST(ByteSink, AFailedWriteIsRememberedAndNothingMoreIsWritten) {
    MemoryFile file;
    file.failWritesBeyond(10);
    char storage[4];
    ByteSink out(file, storage, sizeof storage);
    for (const char* piece : {"0123", "4567", "89AB", "CDEF"}) out.write(piece);
    EXPECT_EQ(file.contents(), "0123456789");
    const int callsAtFailure = file.writeCalls();
    out.write("GHIJKLMN");
    EXPECT_FALSE(out.flush());
    EXPECT_FALSE(out.flush()) << "a later flush with nothing to write forgot the loss";
    EXPECT_EQ(file.writeCalls(), callsAtFailure) << "after the failure the writer was asked again";
}

}  // namespace
}  // namespace corvalen
