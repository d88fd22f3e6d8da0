// The check of a request, and the reading of answers given as text.
#include "rebin/request.h"

#include <cmath>
#include <limits>

#include "numtext/number_scan.h"

namespace corvalen {

// Checks run in a fixed order (header lines, then resolution, then the reading), and the first
// problem found is returned, so a request with several problems reports only its first.
RequestProblem checkRequest(const Request& request) {
    // kHeaderLinesAboveData (-1) is the one negative value let through; -2 gives
    // HeaderLinesNegative.
    if (request.headerLines < 0 && request.headerLines != kHeaderLinesAboveData) {
        return RequestProblem::HeaderLinesNegative;
    }
    // The count is held in 64 bits but must fit in 32: 2147483647 passes, 2147483648 gives
    // HeaderLinesTooMany.
    if (request.headerLines > std::numeric_limits<std::int32_t>::max()) return RequestProblem::HeaderLinesTooMany;
    if (!std::isfinite(request.resolution)) return RequestProblem::ResolutionNotFinite;
    // NaN and infinities are already out, so this negated test catches 0, -0.0 and every negative
    // value.
    if (!(request.resolution > 0.0)) return RequestProblem::ResolutionNotAboveZero;
    const Reading& reading = request.reading;
    // Only a stated reading is checked here, because a recognised one has no separator or mark
    // given by the user to clash.
    if (reading.as == ReadAs::Stated && reading.separator == ColumnSeparator::Comma &&
        reading.decimalMark == DecimalMark::Comma) {
        return RequestProblem::SeparatorIsDecimalMark;
    }
    if (reading.as == ReadAs::Program && !reading.column.empty()) return RequestProblem::ColumnWithoutExport;
    return RequestProblem::None;
}

// Maps each problem to the answer it concerns; None and the two reading problems fall through to
// Reading.
RequestField fieldOf(RequestProblem problem) {
    switch (problem) {
        case RequestProblem::HeaderLinesNotWhole:
        case RequestProblem::HeaderLinesNegative:
        case RequestProblem::HeaderLinesTooMany: return RequestField::HeaderLines;
        case RequestProblem::ResolutionNotNumber:
        case RequestProblem::ResolutionNotFinite:
        case RequestProblem::ResolutionNotAboveZero: return RequestField::Resolution;
        case RequestProblem::None:
        case RequestProblem::SeparatorIsDecimalMark:
        case RequestProblem::ColumnWithoutExport: break;
    }
    return RequestField::Reading;
}

std::string_view problemWords(RequestProblem problem) {
    switch (problem) {
        case RequestProblem::None: return "";
        case RequestProblem::HeaderLinesNotWhole: return "the header lines to skip must be a whole number, such as 0 or 3";
        case RequestProblem::HeaderLinesNegative: return "the header lines to skip must be 0 or more";
        case RequestProblem::HeaderLinesTooMany:
            return "the header lines to skip must be at most 2147483647, the most that 32 bits hold";
        case RequestProblem::ResolutionNotNumber:
            return "the resolution must be a number of Hz, such as 10 or 0.5, with a full stop as the decimal point "
                   "and no unit";
        case RequestProblem::ResolutionNotFinite: return "the resolution must be a finite number of Hz";
        case RequestProblem::ResolutionNotAboveZero:
            return "the resolution must be above 0 Hz: no band has any width otherwise, so no band could be written";
        case RequestProblem::SeparatorIsDecimalMark:
            return "a comma cannot be both the column separator and the decimal mark";
        case RequestProblem::ColumnWithoutExport:
            return "a column can be picked only where the file is read as an export, with its separator stated or "
                   "recognised";
    }
    return "";
}

// The integer is scanned from the text, and anything left after the token gives
// HeaderLinesNotWhole. The 32-bit limit is left to checkRequest. `lines` is written only on
// success.
RequestProblem headerLinesFromText(std::string_view text, std::int64_t& lines) {
    AnswerText answer{text};
    const ScannedInteger scanned = scanInteger(answer);
    if (scanned.reason != ScanReason::Ok || !answer.atEnd()) return RequestProblem::HeaderLinesNotWhole;
    if (!scanned.fits) {
        // When the value overflows, a minus sign anywhere in the text decides the problem:
        // "-99999999999999999999" is negative, while "99999999999999999999" is too many.
        return text.find('-') != std::string_view::npos ? RequestProblem::HeaderLinesNegative
                                                        : RequestProblem::HeaderLinesTooMany;
    }
    if (scanned.value < 0) return RequestProblem::HeaderLinesNegative;
    lines = scanned.value;
    return RequestProblem::None;
}

// Scanned like an answer typed at the console. A unit or a decimal comma leaves text after the
// number, so "10 Hz" or "0,5" gives ResolutionNotNumber; `resolution` is written only on success.
RequestProblem resolutionFromText(std::string_view text, double& resolution) {
    AnswerText answer{text};
    ScannedNumber scanned;
    scanNumber(answer, scanned);
    if (scanned.reason != ScanReason::Ok || !answer.atEnd()) return RequestProblem::ResolutionNotNumber;
    const double value = toDouble(scanned);
    // A number that scans but whose double is not finite is refused apart from text that is no
    // number at all.
    if (!std::isfinite(value)) return RequestProblem::ResolutionNotFinite;
    if (!(value > 0.0)) return RequestProblem::ResolutionNotAboveZero;
    resolution = value;
    return RequestProblem::None;
}

}  // namespace corvalen
