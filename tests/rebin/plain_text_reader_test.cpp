// Tests the plain reading of exports: the plain bytes of each layout and encoding, in pieces of any size, after a sample, and through failures.
#include "rebin/plain_text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "rebin/spectrum_reader.h"
#include "support/memory_file.h"
#include "support/utf16_text.h"

namespace corvalen {
namespace {

using testing::ByteOrder;
using testing::MemoryFile;
using testing::utf16;
using testing::utf16Units;

const std::string kMark = "\xEF\xBB\xBF";
const std::string kReplacement = "\xEF\xBF\xBD";

// Everything a reader hands out, asking for `capacity` bytes at a time,
// and whether it ended in a failure; a reader that has ended stays so.
struct Drained {
    std::string bytes;
    bool failed = false;
};
Drained drain(ByteReader& reader, std::size_t capacity) {
    Drained drained;
    std::vector<char> piece(capacity);
    for (;;) {
        const ByteReader::Result got = reader.readSome(piece.data(), capacity);
        if (got.count == 0) {
            drained.failed = got.failed;
            const ByteReader::Result again = reader.readSome(piece.data(), capacity);
            EXPECT_EQ(again.count, 0u) << "an ended reader handed out more";
            EXPECT_EQ(again.failed, got.failed);
            return drained;
        }
        EXPECT_LE(got.count, capacity);
        drained.bytes.append(piece.data(), got.count);
    }
}

// Exports and the same numbers written plainly, one byte for one except
// where UTF-16 is decoded: the lines above the data keep their commas and
// semicolons, and every line keeps its place.
struct Export {
    const char* name;
    std::string bytes;
    std::string plain;
};
std::vector<Export> exports() {
    const std::string header = "Fr\xC3\xA9quence (Hz); Amplitude (\xE2\x82\xAC, \xF0\x9F\x98\x80)";
    return {
        {"blanks, points",
         "Frequency (Hz), Magnitude\n1.5 2.5\n3 4\n",
         "Frequency (Hz), Magnitude\n1.5 2.5\n3 4\n"},
        {"tabs, decimal commas",
         "Frequenz\tAmplitude, Spitze\n1,5\t2,25\n3\t4,5\n",
         "Frequenz\tAmplitude, Spitze\n1.5\t2.25\n3\t4.5\n"},
        {"commas, points",
         "f;a,b\n1.5,2.5,\n3, 4e-3\n\n",
         "f;a,b\n1.5 2.5 \n3  4e-3\n\n"},
        {"semicolons, points",
         "f,a;b\n1.5;2.5\n3;4\n",
         "f,a;b\n1.5 2.5\n3 4\n"},
        {"semicolons, decimal commas, CR-LF",
         "Frequenz;Amplitude (V, Spitze)\r\n\r\n1,5;2,25\r\n3;,5e1;\r\n",
         "Frequenz;Amplitude (V, Spitze)\r\n\r\n1.5 2.25\r\n3 .5e1 \r\n"},
        {"a UTF-8 mark",
         kMark + "1,5;2,5\n3;4\n",
         kMark + "1.5 2.5\n3 4\n"},
        {"UTF-16LE, a mark, non-ASCII and surrogate pairs above the data",
         utf16(header + "\r\n1,5;2,25\r\n3;4,5\r\n", ByteOrder::Little, true),
         kMark + header + "\r\n1.5 2.25\r\n3 4.5\r\n"},
        {"UTF-16BE without a mark",
         utf16(header + "\n1,5;2,25\n3;4,5", ByteOrder::Big),
         header + "\n1.5 2.25\n3 4.5"},
        {"UTF-16LE, blanks and points",
         utf16("\xCE\xBC V\n1.5\t2\n", ByteOrder::Little),
         "\xCE\xBC V\n1.5\t2\n"},
        {"UTF-16BE, mixed lines, only decoded",
         utf16("1,5;2\n1.5 2\n", ByteOrder::Big, true),
         kMark + "1,5;2\n1.5 2\n"},
    };
}

TEST(PlainTextReader, WritesEachExportAsTheSameNumbersWrittenPlainly) {
    for (const Export& e : exports()) {
        const ExportFormat format = recogniseExport(e.bytes, true);
        std::string plain(maxPlainBytes(format, e.bytes.size()), '\0');
        plain.resize(plainBytes(e.bytes, format, plain.data()));
        EXPECT_EQ(plain, e.plain) << e.name;
    }
}

// What the reader makes of a text: the points, how it ended, its warnings.
struct Reading {
    std::vector<double> values;
    RunReport outcome;
};
Reading readAll(ByteSource& in, std::int32_t headerLines) {
    auto spectrum = std::make_unique<InputSpectrum>();
    skipHeaderLines(in, headerLines);
    Reading reading;
    reading.outcome = readSpectrum(in, AmplitudeFormat::Rms, *spectrum);
    for (long k = 0; k < spectrum->count; ++k) {
        reading.values.push_back(spectrum->frequency[k]);
        reading.values.push_back(spectrum->amplitude[k]);
    }
    return reading;
}

// Through the byte source as the front ends read it, in small pieces, the
// reader reads the same doubles and warns of the same lines as it does
// from the plain text: here the text that stops the reading, or a fall.
TEST(PlainTextReader, TheReaderReadsTheSameDoublesOnTheSameLines) {
    // Beyond the sample's 50 data lines a footer, which is changed as well;
    // a frequency falls on line 21, and the footer stands on line 53.
    std::string exported = "h;a\n";
    std::string written = "h;a\n";
    for (int i = 1; i <= 50; ++i) {
        const std::string frequency = std::to_string(i == 20 ? 1 : i);
        exported += frequency + ",5;1\n";
        written += frequency + ".5 1\n";
    }
    exported += "\nEnde;3\n";
    written += "\nEnde 3\n";
    std::vector<Export> cases = exports();
    cases.push_back({"text after the data", exported, written});
    cases.push_back({"UTF-16, text after the data", utf16(exported, ByteOrder::Little), written});
    for (const Export& e : cases) {
        // The sample is what the front end read first; the rest comes after.
        const std::size_t sampleSize = std::min<std::size_t>(e.bytes.size(), 7);
        const ExportSample sample{std::string_view(e.bytes).substr(0, sampleSize), false, false};
        const ExportFormat format = recogniseExport(e.bytes, true);
        MemoryFile rest(e.bytes.substr(sampleSize));
        rest.limitReadsTo(5);
        char scratch[8];
        PlainTextReader plain(rest, format, scratch, sizeof scratch, sample);
        char storage[6];
        ByteSource in(plain, storage, sizeof storage);
        const auto headerLines = static_cast<std::int32_t>(format.firstDataLine);
        const Reading read = readAll(in, headerLines);

        testing::MemoryInput plainText(e.plain);
        const Reading expected = readAll(plainText.source(), headerLines);
        EXPECT_EQ(read.values, expected.values) << e.name;
        EXPECT_FALSE(read.values.empty()) << e.name;
        EXPECT_EQ(read.outcome.reading, expected.outcome.reading) << e.name;
        ASSERT_EQ(read.outcome.warningCount, expected.outcome.warningCount) << e.name;
        for (int i = 0; i < read.outcome.warningCount; ++i) {
            EXPECT_EQ(read.outcome.warnings[i].kind, expected.outcome.warnings[i].kind) << e.name;
            EXPECT_EQ(read.outcome.warnings[i].line, expected.outcome.warnings[i].line) << e.name;
        }
    }
    testing::MemoryInput plain(written);
    const Reading warned = readAll(plain.source(), 1);
    ASSERT_EQ(warned.outcome.warningCount, 2);
    EXPECT_EQ(warned.outcome.warnings[0].line, 21);
    EXPECT_EQ(warned.outcome.warnings[1].line, 53);
}

// However the file's reads and the reader's pieces are cut, and however
// small the scratch, the bytes are the same: UTF-16 units and surrogate
// pairs split between pieces, the line count of the header carried over.
TEST(PlainTextReader, PiecesOfAnySizeGiveTheSameBytes) {
    for (const Export& e : exports()) {
        const ExportFormat format = recogniseExport(e.bytes, true);
        for (std::size_t readSize = 1; readSize <= e.bytes.size() + 1; ++readSize) {
            for (std::size_t capacity : {1u, 2u, 3u, 4u, 5u, 7u, 64u}) {
                for (std::size_t scratchSize : {PlainTextReader::kMinScratchBytes, std::size_t{5}, std::size_t{256}}) {
                    MemoryFile file(e.bytes);
                    file.limitReadsTo(readSize);
                    std::vector<char> scratch(scratchSize);
                    PlainTextReader reader(file, format, scratch.data(), scratch.size());
                    const Drained out = drain(reader, capacity);
                    ASSERT_EQ(out.bytes, e.plain)
                        << e.name << ": reads of " << readSize << ", pieces of " << capacity << ", scratch " << scratchSize;
                    EXPECT_FALSE(out.failed);
                }
            }
        }
    }
}

// The sample that a front end read first comes out first, cut anywhere,
// and the rest of the file after it; a sample that is the whole file, or
// after which a read failed, is all there is.
TEST(PlainTextReader, TheSampleComesFirstThenTheRest) {
    for (const Export& e : exports()) {
        const ExportFormat format = recogniseExport(e.bytes, true);
        for (std::size_t cut = 0; cut <= e.bytes.size(); ++cut) {
            MemoryFile file(e.bytes);
            char sampleStorage[512];
            const ExportSample sample = readExportSample(file, sampleStorage, cut);
            ASSERT_EQ(sample.bytes, std::string_view(e.bytes).substr(0, cut));
            EXPECT_FALSE(sample.wholeFile) << "a full sample cannot tell whether the file ended";
            char scratch[16];
            PlainTextReader reader(file, format, scratch, sizeof scratch, sample);
            EXPECT_EQ(drain(reader, 3).bytes, e.plain) << e.name << ", cut at " << cut;
        }
        MemoryFile whole(e.bytes);
        char sampleStorage[512];
        const ExportSample sample = readExportSample(whole, sampleStorage, sizeof sampleStorage);
        EXPECT_TRUE(sample.wholeFile) << e.name;
        EXPECT_FALSE(sample.failed) << e.name;
        MemoryFile unread("9 9\n");
        char scratch[16];
        PlainTextReader reader(unread, format, scratch, sizeof scratch, sample);
        EXPECT_EQ(drain(reader, 64).bytes, e.plain) << e.name << ": the rest was read after the whole file";
    }
}

// A failed read ends the text where it failed, after the bytes before it;
// a unit or pair that it cut is dropped rather than replaced.
TEST(PlainTextReader, AFailedReadIsToldAfterTheBytesBeforeIt) {
    const auto semicolons = [](TextEncoding encoding) {
        return ExportFormat{encoding, false, ColumnSeparator::Semicolon, DecimalMark::Comma, 0, DataLines::OneWay};
    };
    const std::string pairLine = utf16("1;2\xF0\x9F\x98\x80\n", ByteOrder::Little);
    struct Case {
        const char* name;
        ExportFormat format;
        std::string bytes;
        std::size_t failsAt;
        std::string handedOut;
    } cases[] = {
        {"one-byte text",         semicolons(TextEncoding::Utf8), "h\n1,5;2\n3;4\n", 9, "h\n1.5 2\n3"},
        {"plain text",            ExportFormat{}, "1.5 2\n3 4\n", 7, "1.5 2\n3"},
        {"UTF-16, inside a unit", semicolons(TextEncoding::Utf16LittleEndian), utf16("1;2\n", ByteOrder::Little), 3, "1"},
        {"UTF-16, inside a pair", semicolons(TextEncoding::Utf16LittleEndian), pairLine, 8, "1 2"},
        {"UTF-16, after a pair",  semicolons(TextEncoding::Utf16LittleEndian), pairLine, 10, "1 2\xF0\x9F\x98\x80"},
        {"at once",               semicolons(TextEncoding::Utf16BigEndian), utf16("1;2\n", ByteOrder::Big, true), 0, ""},
    };
    for (const Case& c : cases) {
        for (std::size_t capacity : {1u, 64u}) {
            MemoryFile file(c.bytes);
            file.failReadsAt(c.failsAt);
            file.limitReadsTo(2);
            char scratch[8];
            PlainTextReader reader(file, c.format, scratch, sizeof scratch);
            const Drained out = drain(reader, capacity);
            EXPECT_EQ(out.bytes, c.handedOut) << c.name;
            EXPECT_TRUE(out.failed) << c.name;
        }
    }
    // UTF-16 without room to decode it fails rather than decode wrongly.
    MemoryFile utf16File(utf16("1;2\n", ByteOrder::Little));
    char tooSmall[PlainTextReader::kMinScratchBytes - 1];
    PlainTextReader cramped(utf16File, semicolons(TextEncoding::Utf16LittleEndian), tooSmall, sizeof tooSmall);
    const Drained none = drain(cramped, 64);
    EXPECT_EQ(none.bytes, "");
    EXPECT_TRUE(none.failed);

    // A sample after which the file failed: its bytes, then the failure.
    MemoryFile file("1,5;2\n3;4\n");
    file.failReadsAt(4);
    char sampleStorage[64];
    const ExportSample sample = readExportSample(file, sampleStorage, sizeof sampleStorage);
    ASSERT_TRUE(sample.failed);
    EXPECT_FALSE(sample.wholeFile);
    char scratch[8];
    PlainTextReader reader(file, semicolons(TextEncoding::Utf8), scratch, sizeof scratch, sample);
    const Drained out = drain(reader, 64);
    EXPECT_EQ(out.bytes, "1.5 ");
    EXPECT_TRUE(out.failed);
}

// Invalid UTF-16 becomes U+FFFD, as browsers decode it, and every line
// feed and carriage return stays in its place.
TEST(PlainTextReader, InvalidUtf16BecomesTheReplacementCharacter) {
    struct Case {
        const char* name;
        std::string units;  // little-endian
        std::string plain;
    } cases[] = {
        {"a pair",                   utf16Units({0xD83D, 0xDE00}, ByteOrder::Little),       "\xF0\x9F\x98\x80"},
        {"a high surrogate alone",   utf16Units({0xD800, '1', '\n'}, ByteOrder::Little),    kReplacement + "1\n"},
        {"a low surrogate alone",    utf16Units({'\r', 0xDC00, '\n'}, ByteOrder::Little),   "\r" + kReplacement + "\n"},
        {"two highs and a low",      utf16Units({0xD83D, 0xD83D, 0xDE00}, ByteOrder::Little), kReplacement + "\xF0\x9F\x98\x80"},
        {"a high before a line feed", utf16Units({0xDBFF, '\n', '2'}, ByteOrder::Little),   kReplacement + "\n2"},
        {"a high at the end",        utf16Units({'1', 0xD83D}, ByteOrder::Little),          "1" + kReplacement},
        {"a high and a byte at the end", utf16Units({'1', 0xD83D}, ByteOrder::Little) + "\x0A", "1" + kReplacement},
        {"an odd last byte",         utf16Units({'1', '\n'}, ByteOrder::Little) + "\x0A",   "1\n" + kReplacement},
        {"two and three bytes",      utf16Units({0xE9, 0x20AC, 0xFFFF, 0}, ByteOrder::Little),
         std::string("\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF\0", 9)},
        {"the highest code point",   utf16Units({0xDBFF, 0xDFFF}, ByteOrder::Little),       "\xF4\x8F\xBF\xBF"},
    };
    const ExportFormat format{TextEncoding::Utf16LittleEndian, false, ColumnSeparator::WhiteSpace, DecimalMark::Point,
                              0, DataLines::NotFound};
    for (const Case& c : cases) {
        for (std::size_t capacity : {1u, 2u, 3u, 4u, 64u}) {
            MemoryFile file(c.units);
            file.limitReadsTo(1);
            char scratch[PlainTextReader::kMinScratchBytes];
            PlainTextReader reader(file, format, scratch, sizeof scratch);
            const Drained out = drain(reader, capacity);
            EXPECT_EQ(out.bytes, c.plain) << c.name << ", pieces of " << capacity;
            EXPECT_FALSE(out.failed) << c.name;
        }
        std::string whole(maxPlainBytes(format, c.units.size()), '\0');
        whole.resize(plainBytes(c.units, format, whole.data()));
        EXPECT_EQ(whole, c.plain) << c.name;
    }
}

// A format that the user states is applied as stated, from the line that
// the user names: the header keeps its separators; a comma that is both
// separator and decimal mark is taken for a separator.
TEST(PlainTextReader, AStatedFormatNeedsNoRecognition) {
    struct Case {
        const char* name;
        ExportFormat format;
        std::string bytes;
        std::string plain;
    } cases[] = {
        {"semicolons, decimal commas, two header lines",
         {TextEncoding::Utf8, false, ColumnSeparator::Semicolon, DecimalMark::Comma, 2, DataLines::OneWay},
         "a;b\nc,d\n1,5;2\n", "a;b\nc,d\n1.5 2\n"},
        {"commas as both",
         {TextEncoding::Utf8, false, ColumnSeparator::Comma, DecimalMark::Comma, 0, DataLines::OneWay},
         "1,5\n", "1 5\n"},
        {"decimal commas from a line beyond the file",
         {TextEncoding::Utf8, false, ColumnSeparator::WhiteSpace, DecimalMark::Comma, 9, DataLines::OneWay},
         "1,5 2\n", "1,5 2\n"},
        {"a negative header count",
         {TextEncoding::Utf8, false, ColumnSeparator::WhiteSpace, DecimalMark::Comma, -1, DataLines::OneWay},
         "1,5 2\n", "1.5 2\n"},
        {"UTF-16BE stated, with decimal commas",
         {TextEncoding::Utf16BigEndian, false, ColumnSeparator::WhiteSpace, DecimalMark::Comma, 0, DataLines::OneWay},
         utf16("1,5 2\n", ByteOrder::Big), "1.5 2\n"},
    };
    for (const Case& c : cases) {
        MemoryFile file(c.bytes);
        char scratch[16];
        PlainTextReader reader(file, c.format, scratch, sizeof scratch);
        EXPECT_EQ(drain(reader, 2).bytes, c.plain) << c.name;
    }
}

}  // namespace
}  // namespace corvalen
