// Recognises how an export is written (its encoding, the separator between its columns, its decimal mark, its columns) from its first bytes.
//
// Spreadsheets and analysers save spectra that the reader cannot take as they
// are: commas or semicolons between the columns, decimal commas, UTF-16 text,
// several magnitude columns beside the frequency, pandas' index before them.
// The page and the Python package hand the reader the frequency and one
// magnitude column written plainly (plain_text_reader.h); this says how the
// file is written, as a plain record, so that each front end can also tell
// its user what changes.
//
// Why it is shaped so:
// - An export is told by its data lines, never by its header: a header
//   "Frequency (Hz), Magnitude" above space-separated numbers is a plain
//   file. The data lines are the lines from the first one that holds two or
//   more numbers in one of the layouts below, and after it every line that
//   holds them; those of the sample must all be written one way, with as
//   many columns each, or the file is read as it is. A line of text among or
//   after them (a remark, a footer) is no data line: the reader stops there
//   and says so, as it does in a plain file.
// - Between white-space columns, the numbers of a line are followed by the
//   line's end or by a blank and text that is no number (a remark), which is
//   no column; separated columns allow only a trailing separator.
// - A number is what the reader takes (numtext/number_scan.h, whose scanner
//   recognition runs), with the layout's decimal mark for the full stop: a
//   line is a data line only where the reader reads its columns as numbers.
// - The first of three or more columns is an index, read by no one, where it
//   counts the sample's data lines, two at least: integers (digits alone) up
//   by one from 0, as pandas' to_csv writes them, or from 1. Two columns are
//   always a frequency and a magnitude, integers or not.
// - Recognition works on the sample's code units (export_text.h), so it
//   needs no memory.
// - The layouts are tried in a fixed order, plain first: a sample that fits
//   several (integers, "1, 5") reads as the same numbers in each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvalen {

enum class TextEncoding : std::uint8_t {
    Utf8 = 0,  // or ASCII, or any one-byte text
    Utf16LittleEndian = 1,
    Utf16BigEndian = 2,
};

enum class ColumnSeparator : std::uint8_t {
    WhiteSpace = 0,  // spaces and tabs, as the reader takes them
    Comma = 1,
    Semicolon = 2,
};

enum class DecimalMark : std::uint8_t {
    Point = 0,
    Comma = 1,
};

// What recognition found of the data lines.
enum class DataLines : std::uint8_t {
    NotFound = 0,  // no line of the sample holds two numbers in a layout
    OneWay = 1,    // the sample's data lines are all written one way, with as many columns each
    Mixed = 2,     // they are written in different ways: the file is read as it is
};

struct ExportFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;  // the file begins with one (UTF-8's or UTF-16's)
    ColumnSeparator separator = ColumnSeparator::WhiteSpace;
    DecimalMark decimalMark = DecimalMark::Point;
    // The lines above the first data line, counting from 0, so a count of
    // header lines; the separator, decimal mark and columns change only from
    // there on. 0 when no data line was found.
    std::int64_t firstDataLine = 0;
    DataLines dataLines = DataLines::NotFound;
    // The numeric columns of each data line, an index column included; 0
    // unless the data lines are written one way.
    std::int32_t columns = 0;
    // The first column counts the data lines (an index, which no one reads);
    // only ever with three columns or more.
    bool indexColumn = false;
    // The magnitude column that the plain reading hands on, counting all the
    // columns from 0 as pandas' usecols does: recognition gives the first
    // one, and a user's pick (export_columns.h) replaces it.
    std::int32_t magnitudeColumn = 1;
};

// How much of a file recognition looks at: its first 65,536 code units
// (128 KiB of UTF-16), and up to 50 non-blank data lines among them.
constexpr std::size_t kExportSampleUnits = std::size_t{1} << 16;
constexpr std::size_t kExportSampleBytes = 2 * kExportSampleUnits;
constexpr int kExportSampleLines = 50;

// The format of a file whose first bytes are `sample` (up to
// kExportSampleBytes are looked at); `wholeFile` when the sample is the
// whole file, so that its last line is whole. A sample cut inside a line
// leaves that line out.
ExportFormat recogniseExport(std::string_view sample, bool wholeFile);

// The same for a file whose separator and decimal mark the user states: its
// data lines, and so its columns, are those of that layout alone. A comma
// that is both is taken for the separator.
ExportFormat recogniseExport(std::string_view sample, bool wholeFile, ColumnSeparator separator,
                             DecimalMark decimalMark);

// The frequency column: the first, or the first after the index.
constexpr std::int32_t frequencyColumn(const ExportFormat& format) { return format.indexColumn ? 1 : 0; }

// Whether `column`, counting all from 0, is one of the magnitude columns:
// after the frequency column, and within the data lines' columns.
constexpr bool isMagnitudeColumn(const ExportFormat& format, std::int64_t column) {
    return column > frequencyColumn(format) && column < format.columns;
}

// Whether the plain reading hands on only some of the columns: those of
// the frequency and of the magnitude picked, where there are more.
constexpr bool selectsColumns(const ExportFormat& format) { return format.columns > 2; }

// Whether reading the file plainly changes any byte: false for UTF-8 whose
// columns, two of them, are separated by white space and whose decimal mark
// is a point.
constexpr bool changesBytes(const ExportFormat& format) {
    return format.encoding != TextEncoding::Utf8 || format.separator != ColumnSeparator::WhiteSpace ||
           format.decimalMark != DecimalMark::Point || selectsColumns(format);
}

// What a front end that reads a file as the program reads it (numbers two at
// a time, whatever the lines) must tell its user, from recognition: the data
// lines hold more than two columns, so their numbers would be paired across
// the columns. The fix is to read it as an export, or to pick a column.
struct ColumnsBeyondPair {
    std::int32_t columns = 0;   // 0: the data lines hold two columns, or none were recognised
    std::int64_t dataLine = 0;  // the first data line, counting from 1 as the reader's warnings do
};
constexpr ColumnsBeyondPair columnsBeyondPair(const ExportFormat& format) {
    if (!selectsColumns(format)) return {};
    return {format.columns, format.firstDataLine + 1};
}

}  // namespace corvalen
