// Tests the column names that a header gives and the picks of a magnitude column by name, by position and as text.
#include "rebin/export_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/utf16_text.h"

namespace corvalen {
namespace {

using testing::ByteOrder;
using testing::utf16;
using testing::utf16Units;

// The names as one line, "|" between them; "none" where there are none.
std::string namesOf(const std::string& sample) {
    // The second argument is passed as every test in this file passes it; the recognised format
    // supplies the column count that sizes the views and the layout that the names are read by.
    const ExportFormat format = recogniseExport(sample, true);
    // A negative column count is clamped to zero, which leaves no room for views, so such a sample
    // can only come out as "none".
    std::vector<std::string_view> names(static_cast<std::size_t>(std::max(format.columns, 0)));
    // The name text is copied into this buffer, and the views point into it. kColumnNamesBytes is
    // the room allowed for all of the names together.
    std::vector<char> text(kColumnNamesBytes);
    const std::size_t count = columnNames(sample, format, names.data(), names.size(), text.data(), text.size());
    // A count of zero is how columnNames says it has no names, whatever the reason, so every such
    // sample reads "none".
    if (count == 0) return "none";
    // When names are given at all, there is exactly one for each recognised column, never a
    // partial set.
    EXPECT_EQ(count, static_cast<std::size_t>(format.columns));
    std::string line;
    // An empty name still takes its place, so a pandas index with no name makes the line begin
    // with "|", as in "|Frequency|Ch1|Ch2".
    for (std::size_t i = 0; i < count; ++i) line += (i == 0 ? "" : "|") + std::string(names[i]);
    return line;
}

// Each sample is a header line over at least two data lines. Names come only when the header's
// fields line up with the data's columns, allowing for an unnamed leading index and a trailing
// separator.
TEST(ExportColumns, TheHeaderNamesEachColumn) {
    const std::string data = "0,0.5,1,2\n1,1.0,1,2\n";
    struct Case {
        const char* name;
        std::string sample;
        std::string names;
    } cases[] = {
        {"pandas' to_csv",                   ",Frequency,Ch1,Ch2\n" + data,                 "|Frequency|Ch1|Ch2"},
        {"the index column named",           "index,Frequency,Ch1,Ch2\n" + data,            "index|Frequency|Ch1|Ch2"},
        {"the index column's name left out", "Frequency,Ch1,Ch2\n" + data,                  "|Frequency|Ch1|Ch2"},
        {"quoted, with separators and quotes", "\"\",\"Freq, Hz\",\"Ch \"\"A\"\"\" , B\n" + data, "|Freq, Hz|Ch \"A\"|B"},
        {"a trailing separator",             ",f,a,b,\n" + data,                            "|f|a|b"},
        {"blanks trimmed, CR-LF",            " f ; a\t; b \r\n1;2;3\r\n2;2;3\r\n",           "f|a|b"},
        {"tabs, names with spaces",          "Frequency (Hz)\tCh 1\tCh 2\n1\t2\t3\n2\t2\t3\n", "Frequency (Hz)|Ch 1|Ch 2"},
        {"tabs, the index named by nothing", "\tf\ta\tb\n0\t1\t2\t3\n1\t1\t2\t3\n",          "|f|a|b"},
        {"blanks, the index's name left out", " f a b\n0 1 2 3\n1 1 2 3\n",                 "|f|a|b"},
        {"blanks, quoted names",             "\"f (Hz)\"  \"a b\" c\n1 2 3\n2 2 3\n",        "f (Hz)|a b|c"},
        {"two columns",                      "Hz EU\n1.5 2\n",                              "Hz|EU"},
        {"UTF-8 beyond ASCII",               "Fr\xC3\xA9quence;\xE2\x82\xAC;B\n1;2;3\n2;2;3\n", "Fr\xC3\xA9quence|\xE2\x82\xAC|B"},
        {"UTF-16LE, a mark, a surrogate pair", utf16("Fr\xC3\xA9quence;Kanal \xF0\x9F\x98\x80;B\n1;2;3\n2;2;3\n", ByteOrder::Little, true),
         "Fr\xC3\xA9quence|Kanal \xF0\x9F\x98\x80|B"},
        {"UTF-16BE, a lone surrogate",       utf16Units({'a', 0xD800, ';', 'b', ';', 'c', '\n', '1', ';', '2', ';', '3', '\n'}, ByteOrder::Big),
         "a\xEF\xBF\xBD|b|c"},
        // No names.
        {"fewer fields than columns",        "f,a\n1.5,2,3\n2.5,2,3\n",                     "none"},
        {"one fewer, but no index",          "f,a\n1.5,2,3\n2.5,2,3\n",                     "none"},
        {"more fields than columns",         "f,a,b,c,d\n" + data,                          "none"},
        {"no line above the data",           data,                                          "none"},
        {"a blank line above the data",      ",f,a,b\n\n" + data,                           "none"},
        {"lines of different columns",       ",f,a,b\n0,1,2,3\n1,1,2\n",                    "none"},
    };
    // The sample is recognised afresh for each case, so the names always follow the layout that
    // recognition finds, not one stated here.
    for (const Case& c : cases) {
        EXPECT_EQ(namesOf(c.sample), c.names) << c.name;
    }
}

// Both the number of views and the text buffer's size must hold every name. When either falls
// short, the result is nothing at all.
TEST(ExportColumns, TooLittleRoomGivesNoNames) {
    const std::string sample = ",Frequency,Ch1\n0,1,2\n1,1,2\n";
    const ExportFormat format = recogniseExport(sample, true);
    std::string_view names[3];
    char text[64];
    // Three views and 64 bytes are enough room for all three names.
    EXPECT_EQ(columnNames(sample, format, names, 3, text, sizeof text), 3u);
    EXPECT_EQ(names[1], "Frequency");
    // Two views for three columns: no names are given, rather than the first two.
    EXPECT_EQ(columnNames(sample, format, names, 2, text, sizeof text), 0u);
    // The names need 0 + 9 + 3 = 12 bytes ("", "Frequency", "Ch1"), so 11 bytes is one too few.
    EXPECT_EQ(columnNames(sample, format, names, 3, text, 11), 0u);
    EXPECT_EQ(columnNames(sample, format, names, 3, text, 12), 3u);
}

// The words are indexed by the reason's integer value, so they must stay in the order of
// ColumnPickReason's values. The column follows the words so that a case checks both at once.
std::string describe(const ColumnPick& pick) {
    const char* reasons[] = {"picked",    "no columns",   "no header names",  "no such name",
                             "name twice", "out of range", "frequency column", "index column"};
    return std::string(reasons[static_cast<int>(pick.reason)]) + " " + std::to_string(pick.column);
}

// Columns are counted from the index at 0: Frequency is 1, Ch1 is 2, Ch2 is 3, ch2 is 4, CH3 is 5
// and Ch3 is 6. An exact name wins over a match in any case, so "ch2" picks 4, not 3. "ch3"
// matches only CH3 and Ch3, each in another case, so it is reported as a name found twice, at the
// first of them, 5.
TEST(ExportColumns, APickIsAMagnitudeColumnOrANamedReason) {
    const std::string pandas = ",Frequency,Ch1,Ch2,ch2,CH3,Ch3\n0,0.5,1,2,3,4,5\n1,1.0,1,2,3,4,5\n";
    const std::string plain = "f a b\n0.5 1 2\n1.0 1 2\n";
    // Here the names are digits, which tests whether text is tried first as a name: "1" names
    // column 2, and "3", which names no column, is taken as position 3.
    const std::string numbered = ",0,1,2\n0,0.5,1,2\n1,1.0,1,2\n";  // pandas' default column names
    struct Case {
        const char* name;
        std::string sample;
        // The lambdas capture nothing, so even the generic ones convert to this function pointer.
        // Each case supplies its own call as a plain pointer.
        ColumnPick (*pick)(std::string_view, const ExportFormat&);
        std::string expected;
    } cases[] = {
        // By name.
        {"a name",                    pandas, [](auto s, auto& f) { return pickColumnNamed(s, f, "Ch1"); }, "picked 2"},
        {"in any case",               pandas, [](auto s, auto& f) { return pickColumnNamed(s, f, "cH1"); }, "picked 2"},
        {"exactly, before any case",  pandas, [](auto s, auto& f) { return pickColumnNamed(s, f, "ch2"); }, "picked 4"},
        {"in any case, twice",        pandas, [](auto s, auto& f) { return pickColumnNamed(s, f, "ch3"); }, "name twice 5"},
        {"no such name",              pandas, [](auto s, auto& f) { return pickColumnNamed(s, f, "Ch"); }, "no such name 0"},
        {"a longer name",             pandas, [](auto s, auto& f) { return pickColumnNamed(s, f, "Ch11"); }, "no such name 0"},
        {"the frequency's name",      pandas, [](auto s, auto& f) { return pickColumnNamed(s, f, "frequency"); }, "frequency column 1"},
        {"the index's empty name",    pandas, [](auto s, auto& f) { return pickColumnNamed(s, f, ""); }, "index column 0"},
        {"no header",                 "1 2 3\n1 2 3\n", [](auto s, auto& f) { return pickColumnNamed(s, f, "a"); }, "no header names 0"},
        // By position, counting the index too.
        {"the first magnitude",       pandas, [](auto, auto& f) { return pickColumnAt(f, 2); }, "picked 2"},
        {"the last",                  pandas, [](auto, auto& f) { return pickColumnAt(f, 6); }, "picked 6"},
        {"beyond the last",           pandas, [](auto, auto& f) { return pickColumnAt(f, 7); }, "out of range 0"},
        {"before the first",          pandas, [](auto, auto& f) { return pickColumnAt(f, -1); }, "out of range 0"},
        {"the index",                 pandas, [](auto, auto& f) { return pickColumnAt(f, 0); }, "index column 0"},
        {"the frequency",             pandas, [](auto, auto& f) { return pickColumnAt(f, 1); }, "frequency column 1"},
        {"the frequency, no index",   plain,  [](auto, auto& f) { return pickColumnAt(f, 0); }, "frequency column 0"},
        {"a magnitude, no index",     plain,  [](auto, auto& f) { return pickColumnAt(f, 2); }, "picked 2"},
        {"the one magnitude of two",  "1 2\n3 4\n", [](auto, auto& f) { return pickColumnAt(f, 1); }, "picked 1"},
        // As text: a name first, then digits as a position.
        {"text naming a column",      pandas, [](auto s, auto& f) { return pickColumn(s, f, "ch2"); }, "picked 4"},
        {"digits naming a column",    numbered, [](auto s, auto& f) { return pickColumn(s, f, "1"); }, "picked 2"},
        {"digits naming none",        numbered, [](auto s, auto& f) { return pickColumn(s, f, "3"); }, "picked 3"},
        {"digits without a header",   "1 2 3\n1 2 3\n", [](auto s, auto& f) { return pickColumn(s, f, "2"); }, "picked 2"},
        {"many digits",               pandas, [](auto s, auto& f) { return pickColumn(s, f, "99999999999999999999999"); }, "out of range 0"},
        {"text naming none",          pandas, [](auto s, auto& f) { return pickColumn(s, f, "Ch9"); }, "no such name 0"},
        {"a signed position is text", pandas, [](auto s, auto& f) { return pickColumn(s, f, "+2"); }, "no such name 0"},
        {"text without a header",     "1 2 3\n1 2 3\n", [](auto s, auto& f) { return pickColumn(s, f, "a"); }, "no header names 0"},
        // Nothing to pick from.
        {"mixed lines",               "1 2 3\n1 2\n", [](auto, auto& f) { return pickColumnAt(f, 1); }, "no columns 0"},
        {"mixed lines, by name",      "a b c\n1 2 3\n1 2\n", [](auto s, auto& f) { return pickColumnNamed(s, f, "b"); }, "no columns 0"},
        {"no data lines",             "text\n", [](auto s, auto& f) { return pickColumn(s, f, "1"); }, "no columns 0"},
    };
    // Each case recognises its own sample and then picks from it, so "no columns" in the last
    // cases comes from recognition finding no consistent columns.
    for (const Case& c : cases) {
        const ExportFormat format = recogniseExport(c.sample, true);
        EXPECT_EQ(describe(c.pick(c.sample, format)), c.expected) << c.name;
    }
}

// Names are matched as the user writes them, in UTF-8, whatever the file's
// encoding; only ASCII letters match in either case.
TEST(ExportColumns, NamesArePickedInUtf16) {
    // The file is UTF-16LE with a mark, semicolon separators and decimal commas, so "1,5" is one
    // field, not two.
    const std::string sample = utf16(";Fr\xC3\xA9quence;Kanal \xC3\x84;Kanal \xC3\x96\n0;1,5;2;3\n1;2,5;2;3\n",
                                     ByteOrder::Little, true);
    const ExportFormat format = recogniseExport(sample, true);
    // There are four columns: the unnamed index, Fréquence and the two channels.
    ASSERT_EQ(format.columns, 4);
    // The name written in UTF-8 matches the column decoded from UTF-16.
    EXPECT_EQ(describe(pickColumnNamed(sample, format, "Kanal \xC3\x96")), "picked 3");
    // The lower-case k matches because ASCII letters match in either case.
    EXPECT_EQ(describe(pickColumnNamed(sample, format, "kanal \xC3\x84")), "picked 2");
    // "ä" against "Ä" finds nothing, because case is folded only for ASCII letters.
    EXPECT_EQ(describe(pickColumnNamed(sample, format, "kanal \xC3\xA4")), "no such name 0");
}

}  // namespace
}  // namespace corvalen
