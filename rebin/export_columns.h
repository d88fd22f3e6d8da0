// The columns of an export by name: the names its header gives them, and a user's pick of the magnitude column to read, by name or by position.
//
// A file of several magnitude columns (the channels of an analyser, or a
// data frame's columns) is read one magnitude column at a time: the first
// unless the user picks another. The Python package's column=, the command
// line's --column and the page's chooser all pick through here, so that a
// name or a position means the same column in each, and each is refused for
// the same named reason.
//
// Why it is shaped so:
// - The names are the fields of the line just above the first data line,
//   split by the separator that recognition found (export_format.h), each
//   trimmed of blanks and of the double quotes around it (a doubled quote
//   within is one quote). Between white-space columns a header that holds a
//   tab is split at each tab, so that a name may hold spaces, and one
//   without tabs at each run of blanks. They are names only where there is
//   one for each column, a trailing separator aside, as pandas' to_csv
//   writes them: its index column's name is empty, and a header that leaves
//   out the index column's name altogether (pandas with a blank separator)
//   gives it the empty name too.
// - Names are given in UTF-8, decoded from UTF-16 as the plain reading
//   decodes it, into storage that the caller owns: nothing is allocated.
// - Positions count all the columns from 0, the index column too, as
//   pandas' usecols counts them.
// - A name matches exactly, or, where none does, with ASCII letters of
//   either case; two columns that match alike are refused rather than one
//   guessed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rebin/export_format.h"

namespace corvalen {

// The most bytes that the names of one header take in UTF-8: three for
// each code unit of the sample.
constexpr std::size_t kColumnNamesBytes = 3 * kExportSampleUnits;

// The names of the columns of a file whose first bytes are `sample` (those
// that recognition was given) and whose format is `format`: each written
// into `text` (room for `textCapacity` bytes; kColumnNamesBytes is always
// enough), with a view of each into `names` (room for `maxNames`). Returns
// the count of names, format.columns; or 0 where the header gives none (no
// line above the data, a count of fields that differs), or where the room
// is too small for them.
std::size_t columnNames(std::string_view sample, const ExportFormat& format, std::string_view* names,
                        std::size_t maxNames, char* text, std::size_t textCapacity);

enum class ColumnPickReason : std::uint8_t {
    Picked = 0,           // a magnitude column
    NoColumns = 1,        // the data lines are not written one way: there are no columns to pick from
    NoHeaderNames = 2,    // picked by name, but the header gives no names
    NoSuchName = 3,       // no column has the name
    NameTwice = 4,        // more than one column has the name
    OutOfRange = 5,       // a position beyond the last column
    FrequencyColumn = 6,  // the frequency column, which is read anyway
    IndexColumn = 7,      // the index column, which only counts the lines
};

struct ColumnPick {
    ColumnPickReason reason = ColumnPickReason::NoColumns;
    // The column, counting all from 0: with Picked the magnitude column to
    // read, which is what ExportFormat::magnitudeColumn takes; with
    // FrequencyColumn and IndexColumn the column named.
    std::int32_t column = 0;
};

// The column at `position`, counting all the columns from 0.
ColumnPick pickColumnAt(const ExportFormat& format, std::int64_t position);

// The column whose header name is `name` (UTF-8).
ColumnPick pickColumnNamed(std::string_view sample, const ExportFormat& format, std::string_view name);

// A pick given as text, as on a command line: a name that the header gives,
// or else, written in decimal digits alone, a position.
ColumnPick pickColumn(std::string_view sample, const ExportFormat& format, std::string_view nameOrPosition);

// Why a pick was refused, in a sentence without its full stop, which front
// ends may begin with a capital; empty for Picked.
std::string_view pickWords(ColumnPickReason reason);

}  // namespace corvalen
