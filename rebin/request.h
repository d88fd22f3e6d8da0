// What one conversion is asked to do (how to read its input, the header lines, the amplitude format, the resolution), and the one check of a request that can give no result.
//
// Every front end fills a Request: the console from its dialogue, the page
// from its form, the package from its arguments. The package and the page
// refuse a request that can give no result, and they refuse the same ones
// with the same reason, because both ask checkRequest; the page's fields,
// which are text, are read by the console's own scanners first. The console
// refuses nothing: its dialogue passes every answer on as typed, and its
// manual says what follows from each.
#pragma once

#include <cstdint>
#include <string_view>

#include "rebin/export_format.h"
#include "rebin/run_report.h"
#include "rebin/spectrum_reader.h"

namespace corvalen {

// How the input is read: as the program reads it, or as an export whose
// separator and decimal mark are stated or recognised from its data lines.
struct Reading {
    ReadAs as = ReadAs::Program;
    ColumnSeparator separator = ColumnSeparator::WhiteSpace;  // with ReadAs::Stated
    DecimalMark decimalMark = DecimalMark::Point;             // with ReadAs::Stated
    // The magnitude column of an export of several, by its header name or
    // its position (digits alone: counting every column from 0, as pandas
    // counts them; export_columns.h); empty for the first magnitude column.
    // The text is the caller's, and must outlive the conversion.
    std::string_view column{};
};

// Header lines to skip that the request leaves to the file: those above the
// first data line of a recognised export, none otherwise.
constexpr std::int64_t kHeaderLinesAboveData = -1;

struct Request {
    Reading reading;
    std::int64_t headerLines = 0;  // or kHeaderLinesAboveData
    AmplitudeFormat amplitude = AmplitudeFormat::Rms;
    double resolution = 0.0;
};

// What in a request can give no result. Numbered for the page.
enum class RequestProblem : std::uint8_t {
    None = 0,
    HeaderLinesNotWhole = 1,     // text that is not a whole number
    HeaderLinesNegative = 2,
    HeaderLinesTooMany = 3,      // more than 32 bits hold
    ResolutionNotNumber = 4,     // text that is not a number: a unit after it, a decimal comma
    ResolutionNotFinite = 5,     // infinite, or not a number at all
    ResolutionNotAboveZero = 6,  // no band would have any width
    SeparatorIsDecimalMark = 7,  // a comma cannot be both
    ColumnWithoutExport = 8,     // a column is picked, but the file is read as the program reads it
};

// The answer that a problem is about, for a front end that shows it there.
enum class RequestField : std::uint8_t { HeaderLines = 0, Resolution = 1, Reading = 2 };

// The first problem of the request, or None.
RequestProblem checkRequest(const Request& request);

RequestField fieldOf(RequestProblem problem);

// Why the request gives no result, in a sentence without its full stop,
// which front ends may begin with a capital; empty for None.
std::string_view problemWords(RequestProblem problem);

// The page's answers, which are text, read as the console reads an answer
// and then checked: whole, with nothing but white space around the token.
RequestProblem headerLinesFromText(std::string_view text, std::int64_t& lines);
RequestProblem resolutionFromText(std::string_view text, double& resolution);

}  // namespace corvalen
