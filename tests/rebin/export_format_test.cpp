// Tests the recognition of exports from their first bytes: each layout and encoding, headers, mixed and cut lines, columns, and numbers as the reader scans them.
#include "rebin/export_format.h"

#include <gtest/gtest.h>

#include <string>

#include "numtext/number_scan.h"
#include "support/memory_source.h"
#include "support/utf16_text.h"

namespace corvalen {
namespace {

using testing::ByteOrder;
using testing::utf16;
using testing::utf16Units;

// Short names for the enumerators keep each case on one line; the cases give an ExportFormat's
// fields by position, and a case that stops early leaves the later fields at their defaults.
constexpr TextEncoding U8 = TextEncoding::Utf8;
constexpr TextEncoding LE = TextEncoding::Utf16LittleEndian;
constexpr TextEncoding BE = TextEncoding::Utf16BigEndian;
constexpr ColumnSeparator Blank = ColumnSeparator::WhiteSpace;
constexpr ColumnSeparator Comma = ColumnSeparator::Comma;
constexpr ColumnSeparator Semicolon = ColumnSeparator::Semicolon;
constexpr DecimalMark Point = DecimalMark::Point;
constexpr DecimalMark DecimalComma = DecimalMark::Comma;
constexpr DataLines None = DataLines::NotFound;
constexpr DataLines OneWay = DataLines::OneWay;
constexpr DataLines Mixed = DataLines::Mixed;

// The record in one line, so that a failed case shows every field.
std::string describe(const ExportFormat& f) {
    // These tables are indexed by each enum's underlying value, so they must list the names in
    // enumerator order, and a new enumerator needs an entry here too.
    const char* encodings[] = {"UTF-8", "UTF-16LE", "UTF-16BE"};
    const char* separators[] = {"blank", "comma", "semicolon"};
    const char* marks[] = {"point", "comma"};
    const char* lines[] = {"none", "one way", "mixed"};
    // Only the fields named here are compared, so a field added to ExportFormat is not checked by
    // these tests until describe prints it; comparing strings also needs no operator== on the
    // record.
    return std::string(encodings[static_cast<int>(f.encoding)]) + (f.byteOrderMark ? " marked" : "") + ", " +
           separators[static_cast<int>(f.separator)] + ", " + marks[static_cast<int>(f.decimalMark)] + ", line " +
           std::to_string(f.firstDataLine) + ", " + lines[static_cast<int>(f.dataLines)] + ", " +
           std::to_string(f.columns) + " columns" + (f.indexColumn ? ", an index" : "") + ", magnitude " +
           std::to_string(f.magnitudeColumn);
}

// Builds long inputs from one line: repeated("1,5;2\n", 50) gives 50 lines of 6 bytes, 300 in all;
// a count of zero or less gives an empty string.
std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// Each case compares the whole recognised record, including the fields that a Mixed or NotFound
// result leaves at their defaults.
TEST(ExportFormat, IsRecognisedByItsDataLines) {
    struct Case {
        const char* name;
        std::string bytes;
        // False means the bytes are only a sample that may stop inside a line: the cut cases
        // expect an unterminated last line to be ignored then, and read when true.
        bool wholeFile;
        // Rows for Mixed or NotFound give no column count, so they require the record's columns to
        // stay at its default.
        ExportFormat expected;
    } cases[] = {
        // Each layout.
        {"blanks, points",                  "Hz EU\n1.5 2.5\n3 4\n",           true, {U8, false, Blank, Point, 1, OneWay, 2}},
        {"a header with commas above it",   "Frequency (Hz), Magnitude\n1.5 2.5\n3 4\n", true, {U8, false, Blank, Point, 1, OneWay, 2}},
        {"a remark after the columns",      "1.5 2.5\n4\t5 # peak 3\n",      true, {U8, false, Blank, Point, 0, OneWay, 2}},
        {"tabs, decimal commas",            "Frequenz\tAmplitude\n1,5\t2,25\n3\t4,5\n", true, {U8, false, Blank, DecimalComma, 1, OneWay, 2}},
        {"integers, then decimal commas",   "1 2\n1,5 2\n",                    true, {U8, false, Blank, DecimalComma, 0, OneWay, 2}},
        {"commas, points",                  "f,a\n1.5,2.5\n3,4\n",             true, {U8, false, Comma, Point, 1, OneWay, 2}},
        {"commas and spaces",               "1.5, 2.5\n3 ,4\n",                true, {U8, false, Comma, Point, 0, OneWay, 2}},
        {"a pair of integers 1,5",          "1,5\n2,5\n",                      true, {U8, false, Comma, Point, 0, OneWay, 2}},
        {"semicolons, points",              "1.5;2.5\n3;4\n",                  true, {U8, false, Semicolon, Point, 0, OneWay, 2}},
        {"integers between semicolons",     "1;2\n3;4\n",                      true, {U8, false, Semicolon, Point, 0, OneWay, 2}},
        {"semicolons, decimal commas",      "Frequenz;Amplitude\n1,5;2,25\n3;4,5\n", true, {U8, false, Semicolon, DecimalComma, 1, OneWay, 2}},
        {"exponents, signs, bare marks",    "-1,5e-3;+2E+4\n,5;-7,e2\n",       true, {U8, false, Semicolon, DecimalComma, 0, OneWay, 2}},
        // The lines around the numbers.
        {"trailing commas",                 "1.5,2.5,\n3,4 ,\n",               true, {U8, false, Comma, Point, 0, OneWay, 2}},
        {"trailing semicolons",             "1,5;2,5;\n3;4;\t\n",              true, {U8, false, Semicolon, DecimalComma, 0, OneWay, 2}},
        {"trailing tabs",                   "1,5\t2,5\t\n",                    true, {U8, false, Blank, DecimalComma, 0, OneWay, 2}},
        {"CR-LF",                           "h;a\r\n1,5;2,5\r\n3,5;4,5\r\n",   true, {U8, false, Semicolon, DecimalComma, 1, OneWay, 2}},
        {"blank lines",                     "h\n\n1.5,2\n\n \t\r\n3,4\n\n",    true, {U8, false, Comma, Point, 2, OneWay, 2}},
        // What is read as it is.
        {"blanks, then commas",             "1.5 2.5\n1.5,2.5\n",              true, {U8, false, Blank, Point, 0, Mixed}},
        {"points, then decimal commas",     "1.5;2.5\n1,5;2,5\n",              true, {U8, false, Blank, Point, 0, Mixed}},
        {"a footer",                        "1,5;2\n3;4\nEnd of data\n",       true, {U8, false, Semicolon, DecimalComma, 0, OneWay, 2}},
        {"a remark among the data",         "1,5;2\nmax: 3;4\n3;4\n",           true, {U8, false, Semicolon, DecimalComma, 0, OneWay, 2}},
        {"a lone column",                   "1.5\n2.5\n",                      true, {U8, false, Blank, Point, 0, None}},
        {"three columns, then two and a remark", "1.5 2.5 3.5\n4\t5 # peak\n", true, {U8, false, Blank, Point, 0, Mixed}},
        {"three columns, then four",        "1,2,3\n4,5,6,7\n",                true, {U8, false, Blank, Point, 0, Mixed}},
        {"an empty field is no data line",  "5,2,3\n4,,6\n6,2,3\n",           true, {U8, false, Comma, Point, 0, OneWay, 3}},
        {"a number and a word",             "1,5;Hz\n",                        true, {U8, false, Blank, Point, 0, None}},
        {"exponents without digits",        "1e;2E-\n3e+;4\n",                 true, {U8, false, Semicolon, Point, 0, OneWay, 2}},
        {"only text",                       "a,b\nc;d\n",                      true, {U8, false, Blank, Point, 0, None}},
        {"empty",                           "",                                true, {U8, false, Blank, Point, 0, None}},
        // How much is looked at.
        {"a file shorter than its sample",  "1,5;2,5",                         true, {U8, false, Semicolon, DecimalComma, 0, OneWay, 2}},
        {"a sample cut in its only line",   "1,5;2,5",                         false, {U8, false, Blank, Point, 0, None}},
        {"a cut last line is left out",     "1,5;2,5\n3,5 4",                  false, {U8, false, Semicolon, DecimalComma, 0, OneWay, 2}},
        {"the same line whole",             "1,5;2,5\n3,5 4",                  true, {U8, false, Blank, Point, 0, Mixed}},
        {"50 data lines, then another way", repeated("1,5;2\n", 50) + "1.5 2\n", true, {U8, false, Semicolon, DecimalComma, 0, OneWay, 2}},
        {"49 data lines, then another way", repeated("1,5;2\n\n", 49) + "1.5 2\n", true, {U8, false, Blank, Point, 0, Mixed}},
        {"data beyond the sample",          std::string(kExportSampleUnits, '#') + "\n1,5;2\n", true, {U8, false, Blank, Point, 0, None}},
        // Encodings.
        {"a UTF-8 byte-order mark",         "\xEF\xBB\xBF" "1,5;2,5\n",        true, {U8, true, Semicolon, DecimalComma, 0, OneWay, 2}},
        {"non-ASCII UTF-8 in the header",   "Fr\xC3\xA9quence;\xE2\x82\xAC\n1,5;2\n", true, {U8, false, Semicolon, DecimalComma, 1, OneWay, 2}},
        {"UTF-16LE with a mark",            utf16("Fréquence (Hz);Amplitude €\n1,5;2,25\n3;4,5\n", ByteOrder::Little, true), true, {LE, true, Semicolon, DecimalComma, 1, OneWay, 2}},
        {"UTF-16LE without one",            utf16("Fréquence (Hz);Amplitude €\n1,5;2,25\n3;4,5\n", ByteOrder::Little), true, {LE, false, Semicolon, DecimalComma, 1, OneWay, 2}},
        {"UTF-16BE with a mark",            utf16("Fréquence (Hz);Amplitude €\n1,5;2,25\n3;4,5\n", ByteOrder::Big, true), true, {BE, true, Semicolon, DecimalComma, 1, OneWay, 2}},
        {"UTF-16BE without one",            utf16("Fréquence (Hz);Amplitude €\n1,5;2,25\n3;4,5\n", ByteOrder::Big), true, {BE, false, Semicolon, DecimalComma, 1, OneWay, 2}},
        {"UTF-16, a surrogate pair",        utf16("\xF0\x9D\x91\x93 (Hz)\t\xF0\x9F\x98\x80\r\n1.5\t2\r\n", ByteOrder::Little), true, {LE, false, Blank, Point, 1, OneWay, 2}},
        {"UTF-16BE, U+4E00 and U+DE00 zero the other byte", utf16("\xE4\xB8\x80 \xF0\x9F\x98\x80 (Hz)\n1,5 2\n3,5 4\n", ByteOrder::Big), true, {BE, false, Blank, DecimalComma, 1, OneWay, 2}},
        {"zeros in both places of a pair",  utf16Units({'1', 0x0100, '2', 0x0100}, ByteOrder::Little), true, {U8, false, Blank, Point, 0, None}},
        {"UTF-16, blanks and points",       utf16("1.5 2.5\n", ByteOrder::Big), true, {BE, false, Blank, Point, 0, OneWay, 2}},
        {"UTF-16, wide digits are none",    utf16("\xEF\xBC\x91 \xEF\xBC\x92\n", ByteOrder::Little), true, {LE, false, Blank, Point, 0, None}},
        {"UTF-16 cut in a unit",            utf16("1;2\n3;4\n", ByteOrder::Little).substr(0, 15), true, {LE, false, Semicolon, Point, 0, OneWay, 2}},
        {"one unit is too few to tell",     std::string("1\0", 2),            true, {U8, false, Blank, Point, 0, None}},
        {"zeros in both places",            std::string(8, '\0'),              true, {U8, false, Blank, Point, 0, None}},
    };
    // Cases run independently, and the name streamed after the check labels a failing row; the
    // sample cases require recognition to settle after 50 data lines, since 50 alike lines stay
    // OneWay whatever follows, while 49 lines followed by a different one give Mixed.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(recogniseExport(c.bytes, c.wholeFile)), describe(c.expected)) << c.name;
    }
}

// The columns of the data lines, as analysers and pandas' to_csv write
// them: the index counts the data lines from 0 or 1, and is never one of
// two columns; the first magnitude column after the frequency is read.
TEST(ExportFormat, FindsTheColumnsOfTheDataLines) {
    // Header row with an empty first field, an index counting 0, 1, 2, and exponents in the last
    // row; the expected magnitude column 2 counts from 0, so it is the column right after the
    // frequency in column 1, while without the index it is 1.
    const std::string pandas = ",Frequency,Ch1,Ch2\n0,0.0,0.001,0.002\n1,0.05,0.0011,0.0021\n2,0.1,1.2e-3,2.2e-3\n";
    // Unlike the first table there is no wholeFile flag: every input here is a complete file.
    struct Case {
        const char* name;
        std::string bytes;
        ExportFormat expected;
    } cases[] = {
        {"pandas' to_csv, index and header", pandas,                          {U8, false, Comma, Point, 1, OneWay, 4, true, 2}},
        {"to_csv without the index",       "Frequency,Ch1,Ch2\n0.0,1,2\n0.05,3,4\n", {U8, false, Comma, Point, 1, OneWay, 3, false, 1}},
        {"an index from 1, semicolons, decimal commas", "Nr;f;A;B;C\n1;0,5;1;2;3\n2;1;1;2;3\n3;1,5;1;2;3\n", {U8, false, Semicolon, DecimalComma, 1, OneWay, 5, true, 2}},
        {"tabs, the index named by nothing", "\tFrequency\tCh1\tCh2\n0\t0.0\t1\t2\n1\t0.05\t3\t4\n", {U8, false, Blank, Point, 1, OneWay, 4, true, 2}},
        {"blanks, decimal commas, five",    "0 0,5 1,5 2,5 3,5\n1 1 1,5 2,5 3,5\n", {U8, false, Blank, DecimalComma, 0, OneWay, 5, true, 2}},
        {"an index beyond blank lines and remarks", "0,1,2\n\n1,1,2\nmax 3\n2,1,2\n", {U8, false, Comma, Point, 0, OneWay, 3, true, 2}},
        {"one data line counts nothing",    "0;5;6\n",                        {U8, false, Semicolon, Point, 0, OneWay, 3, false, 1}},
        {"UTF-16LE with a mark",            utf16(pandas, ByteOrder::Little, true), {LE, true, Comma, Point, 1, OneWay, 4, true, 2}},
        {"UTF-16BE",                        utf16(pandas, ByteOrder::Big),    {BE, false, Comma, Point, 1, OneWay, 4, true, 2}},
        // A first column of integers that is a frequency.
        {"two columns of counting integers", "0,1\n1,2\n2,3\n",             {U8, false, Comma, Point, 0, OneWay, 2, false, 1}},
        {"integers up by two",              "0,1,2\n2,3,4\n4,5,6\n",          {U8, false, Comma, Point, 0, OneWay, 3, false, 1}},
        {"integers up by one from 2",       "2 1 2\n3 1 2\n4 1 2\n",          {U8, false, Blank, Point, 0, OneWay, 3, false, 1}},
        {"an index that stops counting",    "0,1,2\n1,1,2\n3,1,2\n",          {U8, false, Comma, Point, 0, OneWay, 3, false, 1}},
        {"counting with a point",           "0.0,1,2\n1.0,1,2\n",              {U8, false, Comma, Point, 0, OneWay, 3, false, 1}},
        {"counting with a sign",            "+0,1,2\n+1,1,2\n",                {U8, false, Comma, Point, 0, OneWay, 3, false, 1}},
        {"counting down",                   "1;5;6\n0;5;6\n",                  {U8, false, Semicolon, Point, 0, OneWay, 3, false, 1}},
        // Columns between white space, and what follows them.
        {"three columns and a remark",      "1.5 2.5 3.5 # peak\n4\t5\t6\n",     {U8, false, Blank, Point, 0, OneWay, 3, false, 1}},
        {"a remark that begins with digits", "1 2 3x\n4 5 6y\n",               {U8, false, Blank, Point, 0, OneWay, 2, false, 1}},
        {"a trailing separator",            "0,1,2,\n1,1,2 ,\n",               {U8, false, Comma, Point, 0, OneWay, 3, true, 2}},
    };
    // Passing true means an unterminated last line is read, as in "a trailing separator".
    for (const Case& c : cases) {
        EXPECT_EQ(describe(recogniseExport(c.bytes, true)), describe(c.expected)) << c.name;
    }
}

// With the separator and decimal mark that the user states, the data lines
// and columns are those of that layout, even where another fits the file
// first; a stated comma is never a decimal mark as well.
TEST(ExportFormat, AStatedLayoutFindsItsOwnColumns) {
    // The stated separator and decimal mark are passed as the third and fourth arguments; the
    // encoding is still found from the bytes, as the UTF-16 case shows.
    struct Case {
        const char* name;
        std::string bytes;
        ColumnSeparator separator;
        DecimalMark mark;
        ExportFormat expected;
    } cases[] = {
        {"commas as recognised",            ",f,a,b\n0,1,2,3\n1,1,2,3\n", Comma, Point, {U8, false, Comma, Point, 1, OneWay, 4, true, 2}},
        {"integers read between commas, not blanks", "1 2,3\n4 5,6\n",  Comma, Point, {U8, false, Comma, Point, 0, None}},
        {"semicolons where commas fit first", "1,5;2;3\n2;2;3\n",        Semicolon, DecimalComma, {U8, false, Semicolon, DecimalComma, 0, OneWay, 3}},
        {"a comma as both",                 "1,5\n2,6\n",                Comma, DecimalComma, {U8, false, Comma, Point, 0, OneWay, 2}},
        {"no data line in that layout",     "1;2\n3;4\n",                Comma, Point, {U8, false, Comma, Point, 0, None}},
        {"UTF-16 still told by its units",  utf16("1;2;3\n", ByteOrder::Little), Semicolon, Point, {LE, false, Semicolon, Point, 0, OneWay, 3}},
    };
    // In "a comma as both", a stated comma separator with a decimal comma comes back as a comma
    // separator with a point.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(recogniseExport(c.bytes, true, c.separator, c.mark)), describe(c.expected)) << c.name;
    }
}

// Recognition takes a number as the reader's scanner does, the decimal mark
// apart: a token stands as one column exactly where the scanner reads all of
// it, with a full stop between blanks and with a decimal comma between
// semicolons.
TEST(ExportFormat, ANumberIsWhatTheReaderScans) {
    // The test never writes which tokens are numbers: each verdict comes from the scanner itself,
    // and recognition must agree, so a change to either side shows up here.
    const std::string tokens[] = {
        "1", "-7", "+3", "007", ".5", "5.", "-.5", "+5.e2", "1e5", "2E-3", "1e+07",
        "1e", "1E", "1e-", "1e+", "5.e", ".5E-",  // exponent letters without digits, taken and ignored
        std::string(30, '9') + "." + std::string(30, '1'),
        ".", "-", "+", "-.", "+.e1", "e5", "--1", "+-1", "1e+-5", "1ee5", "1e5e", "1e5.5", "1.2.3", "1..2",
        "1d5", "0x1A", "inf", "nan", "1f", "\x1A",
    };
    // Each token is checked twice, with a full stop between blanks and with the points turned to
    // commas between semicolons.
    for (const std::string& token : tokens) {
        testing::MemorySource source{token};
        ScannedNumber scanned;
        // The scanner starts at the source's current position and advances it past what it takes.
        scanNumberHere(source, scanned);
        // A token counts only if the scan succeeds and consumes every byte: for "1" the position
        // ends at 1, equal to the size, so the token is whole.
        const bool readWhole = scanned.reason == ScanReason::Ok && source.position == token.size();

        // Two lines, one split by a space and one by a tab, so both must read as blank-separated
        // pairs; the second values 7 and 8 are plain integers and cannot decide the outcome.
        const ExportFormat points = recogniseExport(token + " 7\n" + token + "\t8\n", true);
        EXPECT_EQ(points.dataLines == OneWay && points.separator == Blank, readWhole) << token << ", full stop";

        // Every full stop becomes a comma, so "+5.e2" becomes "+5,e2", while tokens without a
        // point stay as they are.
        std::string withComma = token;
        for (char& c : withComma) c = c == '.' ? ',' : c;
        // One line is enough for OneWay, as one data line also gives a format in the column cases.
        const ExportFormat commas = recogniseExport(withComma + ";7\n", true);
        EXPECT_EQ(commas.dataLines == OneWay && commas.separator == Semicolon, readWhole) << token << ", decimal comma";
    }
    // The exponent letter without digits, which the reader takes and
    // ignores, leaves the number whole: "1e 5" is a pair to both.
    EXPECT_EQ(describe(recogniseExport("1e 5\n2e- 6\n", true)), describe({U8, false, Blank, Point, 0, OneWay, 2}));
}

// Neither the byte-order mark nor a first data line of 3 makes a UTF-8 blank, point file need
// changing, whether the columns are left at the default or given as 2.
TEST(ExportFormat, OnlyPlainUtf8OfTwoColumnsChangesNoBytes) {
    EXPECT_FALSE(changesBytes({U8, true, Blank, Point, 3, OneWay}));
    EXPECT_FALSE(changesBytes({U8, true, Blank, Point, 3, OneWay, 2}));
    // The same record with a third column does need changing, so the column count alone decides it
    // here.
    EXPECT_TRUE(changesBytes({U8, true, Blank, Point, 3, OneWay, 3}));
    // UTF-16 needs changing even when no data lines were found.
    EXPECT_TRUE(changesBytes({LE, false, Blank, Point, 0, None}));
    // A decimal comma or a semicolon separator in UTF-8 also changes the bytes.
    EXPECT_TRUE(changesBytes({U8, false, Blank, DecimalComma, 0, OneWay}));
    EXPECT_TRUE(changesBytes({U8, false, Semicolon, Point, 0, OneWay}));
}

// What a front end reading as the program reads must tell: more than two
// columns, from the line where the data begins, counting from 1.
TEST(ExportFormat, MoreThanTwoColumnsAreToldWithTheirFirstLine) {
    const ColumnsBeyondPair many = columnsBeyondPair(recogniseExport("f a b c\n0.5 1 2 3\n1.0 1 2 3\n", true));
    EXPECT_EQ(many.columns, 4);
    EXPECT_EQ(many.dataLine, 2);
    // The pandas index counts as a column, so three are reported.
    const ColumnsBeyondPair pandas = columnsBeyondPair(recogniseExport(",f,a\n0,0.5,1\n1,1.0,2\n", true));
    EXPECT_EQ(pandas.columns, 3);
    EXPECT_EQ(pandas.dataLine, 2);
    for (const char* bytes : {"f a\n0.5 1\n", "1.5 2.5 3.5\n4 5\n", "text\n"}) {
        const ColumnsBeyondPair none = columnsBeyondPair(recogniseExport(bytes, true));
        EXPECT_EQ(none.columns, 0) << bytes;
        EXPECT_EQ(none.dataLine, 0) << bytes;
    }
}

}  // namespace
}  // namespace corvalen
