// Fuzzes the recognition of exports, the names and picks of their columns, and their plain reading on arbitrary bytes, cut into pieces of any size.
//
// Input layout: byte 0 chooses the format: bit 0 clear, the one recognised;
// set, one stated by bits 1 to 2 (encoding), 3 to 4 (separator), 5
// (decimal comma) and bits 6 to 7 (first data line), its columns those
// that recognition finds in the stated layout; byte 1 the size of the
// file's reads minus one, byte 2 the size of the pieces asked for minus
// one, byte 3 the scratch's size beyond its least, byte 4 where the sample
// ends (as a share of the file), byte 5 the magnitude column read: below
// 128 a position from -1 on, picked or not, from 128 on a header name
// picked; the rest is the file.
//
// Beyond not crashing under the sanitizers:
//   - recognition gives a record that holds together, for the whole file
//     and for a sample cut anywhere;
//   - the header's names are one for each column or none, and a pick by
//     name gives a column of that name, a pick by position that column or
//     the named reason why not;
//   - the bytes that the reader hands on, through a sample and then reads
//     and pieces of the sizes chosen, are the bytes that a whole-buffer
//     retelling makes: UTF-16 decoded as browsers decode it, then of more
//     than two columns the frequency and the magnitude column picked kept
//     line by line (a line that begins with text whole, a byte-order mark
//     before the first kept), then the
//     separator and decimal comma changed byte by byte from the first data
//     line on; a magnitude column that is none hands on nothing and fails;
//   - they hold as many line feeds as the file, and one-byte text of two
//     columns keeps its length.
// Built with clang's libFuzzer: cmake -DCORVALEN_FUZZ=ON with clang++.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "rebin/export_columns.h"
#include "rebin/export_format.h"
#include "rebin/plain_text_reader.h"
#include "support/memory_file.h"

namespace {

using namespace corvalen;
using fuzz::fail;

void appendUtf8(std::uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The WHATWG decoder's steps for UTF-16, over the whole buffer at once.
std::string decodeUtf16(std::string_view bytes, bool bigEndian, std::size_t& lineFeeds) {
    std::string text;
    std::uint32_t lead = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t first = static_cast<unsigned char>(bytes[i]);
        const std::uint32_t second = static_cast<unsigned char>(bytes[i + 1]);
        const std::uint32_t unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
        lineFeeds += unit == '\n';
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (lead != 0) {
            const std::uint32_t pending = lead;
            lead = 0;
            if (low) {
                appendUtf8(0x10000 + ((pending - 0xD800) << 10) + (unit - 0xDC00), text);
                continue;
            }
            appendUtf8(0xFFFD, text);
        }
        if (high) {
            lead = unit;
        } else {
            appendUtf8(low ? 0xFFFD : unit, text);
        }
    }
    if (lead != 0 || i < bytes.size()) appendUtf8(0xFFFD, text);
    return text;
}

// Whether a line that begins with `c` begins with text.
bool beginsText(char c) { return std::string_view("0123456789+-.,; \t\r").find(c) == std::string_view::npos; }

// Of a data line, its frequency and magnitude fields, each with what follows
// it up to the next field; the whole line where it begins with text.
std::string keptOf(const std::string& line, const ExportFormat& format) {
    if (!line.empty() && beginsText(line[0])) return line;
    const bool separated = format.separator != ColumnSeparator::WhiteSpace;
    const char separator = format.separator == ColumnSeparator::Semicolon ? ';' : ',';
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::vector<std::string> fields;
    std::size_t at = 0;
    if (!separated) {
        while (at < line.size() && blank(line[at])) ++at;
    }
    while (at < line.size()) {
        std::size_t stop = at;
        if (separated) {
            while (stop < line.size() && line[stop] != separator) ++stop;
            if (stop < line.size()) ++stop;
        } else {
            while (stop < line.size() && !blank(line[stop])) ++stop;
            while (stop < line.size() && blank(line[stop])) ++stop;
        }
        fields.push_back(line.substr(at, stop - at));
        at = stop;
    }
    std::string kept;
    for (const auto column : {static_cast<std::size_t>(frequencyColumn(format)), static_cast<std::size_t>(format.magnitudeColumn)}) {
        if (column < fields.size()) kept += fields[column];
    }
    return kept;
}

std::string retold(std::string_view file, const ExportFormat& format, std::size_t& lineFeeds) {
    std::string text;
    if (format.encoding == TextEncoding::Utf8) {
        text = file;
        lineFeeds = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n'));
    } else {
        text = decodeUtf16(file, format.encoding == TextEncoding::Utf16BigEndian, lineFeeds);
    }
    if (selectsColumns(format)) {
        std::string kept;
        std::int64_t line = 0;
        for (std::size_t begin = 0; begin < text.size(); ++line) {
            std::size_t end = text.find('\n', begin);
            const bool lineFeed = end != std::string::npos;
            if (!lineFeed) end = text.size();
            std::string whole = text.substr(begin, end - begin);
            // A whole byte-order mark that begins the data is kept, and the line begins after it.
            const std::string mark = begin == 0 && whole.rfind("\xEF\xBB\xBF", 0) == 0 ? "\xEF\xBB\xBF" : "";
            whole.erase(0, mark.size());
            kept += mark + (line < format.firstDataLine ? whole : keptOf(whole, format)) + (lineFeed ? "\n" : "");
            begin = end + 1;
        }
        text = kept;
    }
    const bool decimalComma = format.decimalMark == DecimalMark::Comma;
    std::int64_t line = 0;
    for (char& c : text) {
        if (line >= format.firstDataLine) {
            if (format.separator == ColumnSeparator::Comma && c == ',') {
                c = ' ';
            } else if (format.separator == ColumnSeparator::Semicolon && c == ';') {
                c = ' ';
            } else if (decimalComma && c == ',') {
                c = '.';
            }
        }
        line += c == '\n';
    }
    return text;
}

// A comma cannot be both the separator and the decimal mark.
bool commaTwice(const ExportFormat& format) {
    return format.separator == ColumnSeparator::Comma && format.decimalMark == DecimalMark::Comma;
}

void checkRecord(const ExportFormat& format) {
    if (format.firstDataLine < 0) fail("a negative first data line");
    if (format.dataLines == DataLines::NotFound && format.firstDataLine != 0) fail("a first data line without data");
    if (format.dataLines != DataLines::OneWay &&
        (format.separator != ColumnSeparator::WhiteSpace || format.decimalMark != DecimalMark::Point)) {
        fail("a layout without data lines written one way");
    }
    if (commaTwice(format)) fail("a comma both separator and decimal mark");
    if (format.dataLines == DataLines::OneWay) {
        if (format.columns < 2) fail("data lines of fewer than two columns");
        if (format.indexColumn && format.columns < 3) fail("an index in two columns");
        if (format.magnitudeColumn != frequencyColumn(format) + 1) fail("not the first magnitude column");
    } else if (format.columns != 0 || format.indexColumn) {
        fail("columns without data lines written one way");
    }
}

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i])) return false;
    }
    return true;
}

// The header's names hold together, and a pick by name or position gives
// a column that fits it; returns the column to read, picked or not.
std::int32_t checkedPick(std::string_view file, const ExportFormat& format, std::uint8_t choice) {
    std::vector<std::string_view> names(static_cast<std::size_t>(format.columns));
    std::vector<char> text(kColumnNamesBytes);
    const std::size_t count = columnNames(file, format, names.data(), names.size(), text.data(), text.size());
    if (count != 0 && count != static_cast<std::size_t>(format.columns)) fail("names not one for each column");
    if (choice < 128) {
        const std::int32_t position = choice % (format.columns + 2) - 1;
        const ColumnPick pick = pickColumnAt(format, position);
        const bool picked = pick.reason == ColumnPickReason::Picked;
        if (picked != isMagnitudeColumn(format, position) && format.dataLines == DataLines::OneWay) {
            fail("a pick by position that is not the magnitude column's rule");
        }
        if (picked && pick.column != position) fail("a pick of another position");
        return position;
    }
    if (count == 0) {
        if (pickColumnNamed(file, format, "x").reason == ColumnPickReason::Picked) fail("a pick without names");
        return format.magnitudeColumn;
    }
    const std::string_view name = names[choice % count];
    const ColumnPick pick = pickColumnNamed(file, format, name);
    switch (pick.reason) {
    case ColumnPickReason::Picked:
    case ColumnPickReason::NameTwice:
    case ColumnPickReason::FrequencyColumn:
    case ColumnPickReason::IndexColumn:
        if (!sameFolded(names[static_cast<std::size_t>(pick.column)], name)) fail("a pick of another name");
        break;
    default:
        fail("a name of the header not found");
    }
    if (pick.reason == ColumnPickReason::Picked && !isMagnitudeColumn(format, pick.column)) fail("picked no magnitude");
    return pick.reason == ColumnPickReason::Picked ? pick.column : format.magnitudeColumn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kChoices = 6;
    if (size < kChoices) return 0;
    const std::uint8_t choice = data[0];
    const std::size_t readSize = 1 + data[1];
    const std::size_t capacity = 1 + data[2];
    const std::size_t scratchSize = PlainTextReader::kMinScratchBytes + data[3];
    const std::string_view file(reinterpret_cast<const char*>(data + kChoices), size - kChoices);
    const std::size_t cut = file.size() * data[4] / 255;

    const ExportFormat recognised = recogniseExport(file, true);
    checkRecord(recognised);
    checkRecord(recogniseExport(file.substr(0, cut), false));

    ExportFormat format = recognised;
    if ((choice & 1u) != 0) {
        const auto separator = static_cast<ColumnSeparator>(((choice >> 3) & 3u) % 3);
        const DecimalMark mark = (choice & 0x20u) != 0 ? DecimalMark::Comma : DecimalMark::Point;
        format = recogniseExport(file, true, separator, mark);
        if (format.separator != separator || commaTwice(format)) fail("not the layout stated");
        format.encoding = static_cast<TextEncoding>(((choice >> 1) & 3u) % 3);
        format.firstDataLine = choice >> 6;
    }
    format.magnitudeColumn = checkedPick(file, format, data[5]);
    const bool refused = selectsColumns(format) && !isMagnitudeColumn(format, format.magnitudeColumn);

    std::size_t lineFeeds = 0;
    const std::string expected = refused ? std::string() : retold(file, format, lineFeeds);
    std::string whole(maxPlainBytes(format, file.size()), '\0');
    whole.resize(plainBytes(file, format, whole.data()));
    if (whole != expected) fail("the plain bytes differ from the retelling", whole + "\n---\n" + expected);
    if (!refused && static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '\n')) != lineFeeds) {
        fail("line feeds");
    }
    if (format.encoding == TextEncoding::Utf8 && !selectsColumns(format) && whole.size() != file.size()) {
        fail("one-byte text changed its length");
    }

    testing::MemoryFile rest{std::string(file.substr(cut))};
    rest.limitReadsTo(readSize);
    std::vector<char> scratch(scratchSize);
    PlainTextReader reader(rest, format, scratch.data(), scratch.size(), {file.substr(0, cut), false, false});
    std::string pieces;
    std::vector<char> piece(capacity);
    for (;;) {
        const ByteReader::Result got = reader.readSome(piece.data(), capacity);
        if (got.count > capacity) fail("more bytes than asked for");
        if (got.count == 0) {
            if (got.failed != refused) fail(refused ? "no failure for a column that is none" : "a failure from a file that never fails");
            break;
        }
        pieces.append(piece.data(), got.count);
    }
    if (pieces != whole) fail("the bytes depend on the pieces", pieces + "\n---\n" + whole);
    return 0;
}
