// Tests the recognition of exports from their first bytes: each layout and encoding, headers, mixed and cut lines.
#include "rebin/export_format.h"

#include <gtest/gtest.h>

#include <string>

#include "support/utf16_text.h"

namespace corvalen {
namespace {

using testing::ByteOrder;
using testing::utf16;
using testing::utf16Units;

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
    const char* encodings[] = {"UTF-8", "UTF-16LE", "UTF-16BE"};
    const char* separators[] = {"blank", "comma", "semicolon"};
    const char* marks[] = {"point", "comma"};
    const char* lines[] = {"none", "one way", "mixed"};
    return std::string(encodings[static_cast<int>(f.encoding)]) + (f.byteOrderMark ? " marked" : "") + ", " +
           separators[static_cast<int>(f.separator)] + ", " + marks[static_cast<int>(f.decimalMark)] + ", line " +
           std::to_string(f.firstDataLine) + ", " + lines[static_cast<int>(f.dataLines)];
}

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

TEST(ExportFormat, IsRecognisedByItsDataLines) {
    struct Case {
        const char* name;
        std::string bytes;
        bool wholeFile;
        ExportFormat expected;
    } cases[] = {
        // Each layout.
        {"blanks, points",                  "Hz EU\n1.5 2.5\n3 4\n",           true, {U8, false, Blank, Point, 1, OneWay}},
        {"a header with commas above it",   "Frequency (Hz), Magnitude\n1.5 2.5\n3 4\n", true, {U8, false, Blank, Point, 1, OneWay}},
        {"three columns and a remark",      "1.5 2.5 3.5\n4\t5 # peak\n",      true, {U8, false, Blank, Point, 0, OneWay}},
        {"tabs, decimal commas",            "Frequenz\tAmplitude\n1,5\t2,25\n3\t4,5\n", true, {U8, false, Blank, DecimalComma, 1, OneWay}},
        {"integers, then decimal commas",   "1 2\n1,5 2\n",                    true, {U8, false, Blank, DecimalComma, 0, OneWay}},
        {"commas, points",                  "f,a\n1.5,2.5\n3,4\n",             true, {U8, false, Comma, Point, 1, OneWay}},
        {"commas and spaces",               "1.5, 2.5\n3 ,4\n",                true, {U8, false, Comma, Point, 0, OneWay}},
        {"a pair of integers 1,5",          "1,5\n2,5\n",                      true, {U8, false, Comma, Point, 0, OneWay}},
        {"semicolons, points",              "1.5;2.5\n3;4\n",                  true, {U8, false, Semicolon, Point, 0, OneWay}},
        {"integers between semicolons",     "1;2\n3;4\n",                      true, {U8, false, Semicolon, Point, 0, OneWay}},
        {"semicolons, decimal commas",      "Frequenz;Amplitude\n1,5;2,25\n3;4,5\n", true, {U8, false, Semicolon, DecimalComma, 1, OneWay}},
        {"exponents, signs, bare marks",    "-1,5e-3;+2E+4\n,5;-7,e2\n",       true, {U8, false, Semicolon, DecimalComma, 0, OneWay}},
        // The lines around the numbers.
        {"trailing commas",                 "1.5,2.5,\n3,4 ,\n",               true, {U8, false, Comma, Point, 0, OneWay}},
        {"trailing semicolons",             "1,5;2,5;\n3;4;\t\n",              true, {U8, false, Semicolon, DecimalComma, 0, OneWay}},
        {"trailing tabs",                   "1,5\t2,5\t\n",                    true, {U8, false, Blank, DecimalComma, 0, OneWay}},
        {"CR-LF",                           "h;a\r\n1,5;2,5\r\n3,5;4,5\r\n",   true, {U8, false, Semicolon, DecimalComma, 1, OneWay}},
        {"blank lines",                     "h\n\n1.5,2\n\n \t\r\n3,4\n\n",    true, {U8, false, Comma, Point, 2, OneWay}},
        // What is read as it is.
        {"blanks, then commas",             "1.5 2.5\n1.5,2.5\n",              true, {U8, false, Blank, Point, 0, Mixed}},
        {"points, then decimal commas",     "1.5;2.5\n1,5;2,5\n",              true, {U8, false, Blank, Point, 0, Mixed}},
        {"a footer",                        "1,5;2\n3;4\nEnd of data\n",       true, {U8, false, Semicolon, DecimalComma, 0, OneWay}},
        {"a remark among the data",         "1,5;2\nmax: 3;4\n3;4\n",           true, {U8, false, Semicolon, DecimalComma, 0, OneWay}},
        {"a lone column",                   "1.5\n2.5\n",                      true, {U8, false, Blank, Point, 0, None}},
        {"three numbers between commas",    "1,2,3\n4,5,6\n",                  true, {U8, false, Blank, Point, 0, None}},
        {"a number and a word",             "1,5;Hz\n",                        true, {U8, false, Blank, Point, 0, None}},
        {"an exponent without digits",      "1e;2\n",                          true, {U8, false, Blank, Point, 0, None}},
        {"only text",                       "a,b\nc;d\n",                      true, {U8, false, Blank, Point, 0, None}},
        {"empty",                           "",                                true, {U8, false, Blank, Point, 0, None}},
        // How much is looked at.
        {"a file shorter than its sample",  "1,5;2,5",                         true, {U8, false, Semicolon, DecimalComma, 0, OneWay}},
        {"a sample cut in its only line",   "1,5;2,5",                         false, {U8, false, Blank, Point, 0, None}},
        {"a cut last line is left out",     "1,5;2,5\n3,5 4",                  false, {U8, false, Semicolon, DecimalComma, 0, OneWay}},
        {"the same line whole",             "1,5;2,5\n3,5 4",                  true, {U8, false, Blank, Point, 0, Mixed}},
        {"50 data lines, then another way", repeated("1,5;2\n", 50) + "1.5 2\n", true, {U8, false, Semicolon, DecimalComma, 0, OneWay}},
        {"49 data lines, then another way", repeated("1,5;2\n\n", 49) + "1.5 2\n", true, {U8, false, Blank, Point, 0, Mixed}},
        {"data beyond the sample",          std::string(kExportSampleUnits, '#') + "\n1,5;2\n", true, {U8, false, Blank, Point, 0, None}},
        // Encodings.
        {"a UTF-8 byte-order mark",         "\xEF\xBB\xBF" "1,5;2,5\n",        true, {U8, true, Semicolon, DecimalComma, 0, OneWay}},
        {"non-ASCII UTF-8 in the header",   "Fr\xC3\xA9quence;\xE2\x82\xAC\n1,5;2\n", true, {U8, false, Semicolon, DecimalComma, 1, OneWay}},
        {"UTF-16LE with a mark",            utf16("Fréquence (Hz);Amplitude €\n1,5;2,25\n3;4,5\n", ByteOrder::Little, true), true, {LE, true, Semicolon, DecimalComma, 1, OneWay}},
        {"UTF-16LE without one",            utf16("Fréquence (Hz);Amplitude €\n1,5;2,25\n3;4,5\n", ByteOrder::Little), true, {LE, false, Semicolon, DecimalComma, 1, OneWay}},
        {"UTF-16BE with a mark",            utf16("Fréquence (Hz);Amplitude €\n1,5;2,25\n3;4,5\n", ByteOrder::Big, true), true, {BE, true, Semicolon, DecimalComma, 1, OneWay}},
        {"UTF-16BE without one",            utf16("Fréquence (Hz);Amplitude €\n1,5;2,25\n3;4,5\n", ByteOrder::Big), true, {BE, false, Semicolon, DecimalComma, 1, OneWay}},
        {"UTF-16, a surrogate pair",        utf16("\xF0\x9D\x91\x93 (Hz)\t\xF0\x9F\x98\x80\r\n1.5\t2\r\n", ByteOrder::Little), true, {LE, false, Blank, Point, 1, OneWay}},
        {"UTF-16BE, U+4E00 and U+DE00 zero the other byte", utf16("\xE4\xB8\x80 \xF0\x9F\x98\x80 (Hz)\n1,5 2\n3,5 4\n", ByteOrder::Big), true, {BE, false, Blank, DecimalComma, 1, OneWay}},
        {"zeros in both places of a pair",  utf16Units({'1', 0x0100, '2', 0x0100}, ByteOrder::Little), true, {U8, false, Blank, Point, 0, None}},
        {"UTF-16, blanks and points",       utf16("1.5 2.5\n", ByteOrder::Big), true, {BE, false, Blank, Point, 0, OneWay}},
        {"UTF-16, wide digits are none",    utf16("\xEF\xBC\x91 \xEF\xBC\x92\n", ByteOrder::Little), true, {LE, false, Blank, Point, 0, None}},
        {"UTF-16 cut in a unit",            utf16("1;2\n3;4\n", ByteOrder::Little).substr(0, 15), true, {LE, false, Semicolon, Point, 0, OneWay}},
        {"one unit is too few to tell",     std::string("1\0", 2),            true, {U8, false, Blank, Point, 0, None}},
        {"zeros in both places",            std::string(8, '\0'),              true, {U8, false, Blank, Point, 0, None}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(recogniseExport(c.bytes, c.wholeFile)), describe(c.expected)) << c.name;
    }
}

TEST(ExportFormat, OnlyPlainUtf8ChangesNoBytes) {
    EXPECT_FALSE(changesBytes({U8, true, Blank, Point, 3, OneWay}));
    EXPECT_TRUE(changesBytes({LE, false, Blank, Point, 0, None}));
    EXPECT_TRUE(changesBytes({U8, false, Blank, DecimalComma, 0, OneWay}));
    EXPECT_TRUE(changesBytes({U8, false, Semicolon, Point, 0, OneWay}));
}

}  // namespace
}  // namespace corvalen
