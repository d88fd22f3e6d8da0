// Tests the plain reading of exports: the plain bytes of each layout and encoding, of the columns read, in pieces of any size, after a sample, and through failures.
#include "rebin/plain_text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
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

// Lines of an export of several columns, and the same lines as the reader
// is handed them: the frequency and the first magnitude column, each with
// what follows it up to the next column, and the line feed.
struct Lines {
    std::string exported;
    std::string plain;
};
Lines manyLines(int count, const char* separator, const char* lineEnd, bool decimalComma) {
    Lines lines;
    for (int i = 0; i < count; ++i) {
        std::string frequency = std::to_string(i) + ".25";
        std::string magnitude = std::to_string(i % 7) + ".5e-3";
        const std::string plainFrequency = frequency;
        const std::string plainMagnitude = magnitude;
        if (decimalComma) {
            std::replace(frequency.begin(), frequency.end(), '.', ',');
            std::replace(magnitude.begin(), magnitude.end(), '.', ',');
        }
        lines.exported += std::to_string(i) + separator + frequency + separator + magnitude + separator + "1" + separator +
                          "-2e" + std::to_string(i % 3) + lineEnd;
        const std::string blank = std::string(separator).find('\t') != std::string::npos ? "\t" : " ";
        lines.plain += plainFrequency + blank + plainMagnitude + blank + "\n";
    }
    return lines;
}

// Exports and the same numbers written plainly, one byte for one except
// where UTF-16 is decoded or columns are left out: the lines above the data
// keep their commas and semicolons, and every line keeps its place.
struct Export {
    const char* name;
    std::string bytes;
    std::string plain;
};
std::vector<Export> exports() {
    const std::string header = "Fr\xC3\xA9quence (Hz); Amplitude (\xE2\x82\xAC, \xF0\x9F\x98\x80)";
    const Lines commas = manyLines(6, ",", "\n", false);
    const Lines semicolons = manyLines(5, ";", "\r\n", true);
    const Lines tabs = manyLines(4, "\t", "\n", false);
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
        // Several columns: the frequency and the first magnitude.
        {"pandas' to_csv, an index and two channels",
         ",Frequency,Ch1,Ch2\n0,0.0,0.001,0.002\n1,0.05,0.0011,0.0021\n2,0.1,1e-3,2e-3\n",
         ",Frequency,Ch1,Ch2\n0.0 0.001 \n0.05 0.0011 \n0.1 1e-3 \n"},
        {"an index and five columns between commas",
         "index,f,a,b,c\n" + commas.exported, "index,f,a,b,c\n" + commas.plain},
        {"semicolons, decimal commas, CR-LF, the line end in a column left out",
         "Nr;f;a;b;c\r\n" + semicolons.exported, "Nr;f;a;b;c\r\n" + semicolons.plain},
        {"tabs, an index named by nothing",
         "\tf\ta\tb\tc\n" + tabs.exported, "\tf\ta\tb\tc\n" + tabs.plain},
        {"blanks before and between the columns, a remark after them",
         "  f    a    b\n  0.5  1    2\n\n  1.0  3    4e1 # peak\n",
         "  f    a    b\n0.5  1    \n\n1.0  3    \n"},
        {"blanks around the commas, a trailing comma",
         "0, 0.5 ,1, 2,\n1, 1.0 ,3 , 4,\n",
         " 0.5  1 \n 1.0  3  \n"},
        {"lines that begin with text, handed on whole",
         "i;f;a;b\n0;1,5;2;3\n1;2;3;4\nmax: 3;4;5;6\n2;3;4;5\n  Ende;3,5\nEnde;3;4;5\n",
         "i;f;a;b\n1.5 2 \n2 3 \nmax: 3 4 5 6\n3 4 \n3.5\nEnde 3 4 5\n"},
        {"a UTF-8 mark before data of several columns",
         kMark + "0,1.5,2,3\n1,2.5,3,4\n", kMark + "1.5 2 \n2.5 3 \n"},
        {"UTF-16BE, a mark before data of several columns",
         utf16("0;1,5;2;3\n1;2,5;3;4\n", ByteOrder::Big, true), kMark + "1.5 2 \n2.5 3 \n"},
        {"UTF-16LE, a mark, several columns",
         utf16(header + "\r\n" + semicolons.exported, ByteOrder::Little, true),
         kMark + header + "\r\n" + semicolons.plain},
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
// pairs split between pieces, the line count of the header carried over,
// columns cut anywhere, and pieces of 64 bytes or more, which are searched
// 64 bytes at a time, begun at every place.
TEST(PlainTextReader, PiecesOfAnySizeGiveTheSameBytes) {
    for (const Export& e : exports()) {
        const ExportFormat format = recogniseExport(e.bytes, true);
        for (std::size_t readSize = 1; readSize <= e.bytes.size() + 1; ++readSize) {
            for (std::size_t capacity : {1u, 2u, 3u, 4u, 5u, 7u, 64u, 65u, 200u}) {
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
        {"several columns after a mark cut short, which is text",
         {TextEncoding::Utf8, false, ColumnSeparator::Comma, DecimalMark::Point, 0, DataLines::OneWay, 3},
         "\xEF\xBBx,1,2\n\xEF\xBB\xBF,1,2\n0,1,2\n", "\xEF\xBBx 1 2\n\xEF\xBB\xBF 1 2\n0 1 \n"},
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

// A line of text among or after the data (a remark, a footer) stops the
// reader on its line, as it does in a file of two columns, though its label
// stands in the index column: left out, its numbers would read as a point.
TEST(PlainTextReader, TextInALineOfSeveralColumnsStopsTheReader) {
    std::string text = ",Frequency,Ch1,Ch2\n";
    for (int i = 0; i < 40; ++i) text += std::to_string(i) + "," + std::to_string(i + 1) + ".5,0.25," + std::to_string(i) + "\n";
    text += "Total,,1.5,2.5\n40,41.5,0.25,40\n";
    const ExportFormat format = recogniseExport(text, true);
    ASSERT_EQ(format.columns, 4);
    ASSERT_TRUE(format.indexColumn);
    for (std::size_t readSize : {std::size_t{3}, std::size_t{64}, std::size_t{1000}}) {
        MemoryFile file(text);
        file.limitReadsTo(readSize);
        char scratch[16];
        PlainTextReader plain(file, format, scratch, sizeof scratch);
        char storage[100];
        ByteSource in(plain, storage, sizeof storage);
        const Reading read = readAll(in, static_cast<std::int32_t>(format.firstDataLine));
        ASSERT_EQ(read.values.size(), 80u) << "reads of " << readSize;
        EXPECT_EQ(read.values[78], 40.5);
        EXPECT_EQ(read.values[79], 0.25);
        EXPECT_EQ(read.outcome.reading, ReadEnd::NonNumericText);
        ASSERT_EQ(read.outcome.warningCount, 1);
        EXPECT_EQ(read.outcome.warnings[0].kind, WarningKind::StoppedAtText);
        EXPECT_EQ(read.outcome.warnings[0].line, 42);
    }
}

// The magnitude column picked is the one handed on, beside the frequency;
// a format whose magnitude column is none (the frequency, the index, beyond
// the last) hands on nothing and fails, rather than read another column.
TEST(PlainTextReader, HandsOnTheMagnitudeColumnPicked) {
    const std::string text = "i;f;a;b;c\n0;1,5;2;3;4\n1;2,5;5;6;7\n";
    const ExportFormat recognised = recogniseExport(text, true);
    ASSERT_EQ(recognised.magnitudeColumn, 2);
    struct Case {
        std::int32_t column;
        std::string plain;
    } cases[] = {
        {2, "i;f;a;b;c\n1.5 2 \n2.5 5 \n"},
        {3, "i;f;a;b;c\n1.5 3 \n2.5 6 \n"},
        {4, "i;f;a;b;c\n1.5 4\n2.5 7\n"},
    };
    for (const Case& c : cases) {
        ExportFormat format = recognised;
        format.magnitudeColumn = c.column;
        for (std::size_t capacity : {1u, 64u}) {
            MemoryFile file(text);
            char scratch[8];
            PlainTextReader reader(file, format, scratch, sizeof scratch);
            const Drained out = drain(reader, capacity);
            EXPECT_EQ(out.bytes, c.plain) << "column " << c.column;
            EXPECT_FALSE(out.failed);
        }
    }
    for (std::int32_t none : {-1, 0, 1, 5, 99}) {
        ExportFormat format = recognised;
        format.magnitudeColumn = none;
        MemoryFile file(text);
        char scratch[8];
        PlainTextReader reader(file, format, scratch, sizeof scratch);
        const Drained out = drain(reader, 64);
        EXPECT_EQ(out.bytes, "") << "column " << none;
        EXPECT_TRUE(out.failed) << "column " << none;
    }
    // Columns far along a wide line, in either layout, read in pieces of 64
    // bytes and more.
    for (const char* separator : {",", " "}) {
        std::string wide = "f";
        for (int column = 1; column < 100; ++column) wide += std::string(separator) + "c" + std::to_string(column);
        wide += "\n";
        for (int line = 0; line < 3; ++line) {
            for (int column = 0; column < 100; ++column) {
                wide += (column == 0 ? "" : separator) + std::to_string(line * 1000 + column);
            }
            wide += "\n";
        }
        ExportFormat format = recogniseExport(wide, true);
        ASSERT_EQ(format.columns, 100) << separator;
        for (std::int32_t column : {63, 64, 70, 99}) {
            format.magnitudeColumn = column;
            std::string expected = wide.substr(0, wide.find('\n') + 1);
            for (int line = 0; line < 3; ++line) {
                expected += std::to_string(line * 1000) + " " + std::to_string(line * 1000 + column) + (column == 99 ? "" : " ") + "\n";
            }
            for (std::size_t capacity : {7u, 64u, 1000u}) {
                MemoryFile file(wide);
                char scratch[8];
                PlainTextReader reader(file, format, scratch, sizeof scratch);
                EXPECT_EQ(drain(reader, capacity).bytes, expected) << "column " << column << " after '" << separator << "'";
            }
        }
    }
    // Of two columns there is nothing to pick: the one magnitude is read.
    ExportFormat two = recogniseExport("1;2\n3;4\n", true);
    two.magnitudeColumn = 7;
    MemoryFile file("1;2\n3;4\n");
    char scratch[8];
    PlainTextReader reader(file, two, scratch, sizeof scratch);
    EXPECT_EQ(drain(reader, 64).bytes, "1 2\n3 4\n");
}

// The columns kept by the rule written out slowly, a line at a time: each
// field with what follows it up to the next, a line that begins with text
// whole, then the separators and decimal commas changed.
std::string keptSlowly(const std::string& text, const ExportFormat& format) {
    const bool separated = format.separator != ColumnSeparator::WhiteSpace;
    const char separator = format.separator == ColumnSeparator::Semicolon ? ';' : ',';
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::string kept;
    std::size_t begin = 0;
    for (std::int64_t line = 0; begin < text.size(); ++line) {
        std::size_t end = text.find('\n', begin);
        const bool lineFeed = end != std::string::npos;
        if (!lineFeed) end = text.size();
        const std::string whole = text.substr(begin, end - begin);
        begin = end + 1;
        if (line < format.firstDataLine) {
            kept += whole + (lineFeed ? "\n" : "");
            continue;
        }
        std::vector<std::string> fields;
        std::size_t at = 0;
        if (separated) {
            while (at < whole.size()) {
                const std::size_t next = whole.find(separator, at);
                const std::size_t stop = next == std::string::npos ? whole.size() : next + 1;
                fields.push_back(whole.substr(at, stop - at));
                at = stop;
            }
        } else {
            while (at < whole.size() && isBlank(whole[at])) ++at;
            while (at < whole.size()) {
                std::size_t stop = at;
                while (stop < whole.size() && !isBlank(whole[stop])) ++stop;
                while (stop < whole.size() && isBlank(whole[stop])) ++stop;
                fields.push_back(whole.substr(at, stop - at));
                at = stop;
            }
        }
        const bool textLine = !whole.empty() && std::string("0123456789+-.,; \t\r").find(whole[0]) == std::string::npos;
        std::string line_;
        if (textLine) {
            line_ = whole;
        } else {
            const auto frequency = static_cast<std::size_t>(frequencyColumn(format));
            const auto magnitude = static_cast<std::size_t>(format.magnitudeColumn);
            if (frequency < fields.size()) line_ += fields[frequency];
            if (magnitude < fields.size()) line_ += fields[magnitude];
        }
        for (char& c : line_) {
            if (separated && c == separator) c = ' ';
            else if (format.decimalMark == DecimalMark::Comma && c == ',') c = '.';
        }
        kept += line_ + (lineFeed ? "\n" : "");
    }
    return kept;
}

// Files of several columns made at random from a fixed seed, in each layout,
// with blanks around the columns, empty and text lines, and beyond the
// sample lines of other lengths: whatever magnitude column is picked, and
// however the file is cut into reads and pieces, the bytes handed on are
// those that the rule gives.
TEST(PlainTextReader, KeepsTheColumnsThatTheRuleKeepsInRandomFiles) {
    std::mt19937_64 random(20261215);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    const char* separators[] = {" ", "\t", "  \t", ",", ", ", ";", " ; "};
    for (int file = 0; file < 60; ++file) {
        const int layout = below(7);
        const bool decimalComma = layout >= 5 || (layout <= 2 && below(2) == 0);
        const std::string separator = separators[layout];
        const int columns = 3 + below(4);
        const bool index = below(2) == 0;
        std::string text = "header line\n";
        int dataLine = 0;
        for (int line = 0; line < 60 + below(40); ++line) {
            const int kind = below(20);
            if (kind == 0) {
                text += "\n";
                continue;
            }
            if (kind == 1 && line > 0) {
                text += "remark " + std::to_string(line) + separator + "9\n";
                continue;
            }
            if (layout <= 2 && below(4) == 0) text += std::string(static_cast<std::size_t>(below(3)), ' ');
            const int fields = kind == 2 && dataLine > kExportSampleLines ? 1 + below(columns + 2) : columns;
            for (int field = 0; field < fields; ++field) {
                if (field > 0) text += separator;
                const bool counts = field == 0 && index;
                std::string number = counts ? std::to_string(dataLine) : std::to_string(below(100000)) + "." +
                                                                         std::to_string(below(1000));
                if (!counts && below(5) == 0) number += "e-" + std::to_string(below(30));
                if (decimalComma) std::replace(number.begin(), number.end(), '.', ',');
                text += number;
            }
            text += below(6) == 0 ? "\r\n" : "\n";
            ++dataLine;
        }
        const ExportFormat recognised = recogniseExport(text, true);
        ASSERT_EQ(recognised.dataLines, DataLines::OneWay) << text;
        ASSERT_EQ(recognised.columns, columns) << text;
        ASSERT_EQ(recognised.indexColumn, index) << text;
        for (std::int32_t magnitude = frequencyColumn(recognised) + 1; magnitude < recognised.columns; ++magnitude) {
            ExportFormat format = recognised;
            format.magnitudeColumn = magnitude;
            const std::string expected = keptSlowly(text, format);
            std::string whole(maxPlainBytes(format, text.size()), '\0');
            whole.resize(plainBytes(text, format, whole.data()));
            ASSERT_EQ(whole, expected) << "column " << magnitude << " of\n" << text;
            for (int cut = 0; cut < 4; ++cut) {
                MemoryFile input(text);
                input.limitReadsTo(1 + static_cast<std::size_t>(below(300)));
                char scratch[8];
                PlainTextReader reader(input, format, scratch, sizeof scratch);
                ASSERT_EQ(drain(reader, 1 + static_cast<std::size_t>(below(400))).bytes, expected) << text;
            }
        }
    }
}

}  // namespace
}  // namespace corvalen
