// Recognises how an export is written (its encoding, the separator between its columns, its decimal mark) from its first bytes.
//
// Spreadsheets and analysers save spectra that the reader cannot take as they
// are: commas or semicolons between the columns, decimal commas, UTF-16 text.
// The page and the Python package hand the reader the same numbers written
// plainly (plain_text_reader.h); this says how the file is written, as a
// plain record, so that each front end can also tell its user what changes.
//
// Why it is shaped so:
// - An export is told by its data lines, never by its header: a header
//   "Frequency (Hz), Magnitude" above space-separated numbers is a plain
//   file. The data lines are the lines from the first one that holds a pair
//   of numbers in one of the layouts below, and after it every line that
//   holds one; those of the sample must all be written one way, or the file
//   is read as it is. A line of text among or after them (a remark, a
//   footer) is no data line: the reader stops there and says so, as it does
//   in a plain file.
// - Recognition works on the sample's code units, one byte of UTF-8 or two
//   of UTF-16, without decoding them: every character that a layout names is
//   ASCII, and any other is just not one of them. So it needs no memory.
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
    NotFound = 0,  // no line of the sample holds a pair of numbers
    OneWay = 1,    // the sample's data lines are all written one way
    Mixed = 2,     // they are written in different ways: the file is read as it is
};

struct ExportFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;  // the file begins with one (UTF-8's or UTF-16's)
    ColumnSeparator separator = ColumnSeparator::WhiteSpace;
    DecimalMark decimalMark = DecimalMark::Point;
    // The lines above the first data line, counting from 0, so a count of
    // header lines; the separator and decimal mark change only from there
    // on. 0 when no data line was found.
    std::int64_t firstDataLine = 0;
    DataLines dataLines = DataLines::NotFound;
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

// Whether reading the file plainly changes any byte: false for UTF-8 whose
// columns are separated by white space and whose decimal mark is a point.
constexpr bool changesBytes(const ExportFormat& format) {
    return format.encoding != TextEncoding::Utf8 || format.separator != ColumnSeparator::WhiteSpace ||
           format.decimalMark != DecimalMark::Point;
}

}  // namespace corvalen
