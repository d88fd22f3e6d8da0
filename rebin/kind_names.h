// The names of the core's kinds (how a run ended, its warnings, its point classes and verdicts, how an input is read and written), in one table per kind.
//
// The page and the Python package are handed the kinds as numbers, and need
// them by name: the page's status tells 'stoppedAtText', the package binds
// STOPPED_AT_TEXT. Both take the names from these tables (the engine hands
// the page each kind's name with its number; the bindings make their enums
// by walking the tables), so no list of names is kept in step by hand, and a
// kind added here reaches both. Names are in lower camel case, the form of
// the kinds' names in the code; the package spells them in upper snake case.
#pragma once

#include <span>
#include <string_view>

#include "rebin/export_columns.h"
#include "rebin/export_format.h"
#include "rebin/request.h"
#include "rebin/run_report.h"

namespace corvalen {

template <class Kind>
struct KindName {
    Kind kind;
    std::string_view name;
};

// Every kind of Kind, in its numbers' order.
template <class Kind>
std::span<const KindName<Kind>> kindNames();

#define CORVALEN_KIND_NAMES(Kind, ...)                                          \
    template <>                                                                 \
    inline std::span<const KindName<Kind>> kindNames<Kind>() {                  \
        static constexpr KindName<Kind> names[] = {__VA_ARGS__};                \
        return names;                                                           \
    }

CORVALEN_KIND_NAMES(RunEnd, {RunEnd::Done, "done"}, {RunEnd::NoMemory, "noMemory"},
                    {RunEnd::InputNotOpened, "inputNotOpened"}, {RunEnd::OutputIsInput, "outputIsInput"},
                    {RunEnd::OutputNotOpened, "outputNotOpened"}, {RunEnd::ReadFailed, "readFailed"},
                    {RunEnd::WriteFailed, "writeFailed"}, {RunEnd::ColumnNotPicked, "columnNotPicked"})
CORVALEN_KIND_NAMES(WarningKind, {WarningKind::StoppedAtText, "stoppedAtText"},
                    {WarningKind::TooManyPoints, "tooManyPoints"}, {WarningKind::FrequenciesFall, "frequenciesFall"})
CORVALEN_KIND_NAMES(PointClass, {PointClass::Reported, "reported"}, {PointClass::BelowFloor, "belowFloor"},
                    {PointClass::PastReportEnd, "pastReportEnd"}, {PointClass::BelowFirstBand, "belowFirstBand"},
                    {PointClass::BeyondGrid, "beyondGrid"}, {PointClass::AfterStop, "afterStop"})
CORVALEN_KIND_NAMES(Shortfall, {Shortfall::NoPointRead, "noPointRead"}, {Shortfall::NoBandReported, "noBandReported"},
                    {Shortfall::NoBandWidth, "noBandWidth"}, {Shortfall::GridEndsEarly, "gridEndsEarly"},
                    {Shortfall::EnergyAfterStop, "energyAfterStop"},
                    {Shortfall::EnergyBelowFirstBand, "energyBelowFirstBand"},
                    {Shortfall::EnergyPastReportEnd, "energyPastReportEnd"},
                    {Shortfall::NoEnergyAboveFloor, "noEnergyAboveFloor"},
                    {Shortfall::ColumnsPairedAcross, "columnsPairedAcross"},
                    {Shortfall::OtherColumnsUnread, "otherColumnsUnread"})
CORVALEN_KIND_NAMES(ReadAs, {ReadAs::Program, "program"}, {ReadAs::Stated, "stated"},
                    {ReadAs::Recognised, "recognised"})
CORVALEN_KIND_NAMES(TextEncoding, {TextEncoding::Utf8, "utf8"},
                    {TextEncoding::Utf16LittleEndian, "utf16LittleEndian"},
                    {TextEncoding::Utf16BigEndian, "utf16BigEndian"})
CORVALEN_KIND_NAMES(ColumnSeparator, {ColumnSeparator::WhiteSpace, "whiteSpace"}, {ColumnSeparator::Comma, "comma"},
                    {ColumnSeparator::Semicolon, "semicolon"})
CORVALEN_KIND_NAMES(DecimalMark, {DecimalMark::Point, "point"}, {DecimalMark::Comma, "comma"})
CORVALEN_KIND_NAMES(DataLines, {DataLines::NotFound, "notFound"}, {DataLines::OneWay, "oneWay"},
                    {DataLines::Mixed, "mixed"})
CORVALEN_KIND_NAMES(ColumnPickReason, {ColumnPickReason::Picked, "picked"}, {ColumnPickReason::NoColumns, "noColumns"},
                    {ColumnPickReason::NoHeaderNames, "noHeaderNames"}, {ColumnPickReason::NoSuchName, "noSuchName"},
                    {ColumnPickReason::NameTwice, "nameTwice"}, {ColumnPickReason::OutOfRange, "outOfRange"},
                    {ColumnPickReason::FrequencyColumn, "frequencyColumn"},
                    {ColumnPickReason::IndexColumn, "indexColumn"})
CORVALEN_KIND_NAMES(RequestProblem, {RequestProblem::None, "none"},
                    {RequestProblem::HeaderLinesNotWhole, "headerLinesNotWhole"},
                    {RequestProblem::HeaderLinesNegative, "headerLinesNegative"},
                    {RequestProblem::HeaderLinesTooMany, "headerLinesTooMany"},
                    {RequestProblem::ResolutionNotNumber, "resolutionNotNumber"},
                    {RequestProblem::ResolutionNotFinite, "resolutionNotFinite"},
                    {RequestProblem::ResolutionNotAboveZero, "resolutionNotAboveZero"},
                    {RequestProblem::SeparatorIsDecimalMark, "separatorIsDecimalMark"},
                    {RequestProblem::ColumnWithoutExport, "columnWithoutExport"})
CORVALEN_KIND_NAMES(RequestField, {RequestField::HeaderLines, "headerLines"}, {RequestField::Resolution, "resolution"},
                    {RequestField::Reading, "reading"})

#undef CORVALEN_KIND_NAMES

// The name of `kind`, or empty for a value that is no kind of it.
template <class Kind>
std::string_view nameOf(Kind kind) {
    for (const KindName<Kind>& named : kindNames<Kind>()) {
        if (named.kind == kind) return named.name;
    }
    return {};
}

}  // namespace corvalen
