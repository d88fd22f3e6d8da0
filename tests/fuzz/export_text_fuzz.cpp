// Fuzzes the recognition of exports and their plain reading on arbitrary bytes, cut into pieces of any size.
//
// Input layout: byte 0 chooses the format: bit 0 clear, the one recognised;
// set, one stated by bits 1 to 2 (encoding), 3 to 4 (separator), 5
// (decimal comma) and bits 6 to 7 (first data line); byte 1 the size of
// the file's reads minus one, byte 2 the size of the pieces asked for minus
// one, byte 3 the scratch's size beyond its least, byte 4 where the sample
// ends (as a share of the file); the rest is the file.
//
// Beyond not crashing under the sanitizers:
//   - recognition gives a record that holds together, for the whole file
//     and for a sample cut anywhere;
//   - the bytes that the reader hands on, through a sample and then reads
//     and pieces of the sizes chosen, are the bytes that a whole-buffer
//     retelling makes: UTF-16 decoded as browsers decode it, then the
//     separator and decimal comma changed byte by byte from the first data
//     line on;
//   - they hold as many line feeds as the file, and one-byte text keeps its length.
// Built with clang's libFuzzer: cmake -DCORVALEN_FUZZ=ON with clang++.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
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

std::string retold(std::string_view file, const ExportFormat& format, std::size_t& lineFeeds) {
    std::string text;
    if (format.encoding == TextEncoding::Utf8) {
        text = file;
        lineFeeds = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n'));
    } else {
        text = decodeUtf16(file, format.encoding == TextEncoding::Utf16BigEndian, lineFeeds);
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t choice = data[0];
    const std::size_t readSize = 1 + data[1];
    const std::size_t capacity = 1 + data[2];
    const std::size_t scratchSize = PlainTextReader::kMinScratchBytes + data[3];
    const std::string_view file(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::size_t cut = file.size() * data[4] / 255;

    const ExportFormat recognised = recogniseExport(file, true);
    checkRecord(recognised);
    checkRecord(recogniseExport(file.substr(0, cut), false));

    ExportFormat format = recognised;
    if ((choice & 1u) != 0) {
        format.encoding = static_cast<TextEncoding>(((choice >> 1) & 3u) % 3);
        format.separator = static_cast<ColumnSeparator>(((choice >> 3) & 3u) % 3);
        format.decimalMark = (choice & 0x20u) != 0 ? DecimalMark::Comma : DecimalMark::Point;
        format.firstDataLine = choice >> 6;
        if (commaTwice(format)) format.decimalMark = DecimalMark::Point;  // a comma separates
    }

    std::size_t lineFeeds = 0;
    const std::string expected = retold(file, format, lineFeeds);
    std::string whole(maxPlainBytes(format, file.size()), '\0');
    whole.resize(plainBytes(file, format, whole.data()));
    if (whole != expected) fail("the plain bytes differ from the retelling", whole + "\n---\n" + expected);
    if (static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '\n')) != lineFeeds) fail("line feeds");
    if (format.encoding == TextEncoding::Utf8 && whole.size() != file.size()) fail("one-byte text changed its length");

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
            if (got.failed) fail("a failure from a file that never fails");
            break;
        }
        pieces.append(piece.data(), got.count);
    }
    if (pieces != whole) fail("the bytes depend on the pieces", pieces + "\n---\n" + whole);
    return 0;
}
