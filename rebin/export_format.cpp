// Recognition of an export's encoding and layout from its first bytes: the data lines matched against each layout.
#include "rebin/export_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The sample's code units after the mark, each narrowed to the ASCII
// character it is; any other unit becomes 0x80, which no layout names.
class Units {
public:
    Units(std::string_view bytes, TextEncoding encoding) : bytes_(bytes), encoding_(encoding) {}

    std::size_t size() const { return encoding_ == TextEncoding::Utf8 ? bytes_.size() : bytes_.size() / 2; }

    unsigned char operator[](std::size_t i) const {
        switch (encoding_) {
        case TextEncoding::Utf8:
            return static_cast<unsigned char>(bytes_[i]);
        case TextEncoding::Utf16LittleEndian:
            return narrowed(bytes_[2 * i + 1], bytes_[2 * i]);
        case TextEncoding::Utf16BigEndian:
            return narrowed(bytes_[2 * i], bytes_[2 * i + 1]);
        }
        return kOther;
    }

private:
    static constexpr unsigned char kOther = 0x80;
    static unsigned char narrowed(char high, char low) {
        const auto lowByte = static_cast<unsigned char>(low);
        return high == '\0' && lowByte < 0x80 ? lowByte : kOther;
    }

    std::string_view bytes_;
    TextEncoding encoding_;
};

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
using LayoutSet = unsigned;  // bit i: kLayouts[i]

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads one line against one layout. A number is an optional sign, digits
// with an optional decimal mark (or the mark and digits), and an optional
// exponent: e or E, an optional sign and digits, as the reader takes them.
// Taking the longest number is the only way that can match: no layout lets
// a number's characters follow it.
class LineCursor {
public:
    LineCursor(const Units& units, std::size_t begin, std::size_t end) : units_(units), at_(begin), end_(end) {}

    bool atEnd() const { return at_ == end_; }
    bool atBlank() const { return at_ < end_ && isBlank(units_[at_]); }
    bool take(unsigned char c) {
        if (at_ == end_ || units_[at_] != c) return false;
        ++at_;
        return true;
    }
    // Whether any blank was passed over.
    bool skipBlanks() {
        const std::size_t from = at_;
        while (atBlank()) ++at_;
        return at_ != from;
    }
    bool number(unsigned char mark) {
        if (!take('+')) take('-');
        if (skipDigits()) {
            if (take(mark)) skipDigits();
        } else if (!take(mark) || !skipDigits()) {
            return false;
        }
        const std::size_t beforeExponent = at_;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!skipDigits()) at_ = beforeExponent;
        }
        return true;
    }

private:
    bool skipDigits() {
        const std::size_t from = at_;
        while (at_ < end_ && isDigit(units_[at_])) ++at_;
        return at_ != from;
    }

    const Units& units_;
    std::size_t at_;
    std::size_t end_;
};

unsigned char characterOf(ColumnSeparator separator) { return separator == ColumnSeparator::Comma ? ',' : ';'; }
unsigned char characterOf(DecimalMark mark) { return mark == DecimalMark::Comma ? ',' : '.'; }

// A pair of numbers, then: between white-space columns, anything after a
// blank (a third column, a remark); between separated ones, an optional
// trailing separator and the line's end.
bool holdsPair(const Units& units, std::size_t begin, std::size_t end, const Layout& layout) {
    LineCursor line(units, begin, end);
    const unsigned char mark = characterOf(layout.decimalMark);
    line.skipBlanks();
    if (!line.number(mark)) return false;
    if (layout.separator == ColumnSeparator::WhiteSpace) {
        return line.skipBlanks() && line.number(mark) && (line.atEnd() || line.atBlank());
    }
    const unsigned char separator = characterOf(layout.separator);
    line.skipBlanks();
    if (!line.take(separator)) return false;
    line.skipBlanks();
    if (!line.number(mark)) return false;
    line.skipBlanks();
    line.take(separator);
    line.skipBlanks();
    return line.atEnd();
}

LayoutSet layoutsOf(const Units& units, std::size_t begin, std::size_t end) {
    LayoutSet set = 0;
    for (std::size_t i = 0; i < std::size(kLayouts); ++i) {
        if (holdsPair(units, begin, end, kLayouts[i])) set |= LayoutSet{1} << i;
    }
    return set;
}

}  // namespace

ExportFormat recogniseExport(std::string_view sample, bool wholeFile) {
    const Encoding found = encodingOf(sample);
    ExportFormat format;
    format.encoding = found.encoding;
    format.byteOrderMark = found.markBytes != 0;

    const std::string_view text = sample.substr(found.markBytes);
    const Units all(text, found.encoding);
    const std::size_t count = std::min(all.size(), kExportSampleUnits);
    const std::size_t unitBytes = found.encoding == TextEncoding::Utf8 ? 1 : 2;
    const bool complete = wholeFile && count * unitBytes == text.size();
    const Units units(text.substr(0, count * unitBytes), found.encoding);

    LayoutSet common = 0;
    int dataLines = 0;
    std::int64_t line = 0;
    for (std::size_t begin = 0; begin < count && dataLines < kExportSampleLines; ++line) {
        std::size_t end = begin;
        while (end < count && units[end] != '\n') ++end;
        if (end == count && !complete) break;  // the line goes on beyond the sample
        const std::size_t next = end + 1;
        if (end > begin && units[end - 1] == '\r') --end;
        if (format.dataLines == DataLines::NotFound) {
            common = layoutsOf(units, begin, end);
            if (common != 0) {
                format.dataLines = DataLines::OneWay;
                format.firstDataLine = line;
                dataLines = 1;
            }
        } else if (const LayoutSet fits = layoutsOf(units, begin, end); fits != 0) {
            // A line of text (a footer, a remark) is no data line: the
            // reader stops there and says so, as it does in a plain file.
            common &= fits;
            ++dataLines;
        }
        begin = next;
    }
    if (format.dataLines == DataLines::NotFound) return format;
    if (common == 0) {
        format.dataLines = DataLines::Mixed;
        return format;
    }
    for (std::size_t i = 0; i < std::size(kLayouts); ++i) {
        if ((common & (LayoutSet{1} << i)) != 0) {
            format.separator = kLayouts[i].separator;
            format.decimalMark = kLayouts[i].decimalMark;
            break;
        }
    }
    return format;
}

}  // namespace corvalen
