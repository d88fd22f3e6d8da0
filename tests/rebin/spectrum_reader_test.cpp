// Tests header skipping, pair reading and the reading warnings from memory: layouts, peak conversion, and where and why reading ends.
#include "rebin/spectrum_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/memory_file.h"
#include "support/spectrum_text.h"

namespace corvalen {
namespace {

using testing::MemoryFile;
using testing::MemoryInput;
using Values = std::vector<double>;

// The spectrum sits behind a unique_ptr, so returning a Read moves the pointer and not the arrays.
// Those arrays hold at least 200,000 slots, as the cap test reads slot 199999.
struct Read {
    std::unique_ptr<InputSpectrum> spectrum = std::make_unique<InputSpectrum>();
    RunReport outcome;
    std::string warnings;  // what the console is told about this reading
    // Only the first count values are copied out, so slots past the last point read never enter a
    // comparison.
    Values frequencies() const {
        return {spectrum->frequency.data(), spectrum->frequency.data() + spectrum->count};
    }
    Values amplitudes() const {
        return {spectrum->amplitude.data(), spectrum->amplitude.data() + spectrum->count};
    }
};

// With this value readText never calls failReadsAt, and the file reads to its end.
constexpr std::size_t kReadsNeverFail = std::string::npos;

// The steps run in the program's order: header lines are skipped on the same source before
// readSpectrum starts, so reading picks up where skipping left off. The outcome is then written as
// the console would get it.
Read readText(const std::string& text, std::int32_t headerLines = 0,
              AmplitudeFormat format = AmplitudeFormat::Rms, std::size_t readsFailAt = kReadsNeverFail) {
    Read read;
    MemoryInput in(text);
    if (readsFailAt != kReadsNeverFail) in.file().failReadsAt(readsFailAt);
    skipHeaderLines(in.source(), headerLines);
    read.outcome = readSpectrum(in.source(), format, *read.spectrum);
    MemoryFile console;
    // The 64-byte buffer is shorter than one non-numeric warning, so the sink must pass on text
    // longer than its buffer. The flush is needed, or the last bytes would be missing from
    // contents.
    char buffer[64];
    ByteSink sink(console, buffer, sizeof buffer);
    writeWarnings(read.outcome, sink);
    sink.flush();
    read.warnings = console.contents();
    return read;
}

// Numbers are taken as a stream, two at a time. LF, CR-LF, one long line, and pairs split over
// lines with blank lines between all give the same three points, end at EndOfFile and warn of
// nothing.
TEST(SpectrumReader, LineStructureDoesNotMatter) {
    const Values frequencies = {1.5, 2.5, 3.5};
    const Values amplitudes = {10, 20, 30};
    for (const char* text : {"1.5 10\n2.5 20\n3.5 30\n", "1.5 10\r\n2.5 20\r\n3.5 30\r\n",
                             "1.5 10 2.5 20 3.5 30", "1.5\n10\n2.5\t20 3.5\n\n\n30\n\n"}) {
        const Read read = readText(text);
        EXPECT_EQ(read.frequencies(), frequencies) << text;
        EXPECT_EQ(read.amplitudes(), amplitudes) << text;
        EXPECT_EQ(read.outcome.reading, ReadEnd::EndOfFile) << text;
        EXPECT_EQ(read.warnings, "") << text;
    }
}

// A peak amplitude is multiplied by sqrt(2)/2, so 2.0 becomes about 1.41421356. The exact
// comparison holds the reader to that very product, computed in that order, while Rms keeps the
// 2.0 as read.
TEST(SpectrumReader, PeakAmplitudesBecomeRms) {
    const Values peak = readText("10 2.0", 0, AmplitudeFormat::Peak).amplitudes();
    ASSERT_EQ(peak.size(), 1u);
    EXPECT_EQ(peak[0], 2.0 * (std::sqrt(2.0) / 2.0));
    EXPECT_NEAR(peak[0], 1.41421356, 1e-8);
    EXPECT_EQ(readText("10 2.0", 0, AmplitudeFormat::Rms).amplitudes(), Values{2.0});
}

// Seven numbers make three pairs and a fourth frequency, 7, with nothing after it. Its amplitude
// is 0.0, and the file still ends at EndOfFile.
TEST(SpectrumReader, AnOddCountOfNumbersEndsWithAZeroAmplitude) {
    const Read read = readText("1 2 3 4 5 6 7", 0, AmplitudeFormat::Peak);
    EXPECT_EQ(read.frequencies(), (Values{1, 3, 5, 7}));
    EXPECT_EQ(read.amplitudes()[3], 0.0);
    EXPECT_EQ(read.outcome.reading, ReadEnd::EndOfFile);
}

// A header line is everything up to its line feed, however long.
TEST(SpectrumReader, HeaderLinesOfAnyLength) {
    // Header lines are counted by line feeds, not by length, so a 100,000-byte line ending in
    // CR-LF is one line. Asking for more lines than exist leaves nothing to read, and zero or a
    // negative count skips nothing.
    struct Case {
        const char* name;
        std::string text;
        std::int32_t headerLines;
        Values frequencies;
    } cases[] = {
        {"a long first line", std::string(400, 'h') + "\nsecond header\n5 6\n", 2, {5}},
        {"a very long line",  std::string(100000, '#') + "\r\n5 6\n",          1, {5}},
        {"more than there are", "a\nb\n",                                     5, {}},
        {"none",              "5 6",                                           0, {5}},
        {"a negative count",  "5 6",                                          -3, {5}},
    };
    for (const Case& c : cases) {
        const Read read = readText(c.text, c.headerLines);
        EXPECT_EQ(read.frequencies(), c.frequencies) << c.name;
        EXPECT_EQ(read.outcome.reading, ReadEnd::EndOfFile) << c.name;
    }
}

const std::string kNonNumericText = " holds text that is not a number; the rest of the file is not read. ";

// A number read before the text stays. When text cuts a pair short, the open frequency gets
// amplitude 0 ("lone frequency", "inf word", "commas"). Text where a frequency would start adds
// nothing ("nan word"). "2D3" gives amplitude 2, and "D3" is the text that stops reading.
TEST(SpectrumReader, WhereAndWhyReadingEndsAndWhatTheConsoleIsTold) {
    struct Case {
        const char* name;
        std::string text;
        std::int32_t headerLines;
        Values frequencies;
        Values amplitudes;
        // A 0x1A byte between pairs, or right after a frequency, ends reading as EndMark with no
        // warning, and what follows it is left unread. Inside a skipped header line it is only
        // header text.
        ReadEnd end;
        // Empty when reading ended at the end of the file or at an end mark, since those endings
        // tell the console nothing.
        std::string warnings;
    } cases[] = {
        {"footer",          "h\n1 2\n3 4\nEND\n",         1, {1, 3}, {2, 4}, ReadEnd::NonNumericText,
         "\n Warning: line 4" + kNonNumericText},
        {"column labels",   "Hz EU\n1 2\n",               0, {},     {},     ReadEnd::NonNumericText,
         "\n Warning: line 1" + kNonNumericText},
        {"commas",          "1,2\n3,4\n",                 0, {1},    {0},    ReadEnd::NonNumericText,
         "\n Warning: line 1" + kNonNumericText},
        {"lone frequency",  "1 2\n3\nfooter",             0, {1, 3}, {2, 0}, ReadEnd::NonNumericText,
         "\n Warning: line 3" + kNonNumericText},
        {"inf word",        "1 2\n3 inf\n",               0, {1, 3}, {2, 0}, ReadEnd::NonNumericText,
         "\n Warning: line 2" + kNonNumericText},
        {"nan word",        "1 2\nnan 4\n",               0, {1},    {2},    ReadEnd::NonNumericText,
         "\n Warning: line 2" + kNonNumericText},
        {"hex",             "1 0x10 3 4\n",               0, {1},    {0},    ReadEnd::NonNumericText,
         "\n Warning: line 1" + kNonNumericText},
        {"d exponent",      "1 2D3\n",                    0, {1},    {2},    ReadEnd::NonNumericText,
         "\n Warning: line 1" + kNonNumericText},
        {"nul byte",        std::string("1 2\n\0 4", 7),  0, {1},    {2},    ReadEnd::NonNumericText,
         "\n Warning: line 2" + kNonNumericText},
        {"sign then text",  "1 2\n\n - x",                0, {1},    {2},    ReadEnd::NonNumericText,
         "\n Warning: line 3" + kNonNumericText},
        {"mark after crlf", "1 2\r\n3 4\r\n\x1a" "5 6",   0, {1, 3}, {2, 4}, ReadEnd::EndMark,    ""},
        {"mark after freq", "1 2\n3\x1a 9 9",             0, {1, 3}, {2, 0}, ReadEnd::EndMark,    ""},
        {"mark in header",  "\x1a\n1 2\n",                1, {1},    {2},    ReadEnd::EndOfFile,  ""},
        {"only header",     "f a\n",                      1, {},     {},     ReadEnd::EndOfFile,  ""},
        {"empty",           "",                           0, {},     {},     ReadEnd::EndOfFile,  ""},
    };
    for (const Case& c : cases) {
        const Read read = readText(c.text, c.headerLines);
        EXPECT_EQ(read.frequencies(), c.frequencies) << c.name;
        EXPECT_EQ(read.amplitudes(), c.amplitudes) << c.name;
        EXPECT_EQ(read.outcome.reading, c.end) << c.name;
        EXPECT_EQ(read.warnings, c.warnings) << c.name;
    }
}

// Editors put a UTF-8 byte-order mark at the start of a file and show
// nothing there: the file reads as it looks. Anywhere else, and in part, the
// mark is text, and warnings name the same lines as without it.
TEST(SpectrumReader, AByteOrderMarkAtTheStartOfTheFileIsNotText) {
    // Only all three bytes at offset 0 are passed over, and this happens before header lines are
    // skipped. Line numbers stay those of the text after them. A cut-short, doubled, spaced, later
    // or post-header mark, and the UTF-16 mark, each stop reading on their line.
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
        std::int32_t headerLines;
        Values frequencies;
        std::string warnings;
    } cases[] = {
        {"no header lines",     mark + "10 1\n20 2\n",             0, {10, 20}, ""},
        {"a header line",       mark + "Hz EU\n10 1\n20 2\n",      1, {10, 20}, ""},
        {"two header lines",    mark + "a\nb\n10 1\n",             2, {10},     ""},
        {"CR-LF",               mark + "10 1\r\n20 2\r\n",         0, {10, 20}, ""},
        {"only the mark",       mark,                              0, {},       ""},
        {"text on line 3",      mark + "h\n10 1\nend\n",           1, {10},
         "\n Warning: line 3" + kNonNumericText},
        {"falls on line 2",     mark + "20 1\n10 1\n",             0, {20, 10},
         "\n Warning: frequencies fall at line 2; some bands may be left out. "},
        {"two bytes of it",     "\xEF\xBB" "10 1\n",               0, {},       "\n Warning: line 1" + kNonNumericText},
        {"doubled",             mark + mark + "10 1\n",           0, {},       "\n Warning: line 1" + kNonNumericText},
        {"after a space",       " " + mark + "10 1\n",            0, {},       "\n Warning: line 1" + kNonNumericText},
        {"on a later line",     "10 1\n" + mark + "20 2\n",       0, {10},     "\n Warning: line 2" + kNonNumericText},
        {"UTF-16",              std::string("\xFF\xFE" "1\0" "0\0 \0" "1\0", 10), 0, {},
         "\n Warning: line 1" + kNonNumericText},
        {"after the header",    "Hz EU\n" + mark + "10 1\n",        1, {},
         "\n Warning: line 2" + kNonNumericText},
    };
    for (const Case& c : cases) {
        const Read read = readText(c.text, c.headerLines, AmplitudeFormat::Rms);
        EXPECT_EQ(read.frequencies(), c.frequencies) << c.name;
        EXPECT_EQ(read.warnings, c.warnings) << c.name;
    }
}

TEST(SpectrumReader, FirstFallingFrequencyIsToldByItsLine) {
    struct Case {
        const char* name;
        const char* text;
        std::int32_t headerLines;
        std::string warnings;
    } cases[] = {
        {"falls twice",        "header\n1 1\n2 1\n1.5 1\n0.5 1\n", 1,
         "\n Warning: frequencies fall at line 4; some bands may be left out. "},
        {"rises",              "1 1 2 1\n3 1\n",                   0, ""},
        {"equal ones",         "5 1 5 1 5 1",                      0, ""},
        {"after empty lines",  "1 1\n\n\n0 1",                     0,
         "\n Warning: frequencies fall at line 4; some bands may be left out. "},
        {"to minus zero",      "1 1 -0 1",                         0,
         "\n Warning: frequencies fall at line 1; some bands may be left out. "},
        {"then text",          "h\n300 1\n200 1\nx",               1,
         "\n Warning: frequencies fall at line 3; some bands may be left out. "
         "\n Warning: line 4" + kNonNumericText},
    };
    for (const Case& c : cases) EXPECT_EQ(readText(c.text, c.headerLines).warnings, c.warnings) << c.name;
    // The points stay as read, in file order.
    EXPECT_EQ(readText("3 1 1 1 2 1").frequencies(), (Values{3, 1, 2}));
}

// Once 199,999 points are kept, the reader looks further only to see whether data follows. Blank
// lines or a 0x1A byte end at EndOfFile, not EndMark, with no warning. A number anywhere further
// ends at TooManyPoints, warned at that number's line. Text ends at NonNumericText, as below the
// cap.
TEST(SpectrumReader, TheCapOf199999Points) {
    const std::string cap = testing::numberedPairs(199999);
    const std::string tooMany = "\n Warning: more than 199999 points; the rest of the file is not read. ";
    struct Case {
        const char* name;
        std::string after;  // what follows the 199,999th point
        ReadEnd end;
        std::string warnings;
        std::int64_t line;  // the warning's
    } cases[] = {
        {"blank lines",           "\n\n  \r\n",                   ReadEnd::EndOfFile,     "",      0},
        {"a mark",                "\n\x1a more",                   ReadEnd::EndOfFile,     "",      0},
        {"another pair",          "200000 1\n",                    ReadEnd::TooManyPoints, tooMany, 200000},
        {"a number further down", "\n\n   -.5e3 and text",         ReadEnd::TooManyPoints, tooMany, 200002},
        {"a footer",              "End of data: 199999 lines\n",   ReadEnd::NonNumericText,
         "\n Warning: line 200000" + kNonNumericText, 200000},
        {"a sign and text",       "\n\n+x",                        ReadEnd::NonNumericText,
         "\n Warning: line 200002" + kNonNumericText, 200002},
    };
    for (const Case& c : cases) {
        const Read read = readText(cap + c.after);
        EXPECT_EQ(read.spectrum->count, 199999) << c.name;
        EXPECT_EQ(read.spectrum->frequency[199998], 199999.0) << c.name;
        // The arrays have a 200,000th slot, and each row checks that the reader leaves it at 0.0.
        EXPECT_EQ(read.spectrum->frequency[199999], 0.0) << c.name << ": the last slot is never filled";
        EXPECT_EQ(read.outcome.reading, c.end) << c.name;
        EXPECT_EQ(read.warnings, c.warnings) << c.name;
        // The first recorded warning's line is compared, with 0 standing for no warning at all.
        EXPECT_EQ(read.outcome.warningCount > 0 ? read.outcome.warnings[0].line : 0, c.line) << c.name;
    }
}

// The line where reading stopped is quoted as it was read, without its line
// end, and recognised alone, so that a front end can tell numbers written
// in another layout from text: the reader cuts nothing it has not read.
TEST(SpectrumReader, TheLineWhereReadingStoppedIsQuotedWithWhatItHolds) {
    // The quote drops the line end, as "END of data" loses its CR, and is cut to
    // StopLine::kMaxBytes. It starts at the line's first byte, so "1 2 3 kHz" is quoted whole
    // although 1 and 2 were taken from it as a pair.
    struct Case {
        const char* name;
        std::string text;
        std::string quote;
        DataLines holds;
        ColumnSeparator separator;
        DecimalMark mark;
    } cases[] = {
        {"a footer",               "1 2\nEND of data\r\n3 4\n", "END of data", DataLines::NotFound,
         ColumnSeparator::WhiteSpace, DecimalMark::Point},
        {"commas",                 "1,2\n3,4\n",                 "1,2",         DataLines::OneWay,
         ColumnSeparator::Comma, DecimalMark::Point},
        {"semicolons and commas",  "1,5;2,5\n",                  "1,5;2,5",     DataLines::OneWay,
         ColumnSeparator::Semicolon, DecimalMark::Comma},
        {"decimal commas",         "1 2\n3,5\t4,25\n",           "3,5\t4,25",   DataLines::OneWay,
         ColumnSeparator::WhiteSpace, DecimalMark::Comma},
        {"text after a number",    "1 2 3 kHz\n",                "1 2 3 kHz",   DataLines::OneWay,
         ColumnSeparator::WhiteSpace, DecimalMark::Point},
        {"a long line is cut",     "1 2\n" + std::string(200, 'x'), std::string(StopLine::kMaxBytes, 'x'),
         DataLines::NotFound, ColumnSeparator::WhiteSpace, DecimalMark::Point},
    };
    for (const Case& c : cases) {
        const Read read = readText(c.text);
        EXPECT_EQ(read.outcome.reading, ReadEnd::NonNumericText) << c.name;
        EXPECT_EQ(read.outcome.stopLine.text(), c.quote) << c.name;
        EXPECT_EQ(read.outcome.stopLine.holds.dataLines, c.holds) << c.name;
        EXPECT_EQ(read.outcome.stopLine.holds.separator, c.separator) << c.name;
        EXPECT_EQ(read.outcome.stopLine.holds.decimalMark, c.mark) << c.name;
    }
}

// A read that fails is not the end of the data: the outcome says so, and
// what was told before it (a falling frequency) still stands.
TEST(SpectrumReader, AFailedReadIsNotTheEndOfTheData) {
    // Offsets sit on line boundaries. Offset 8 is just past "1 1\n2 2\n", leaving two points;
    // offset 7 is the three mark bytes plus "1 1\n", leaving one. The failure itself writes no
    // warning, so only an earlier fall reaches the console.
    struct Case {
        const char* name;
        std::string text;
        std::size_t failsAt;  // the offset at which the file cannot be read
        std::int32_t headerLines;
        long points;
        std::string warnings;
    } cases[] = {
        {"in the header",   "header\n1 1\n",             3,  1, 0, ""},
        {"at once",         "1 1\n2 2\n",                0,  0, 0, ""},
        {"after a byte-order mark", "\xEF\xBB\xBF" "1 1\n2 2\n", 7, 0, 1, ""},
        {"between points",  "1 1\n2 2\n3 3\n",          8,  0, 2, ""},
        {"after a fall",    "5 1\n2 1\n3 1\n7 1\n",     12, 0, 3,
         "\n Warning: frequencies fall at line 2; some bands may be left out. "},
    };
    for (const Case& c : cases) {
        const Read read = readText(c.text, c.headerLines, AmplitudeFormat::Rms, c.failsAt);
        EXPECT_EQ(read.outcome.reading, ReadEnd::ReadFailed) << c.name;
        EXPECT_EQ(read.spectrum->count, c.points) << c.name;
        EXPECT_EQ(read.warnings, c.warnings) << c.name;
    }
}

}  // namespace
}  // namespace corvalen
