// Tests the check of a request and the reading of answers given as text, which the page and the package share.
#include "rebin/request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "rebin/kind_names.h"
#include "rebin/output_name.h"

namespace corvalen {
namespace {

// Each text goes through both readers, so one row shows where they part. "12.5", ".5" and "2E-1"
// are resolutions but not whole counts. "2147483648" is one past the largest count accepted,
// 2147483647, yet it is an ordinary resolution. A second token, a unit or a decimal comma makes
// both readers refuse the text.
TEST(Request, AnswersGivenAsTextAreReadAsTheConsoleReadsThem) {
    struct Case {
        const char* text;
        // A negative text is HeaderLinesNegative however large it is, as "-99999999999" shows; it
        // is never reported as too many.
        RequestProblem lines;       // read as header lines
        std::int64_t linesValue;
        // A resolution that overflows a double, such as "1e999", is ResolutionNotFinite, while the
        // word "inf" is ResolutionNotNumber.
        RequestProblem resolution;  // read as a resolution
        double resolutionValue;
    } cases[] = {
        {"3",           RequestProblem::None,                3,  RequestProblem::None,                  3.0},
        {"  +12 \t\n",  RequestProblem::None,                12, RequestProblem::None,                  12.0},
        {"0",           RequestProblem::None,                0,  RequestProblem::ResolutionNotAboveZero, 0},
        {"-1",          RequestProblem::HeaderLinesNegative, 0,  RequestProblem::ResolutionNotAboveZero, 0},
        {"2147483647",  RequestProblem::None,       2147483647,  RequestProblem::None,          2147483647.0},
        {"2147483648",  RequestProblem::HeaderLinesTooMany,  0,  RequestProblem::None,          2147483648.0},
        {"-99999999999", RequestProblem::HeaderLinesNegative, 0, RequestProblem::ResolutionNotAboveZero, 0},
        {"12.5",        RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::None,                  12.5},
        {".5",          RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::None,                  0.5},
        {"1e",          RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::None,                  1.0},
        {"2E-1",        RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::None,                  0.2},
        {"10 Hz",       RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::ResolutionNotNumber,   0},
        {"0,5",         RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::ResolutionNotNumber,   0},
        {"inf",         RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::ResolutionNotNumber,   0},
        {"1e999",       RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::ResolutionNotFinite,   0},
        {"",            RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::ResolutionNotNumber,   0},
        {"3 4",         RequestProblem::HeaderLinesNotWhole, 0,  RequestProblem::ResolutionNotNumber,   0},
    };
    for (const Case& c : cases) {
        // -7 is a value no row expects, so a reader that reported None without writing its output
        // would fail the comparison below.
        std::int64_t lines = -7;
        EXPECT_EQ(headerLinesFromText(c.text, lines), c.lines) << c.text;
        // The output is compared only when no problem is reported; rows with a problem carry 0
        // here, and it is not checked.
        if (c.lines == RequestProblem::None) {
            EXPECT_EQ(lines, c.linesValue) << c.text;
        }
        double resolution = -7.0;
        EXPECT_EQ(resolutionFromText(c.text, resolution), c.resolution) << c.text;
        if (c.resolution == RequestProblem::None) {
            EXPECT_EQ(resolution, c.resolutionValue) << c.text;
        }
    }
}

// Each request goes through checkRequest, and the result is then tied to problemWords and fieldOf,
// so every problem the check gives here has words to show and a field to mark.
TEST(Request, TheCheckRefusesWhatCanGiveNoResult) {
    // The defaults give white-space columns, a decimal point and the program's reading, so each
    // row changes only the part it tests.
    const auto request = [](std::int64_t lines, double df, ReadAs as = ReadAs::Program,
                            ColumnSeparator separator = ColumnSeparator::WhiteSpace,
                            DecimalMark mark = DecimalMark::Point) {
        // The fourth Reading member is empty here; the "a column of a plain file" row puts "Ch2"
        // there with ReadAs::Program, and the check refuses that as ColumnWithoutExport.
        return Request{Reading{as, separator, mark, {}}, lines, AmplitudeFormat::Rms, df};
    };
    // NaN fails every comparison, so a check that only asked whether the resolution is at most
    // zero would let it through; the row expects ResolutionNotFinite.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Request request;
        RequestProblem problem;
        RequestField field;
    } cases[] = {
        {"fine",                       request(3, 10.0),                       RequestProblem::None, RequestField::Reading},
        {"lines left to the file",     request(kHeaderLinesAboveData, 0.05, ReadAs::Recognised), RequestProblem::None,
         RequestField::Reading},
        {"negative lines",             request(-2, 10.0), RequestProblem::HeaderLinesNegative, RequestField::HeaderLines},
        {"too many lines",             request(std::int64_t{1} << 31, 10.0), RequestProblem::HeaderLinesTooMany,
         RequestField::HeaderLines},
        {"zero resolution",            request(0, 0.0),   RequestProblem::ResolutionNotAboveZero, RequestField::Resolution},
        {"negative zero",              request(0, -0.0),  RequestProblem::ResolutionNotAboveZero, RequestField::Resolution},
        {"negative resolution",        request(0, -5.0),  RequestProblem::ResolutionNotAboveZero, RequestField::Resolution},
        {"infinite resolution",        request(0, HUGE_VAL), RequestProblem::ResolutionNotFinite, RequestField::Resolution},
        {"NaN resolution",             request(0, nan),   RequestProblem::ResolutionNotFinite, RequestField::Resolution},
        {"comma twice",                request(0, 1.0, ReadAs::Stated, ColumnSeparator::Comma, DecimalMark::Comma),
         RequestProblem::SeparatorIsDecimalMark, RequestField::Reading},
        {"semicolon and comma",        request(0, 1.0, ReadAs::Stated, ColumnSeparator::Semicolon, DecimalMark::Comma),
         RequestProblem::None, RequestField::Reading},
        {"a column of a plain file",   Request{Reading{ReadAs::Program, {}, {}, "Ch2"}, 0, AmplitudeFormat::Rms, 1.0},
         RequestProblem::ColumnWithoutExport, RequestField::Reading},
    };
    for (const Case& c : cases) {
        const RequestProblem problem = checkRequest(c.request);
        EXPECT_EQ(problem, c.problem) << c.name;
        // problemWords must be empty exactly when the problem is None, and this holds in both
        // directions for every row.
        EXPECT_EQ(problemWords(problem).empty(), problem == RequestProblem::None) << c.name;
        // fieldOf is asked only about a real problem; for None rows the field column is not
        // compared.
        if (problem != RequestProblem::None) {
            EXPECT_EQ(fieldOf(problem), c.field) << c.name;
        }
    }
}

// The resolution goes in as written ("1e1" stays "1e1"), followed by "hz", before the last
// extension, so "a.b.c" becomes "a.b_10hz.c". A name with no extension, or with only a leading dot
// as in ".hidden", gets ".txt". So does an export, whatever its extension.
TEST(OutputName, TheInputsNameWithTheResolutionInIt) {
    struct Case {
        const char* input;
        const char* resolution;
        bool export_;
        const char* expected;
    } cases[] = {
        {"machine_spectrum.txt", "10",   false, "machine_spectrum_10hz.txt"},
        {"run 3.dat",            "0.5",  false, "run 3_0.5hz.dat"},
        {"export.csv",           "2.5",  true,  "export_2.5hz.txt"},
        {"spectrum",             "1e1",  false, "spectrum_1e1hz.txt"},
        {".hidden",              "10",   false, ".hidden_10hz.txt"},
        {"a.b.c",                "10",   false, "a.b_10hz.c"},
    };
    for (const Case& c : cases) EXPECT_EQ(proposedOutputName(c.input, c.resolution, c.export_), c.expected) << c.input;
}

// Every kind has a name, and no two kinds of one table share one: the page
// and the package know the kinds by these names alone.
template <class Kind>
void expectNamedOnce() {
    // A second insert of an equal name returns false in .second, and that fails the row.
    std::set<std::string_view> seen;
    for (const KindName<Kind>& named : kindNames<Kind>()) {
        EXPECT_FALSE(named.name.empty());
        EXPECT_TRUE(seen.insert(named.name).second) << named.name;
        // nameOf on the listed kind must give the same name, so the table and the lookup cannot
        // drift apart.
        EXPECT_EQ(nameOf(named.kind), named.name);
    }
}

TEST(KindNames, EachKindHasOneNameOfItsOwn) {
    expectNamedOnce<RunEnd>();
    expectNamedOnce<WarningKind>();
    expectNamedOnce<PointClass>();
    expectNamedOnce<Shortfall>();
    expectNamedOnce<ReadAs>();
    expectNamedOnce<TextEncoding>();
    expectNamedOnce<ColumnSeparator>();
    expectNamedOnce<DecimalMark>();
    expectNamedOnce<DataLines>();
    expectNamedOnce<RequestProblem>();
    expectNamedOnce<RequestField>();
    // The PointClass table must list exactly kPointClasses entries.
    EXPECT_EQ(kindNames<PointClass>().size(), static_cast<std::size_t>(kPointClasses));
    // expectNamedOnce requires a non-empty name for every listed kind, so an empty name here means
    // WarningKind value 0 is not in its table.
    EXPECT_EQ(nameOf(static_cast<WarningKind>(0)), "");
}

}  // namespace
}  // namespace corvalen
