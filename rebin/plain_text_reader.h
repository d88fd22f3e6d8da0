// Hands on an export's bytes as the plain text that the reader reads: UTF-16 decoded to UTF-8, the frequency and one magnitude column of several, separators as spaces, decimal commas as full stops.
//
// The reader takes numbers separated by white space, with full stops, in
// one-byte text, two at a time, and that stays so; the page and the Python
// package put this reader between the file and the byte source instead, for
// the format that recognition found (export_format.h) or that the user
// stated, and the magnitude column picked (export_columns.h).
//
// Why it is shaped so:
// - Every change keeps the line numbers of the user's file, so that the
//   reader's warnings name its lines: a separator becomes a space and a
//   decimal comma a full stop, one byte for one, and only from the first
//   data line on; UTF-16 is decoded keeping every line feed and carriage
//   return (its byte-order mark becomes UTF-8's, which the reader passes
//   over). Separators and marks are ASCII, which is never part of a longer
//   UTF-8 sequence, so they are changed in the decoded bytes.
// - Of a file of more than two columns, each data line keeps the bytes of
//   its frequency and its picked magnitude column, each with the separator
//   or blanks after it, and its line feed: the other columns are left out,
//   and the line keeps its place. Turned into spaces instead, they would be
//   bytes that the reader passes over one at a time, which costs more than
//   the reading itself (bench/README.md). A column ends at its separator, or
//   between white-space columns where a blank is followed by text; found 64
//   bytes at a time (byte_masks.h), and a byte at a time in what is left, by
//   the same rule.
// - A line that begins with text (a footer, a remark: a byte that begins
//   no number, column or blank) is handed on whole, so that the reader stops
//   there and says so, as it does in a file of two columns; left out with
//   an index column, its label would leave numbers that read as a point.
//   A UTF-8 byte-order mark (UTF-16's becomes one) before the first data
//   line is passed on, and the line begins after it, as the reader reads it.
// - It streams: the file is read once, in pieces of any size, and a UTF-16
//   code unit or surrogate pair may be cut anywhere between them. It
//   allocates nothing: UTF-16 is read into storage that the caller owns,
//   and one-byte text is changed where the byte source's read put it.
// - Plain UTF-8 passes straight through.
// - A front end that reads the file's first bytes to recognise it hands them
//   back as the sample, and they come out first, then the rest of the file.
// - Invalid UTF-16 (a surrogate without its partner, an odd last byte)
//   becomes U+FFFD, as browsers decode it; a read that fails ends the text
//   where it failed, and the failure is told once the bytes before it are out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rebin/byte_source.h"
#include "rebin/export_format.h"

namespace corvalen {

// A file's first bytes, read already, and how its reader stood after them.
struct ExportSample {
    std::string_view bytes;
    bool wholeFile = false;  // the reader ended after them: they are the whole file
    bool failed = false;     // a read after them failed
};

// Reads `reader` into `storage` until `capacity` bytes are there (give
// kExportSampleBytes for recognition) or the file ends or a read fails.
ExportSample readExportSample(ByteReader& reader, char* storage, std::size_t capacity);

class PlainTextReader final : public ByteReader {
public:
    // UTF-16 is read into `scratch` before it is decoded, so it needs at
    // least kMinScratchBytes there (a piece of a surrogate pair and one more
    // byte), or its reading fails at once; the larger, the fewer reads.
    // One-byte text uses none.
    static constexpr std::size_t kMinScratchBytes = 4;

    // `rest` is read after the sample, unless the sample says it ended. Both
    // stay the caller's, as does `scratch`, for as long as this reads. A
    // format whose separator and decimal mark are both the comma takes its
    // commas for separators. A format of more than two columns whose
    // magnitude column is none (isMagnitudeColumn) fails at once, as too
    // little scratch for UTF-16 does: neither could be read rightly.
    PlainTextReader(ByteReader& rest, const ExportFormat& format, char* scratch, std::size_t scratchCapacity,
                    const ExportSample& sample = {});
    // Neither copied nor moved: a second object would share the scratch and the pieces in it.
    PlainTextReader(const PlainTextReader&) = delete;
    PlainTextReader& operator=(const PlainTextReader&) = delete;

    Result readSome(char* into, std::size_t capacity) override;

private:
    enum class Work : std::uint8_t { PassThrough, Change, DecodeAndChange };

    Result readRaw(char* into, std::size_t capacity);
    std::size_t change(char* bytes, std::size_t count);
    std::size_t selectColumns(char* bytes, std::size_t count);
    std::size_t decode(char* into, std::size_t capacity);
    bool holdsWholeCodePoint() const;
    bool refillRaw();
    std::uint32_t unitAt(const unsigned char* at) const;
    std::size_t decodeOne(char* out);
    std::size_t takePending(char* into, std::size_t capacity);

    ByteReader* rest_;
    Work work_;
    // The byte changes: `from1` becomes `to1`, `from2` `to2` (the same pair
    // twice where there is one), from line `linesToData_` on.
    bool changes_ = false;
    char from1_ = 0, to1_ = 0, from2_ = 0, to2_ = 0;
    std::int64_t linesToData_ = 0;
    // The columns kept of several: the field of the line that the next byte
    // belongs to, counted from 0 between separated columns and from 1
    // between white-space ones (0: the blanks that begin the line), or from
    // kTextLine on in a line handed on whole; whether the byte before was a
    // separator (separated columns) or no blank (white space); whether the
    // next byte begins a line; and how much of a byte-order mark that begins
    // the data has been passed on (3 once none can follow).
    static constexpr std::uint64_t kTextLine = std::uint64_t{1} << 62;
    bool selects_ = false;
    bool separated_ = false;
    char boundary1_ = 0, boundary2_ = 0;  // the separator twice, or the two blanks
    std::uint64_t frequencyField_ = 0, magnitudeField_ = 0;
    std::uint64_t field_ = 0;
    bool carry_ = false;
    bool lineStart_ = true;
    int markBytes_ = 3;
    // What is left of the sample, and whether `rest_` has ended.
    std::string_view sample_;
    bool restEnded_ = false;
    bool restFailed_ = false;
    // UTF-16: the raw bytes read and not yet decoded, and the byte of a unit
    // that holds its high bits (0 for big-endian, 1 for little-endian).
    unsigned char* scratch_;
    std::size_t scratchCapacity_;
    const unsigned char* rawAt_ = nullptr;
    const unsigned char* rawEnd_ = nullptr;
    std::size_t highByte_ = 0;
    // A decoded character that did not fit the last piece.
    char pending_[4] = {};
    std::size_t pendingAt_ = 0;
    std::size_t pendingEnd_ = 0;
};

// The most bytes that plainBytes() can make of `size` bytes in `format`.
std::size_t maxPlainBytes(const ExportFormat& format, std::size_t size);

// A whole file in memory written plainly into `out`, which has room for
// maxPlainBytes(); returns the count of bytes written.
std::size_t plainBytes(std::string_view bytes, const ExportFormat& format, char* out);

}  // namespace corvalen
