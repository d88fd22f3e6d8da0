// Recognition of an export's encoding, layout and columns from its first bytes: the data lines matched against each layout.
#include "rebin/export_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "numtext/number_scan.h"
#include "rebin/export_text.h"

namespace corvalen {
namespace {

// How many leading bytes the zero-byte count of unmarked UTF-16 looks at.
constexpr std::size_t kEncodingProbeBytes = 4096;

struct Encoding {
    TextEncoding encoding = TextEncoding::Utf8;
    std::size_t markBytes = 0;
};

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// UTF-16 is told by its byte-order mark, or without one by the zero bytes
// that ASCII text has in every other place: a spectrum's digits and
// separators are ASCII, even where its header is not. A few zeros in the
// other place are characters such as U+4E00 or a surrogate's U+DE00, while
// one-byte text has no zero bytes at all.
Encoding encodingOf(std::string_view bytes) {
    if (startsWith(bytes, "\xFF\xFE")) return {TextEncoding::Utf16LittleEndian, 2};
    if (startsWith(bytes, "\xFE\xFF")) return {TextEncoding::Utf16BigEndian, 2};
    if (startsWith(bytes, "\xEF\xBB\xBF")) return {TextEncoding::Utf8, 3};
    const std::size_t pairs = std::min(bytes.size(), kEncodingProbeBytes) / 2;
    std::size_t zeroSecond = 0;
    std::size_t zeroFirst = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        const bool firstZero = bytes[2 * i] == '\0';
        const bool secondZero = bytes[2 * i + 1] == '\0';
        zeroSecond += !firstZero && secondZero;
        zeroFirst += firstZero && !secondZero;
    }
    if (pairs >= 2 && 2 * zeroSecond >= pairs && 8 * zeroFirst < zeroSecond) return {TextEncoding::Utf16LittleEndian, 0};
    if (pairs >= 2 && 2 * zeroFirst >= pairs && 8 * zeroSecond < zeroFirst) return {TextEncoding::Utf16BigEndian, 0};
    return {};
}

// The five layouts, in the order they are preferred where a sample fits
// several: the first changes nothing, and "1, 5" is a pair of integers
// rather than 1 with a decimal comma and 5.
struct Layout {
    ColumnSeparator separator;
    DecimalMark decimalMark;
};
constexpr Layout kLayouts[] = {
    {ColumnSeparator::WhiteSpace, DecimalMark::Point},
    {ColumnSeparator::Comma, DecimalMark::Point},
    {ColumnSeparator::WhiteSpace, DecimalMark::Comma},
    {ColumnSeparator::Semicolon, DecimalMark::Point},
    {ColumnSeparator::Semicolon, DecimalMark::Comma},
};
constexpr std::size_t kLayoutCount = std::size(kLayouts);
using LayoutSet = unsigned;  // bit i: kLayouts[i]
constexpr LayoutSet kAllLayouts = (LayoutSet{1} << kLayoutCount) - 1;

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

unsigned char characterOf(ColumnSeparator separator) { return separator == ColumnSeparator::Comma ? ',' : ';'; }
unsigned char characterOf(DecimalMark mark) { return mark == DecimalMark::Comma ? ',' : '.'; }

// One line's units as the number scanner's source, with the layout's
// decimal mark shown as the full stop and a full stop, where it is not the
// mark, as a character that no number holds: the one difference between
// the reader's numbers and a layout's.
class MarkedLine {
public:
    MarkedLine(const ExportUnits& units, std::size_t at, std::size_t end, unsigned char mark)
        : units_(units), at_(at), end_(end), mark_(mark) {}
    int peek() const {
        if (at_ == end_) return -1;
        const unsigned char c = units_[at_];
        return c == mark_ ? '.' : c == '.' ? ExportUnits::kOther : c;
    }
    void advance() { ++at_; }
    void countLineFeed() {}
    std::size_t at() const { return at_; }

private:
    const ExportUnits& units_;
    std::size_t at_;
    std::size_t end_;
    unsigned char mark_;
};

// Reads one line against one layout.
class LineCursor {
public:
    LineCursor(const ExportUnits& units, std::size_t begin, std::size_t end, unsigned char mark)
        : units_(units), at_(begin), end_(end), mark_(mark) {}

    bool atEnd() const { return at_ == end_; }
    bool atBlank() const { return at_ < end_ && isBlank(units_[at_]); }
    std::size_t at() const { return at_; }
    bool take(unsigned char c) {
        if (at_ == end_ || units_[at_] != c) return false;
        ++at_;
        return true;
    }
    void skipBlanks() {
        while (atBlank()) ++at_;
    }
    // A number as the reader's scanner takes it, where it begins here:
    // every character that fits belongs to it, so the longest is the only
    // one that can match.
    bool number() {
        MarkedLine line(units_, at_, end_, mark_);
        scanNumberHere(line, scanned_);
        at_ = line.at();
        return scanned_.reason == ScanReason::Ok;
    }

private:
    const ExportUnits& units_;
    std::size_t at_;
    std::size_t end_;
    unsigned char mark_;
    ScannedNumber scanned_;
};

// What a line holds in one layout: how many numbers (0 where it is no data
// line), and its first number's value where that is written as digits
// alone, as an index is.
struct LineColumns {
    std::int32_t columns = 0;
    bool integerFirst = false;
    std::uint64_t first = 0;
};

// Digits alone, up to 18 of them (an index beyond counts no sample's lines).
bool integerValue(const ExportUnits& units, std::size_t begin, std::size_t end, std::uint64_t& value) {
    if (end == begin || end - begin > 18) return false;
    value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (!isDigit(units[i])) return false;
        value = value * 10 + (units[i] - '0');
    }
    return true;
}

// Between white-space columns, numbers each followed by a blank or the
// line's end, then possibly a blank and text (a remark); between separated
// ones, numbers and separators in turn, an optional trailing separator and
// the line's end. Two numbers at least.
LineColumns columnsOf(const ExportUnits& units, std::size_t begin, std::size_t end, const Layout& layout) {
    LineCursor line(units, begin, end, characterOf(layout.decimalMark));
    LineColumns found;
    std::int32_t count = 0;
    const auto counted = [&](std::size_t numberBegin) {
        if (count == 0) found.integerFirst = integerValue(units, numberBegin, line.at(), found.first);
        ++count;
    };
    line.skipBlanks();
    if (layout.separator == ColumnSeparator::WhiteSpace) {
        while (!line.atEnd()) {
            const std::size_t numberBegin = line.at();
            if (!line.number() || !(line.atEnd() || line.atBlank())) break;  // text: a remark, if after two numbers
            counted(numberBegin);
            line.skipBlanks();
        }
    } else {
        const unsigned char separator = characterOf(layout.separator);
        for (;;) {
            const std::size_t numberBegin = line.at();
            if (!line.number()) return found;
            counted(numberBegin);
            line.skipBlanks();
            if (line.atEnd()) break;
            if (!line.take(separator)) return found;
            line.skipBlanks();
            if (line.atEnd()) break;  // a trailing separator
        }
    }
    if (count >= 2) found.columns = count;
    return found;
}

// What the data lines so far say of one layout: their columns, and whether
// their first numbers count them, which takes two lines at least.
struct LayoutState {
    std::int32_t columns = 0;
    int lines = 0;
    bool counting = false;
    std::uint64_t next = 0;  // the index that the next data line would hold

    // The first data line; false where it is none in this layout.
    bool start(const LineColumns& line) {
        columns = line.columns;
        lines = 1;
        counting = line.integerFirst && line.first <= 1;
        next = line.first + 1;
        return columns != 0;
    }
    // A later data line; false where this layout cannot read both alike.
    bool add(const LineColumns& line) {
        if (line.columns == 0 || line.columns != columns) return false;
        ++lines;
        counting = counting && line.integerFirst && line.first == next;
        ++next;
        return true;
    }
    bool indexed() const { return columns >= 3 && lines >= 2 && counting; }
};

ExportFormat recognise(std::string_view sample, bool wholeFile, LayoutSet tried) {
    const Encoding found = encodingOf(sample);
    ExportFormat format;
    format.encoding = found.encoding;
    format.byteOrderMark = found.markBytes != 0;

    const std::string_view text = sample.substr(found.markBytes);
    const ExportUnits all(text, found.encoding);
    const std::size_t count = std::min(all.size(), kExportSampleUnits);
    const std::size_t unitBytes = found.encoding == TextEncoding::Utf8 ? 1 : 2;
    const bool complete = wholeFile && count * unitBytes == text.size();
    const ExportUnits units(text.substr(0, count * unitBytes), found.encoding);

    LayoutSet common = 0;
    LayoutState states[kLayoutCount];
    int dataLines = 0;
    std::int64_t line = 0;
    for (std::size_t begin = 0; begin < count && dataLines < kExportSampleLines; ++line) {
        std::size_t end = begin;
        while (end < count && units[end] != '\n') ++end;
        if (end == count && !complete) break;  // the line goes on beyond the sample
        const std::size_t next = end + 1;
        if (end > begin && units[end - 1] == '\r') --end;
        LayoutSet fits = 0;
        LineColumns lines[kLayoutCount];
        for (std::size_t i = 0; i < kLayoutCount; ++i) {
            if ((tried & (LayoutSet{1} << i)) == 0) continue;
            lines[i] = columnsOf(units, begin, end, kLayouts[i]);
            if (lines[i].columns != 0) fits |= LayoutSet{1} << i;
        }
        // A line of text (a footer, a remark) is no data line: the reader
        // stops there and says so, as it does in a plain file.
        if (fits != 0) {
            if (format.dataLines == DataLines::NotFound) {
                format.dataLines = DataLines::OneWay;
                format.firstDataLine = line;
                for (std::size_t i = 0; i < kLayoutCount; ++i) {
                    if ((fits & (LayoutSet{1} << i)) != 0 && states[i].start(lines[i])) common |= LayoutSet{1} << i;
                }
            } else {
                for (std::size_t i = 0; i < kLayoutCount; ++i) {
                    if ((common & (LayoutSet{1} << i)) != 0 && !states[i].add(lines[i])) common &= ~(LayoutSet{1} << i);
                }
            }
            ++dataLines;
        }
        begin = next;
    }
    if (format.dataLines == DataLines::NotFound) return format;
    if (common == 0) {
        format.dataLines = DataLines::Mixed;
        return format;
    }
    for (std::size_t i = 0; i < kLayoutCount; ++i) {
        if ((common & (LayoutSet{1} << i)) != 0) {
            format.separator = kLayouts[i].separator;
            format.decimalMark = kLayouts[i].decimalMark;
            format.columns = states[i].columns;
            format.indexColumn = states[i].indexed();
            format.magnitudeColumn = frequencyColumn(format) + 1;
            break;
        }
    }
    return format;
}

}  // namespace

ExportFormat recogniseExport(std::string_view sample, bool wholeFile) {
    return recognise(sample, wholeFile, kAllLayouts);
}

ExportFormat recogniseExport(std::string_view sample, bool wholeFile, ColumnSeparator separator,
                             DecimalMark decimalMark) {
    // A comma separates: it cannot be the decimal mark as well.
    if (separator == ColumnSeparator::Comma) decimalMark = DecimalMark::Point;
    LayoutSet stated = 0;
    for (std::size_t i = 0; i < kLayoutCount; ++i) {
        if (kLayouts[i].separator == separator && kLayouts[i].decimalMark == decimalMark) stated |= LayoutSet{1} << i;
    }
    ExportFormat format = recognise(sample, wholeFile, stated);
    format.separator = separator;
    format.decimalMark = decimalMark;
    return format;
}

}  // namespace corvalen
