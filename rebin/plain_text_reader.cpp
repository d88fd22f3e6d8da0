// The plain reading of an export: the sample first, then the rest, decoded from UTF-16 where needed, of several columns the two read, with its separators and decimal commas changed.
#include "rebin/plain_text_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "rebin/byte_masks.h"
#include "rebin/export_text.h"

namespace corvalen {
namespace {

constexpr std::uint32_t kReplacement = kReplacementCharacter;

// Whether a line that begins with a byte begins with text: no digit, sign,
// decimal mark, separator, blank or line end. A table, looked up once a line.
struct TextStarts {
    bool byByte[256] = {};
    constexpr TextStarts() {
        for (bool& text : byByte) text = true;
        for (const char c : std::string_view("0123456789+-.,; \t\r\n")) byByte[static_cast<unsigned char>(c)] = false;
    }
};
constexpr TextStarts kTextStarts;
bool beginsText(char c) { return kTextStarts.byByte[static_cast<unsigned char>(c)]; }

// The `count` bytes of a kept column at `from` moved back to `out`, in the
// same buffer: in 16-byte pieces where `inPieces` says that they neither
// reach the bytes still to be read nor read beyond the buffer's end, and
// exactly elsewhere.
constexpr std::size_t kPiece = 16;
char* moveKept(char* out, const char* from, std::size_t count, bool inPieces) {
    if (inPieces) {
        for (std::size_t i = 0; i < count; i += kPiece) std::memcpy(out + i, from + i, kPiece);
    } else {
        std::memmove(out, from, count);
    }
    return out + count;
}

// A reader of nothing, behind a sample that is the whole file.
class NoMoreBytes final : public ByteReader {
public:
    Result readSome(char*, std::size_t) override { return {0, false}; }
};

}  // namespace

ExportSample readExportSample(ByteReader& reader, char* storage, std::size_t capacity) {
    std::size_t count = 0;
    while (count < capacity) {
        const ByteReader::Result got = reader.readSome(storage + count, capacity - count);
        if (got.count == 0) return {{storage, count}, !got.failed, got.failed};
        count += got.count;
    }
    return {{storage, count}, false, false};
}

PlainTextReader::PlainTextReader(ByteReader& rest, const ExportFormat& format, char* scratch,
                                 std::size_t scratchCapacity, const ExportSample& sample)
    : rest_(&rest),
      work_(format.encoding != TextEncoding::Utf8 ? Work::DecodeAndChange
            : changesBytes(format)               ? Work::Change
                                                 : Work::PassThrough),
      linesToData_(format.firstDataLine),
      sample_(sample.bytes),
      restEnded_(sample.wholeFile || sample.failed),
      restFailed_(sample.failed),
      scratch_(reinterpret_cast<unsigned char*>(scratch)),
      scratchCapacity_(scratchCapacity),
      highByte_(format.encoding == TextEncoding::Utf16LittleEndian ? 1 : 0) {
    rawAt_ = rawEnd_ = scratch_;
    // Too little scratch for UTF-16 could only decode wrongly: the text fails at once instead.
    if (work_ == Work::DecodeAndChange && scratchCapacity_ < kMinScratchBytes) {
        sample_ = {};
        restEnded_ = restFailed_ = true;
    }
    selects_ = selectsColumns(format);
    if (selects_) {
        if (!isMagnitudeColumn(format, format.magnitudeColumn)) {
            sample_ = {};
            restEnded_ = restFailed_ = true;
        }
        separated_ = format.separator != ColumnSeparator::WhiteSpace;
        boundary1_ = boundary2_ = format.separator == ColumnSeparator::Semicolon ? ';' : ',';
        if (!separated_) {
            boundary1_ = ' ';
            boundary2_ = '\t';
        }
        if (format.firstDataLine <= 0) markBytes_ = 0;
        const std::uint64_t first = separated_ ? 0 : 1;
        frequencyField_ = first + static_cast<std::uint64_t>(frequencyColumn(format));
        magnitudeField_ = first + static_cast<std::uint64_t>(std::max(format.magnitudeColumn, 0));
    }
    const bool commaDecimal = format.decimalMark == DecimalMark::Comma;
    switch (format.separator) {
    case ColumnSeparator::WhiteSpace:
        changes_ = commaDecimal;
        from1_ = from2_ = ',';
        to1_ = to2_ = '.';
        break;
    case ColumnSeparator::Comma:
        changes_ = true;
        from1_ = from2_ = ',';
        to1_ = to2_ = ' ';
        break;
    case ColumnSeparator::Semicolon:
        changes_ = true;
        from1_ = from2_ = ';';
        to1_ = to2_ = ' ';
        if (commaDecimal) {
            from2_ = ',';
            to2_ = '.';
        }
        break;
    }
}

// Where the columns left out fill a whole piece, nothing of it is handed
// on, and the next is read: only the end hands on no bytes.
ByteReader::Result PlainTextReader::readSome(char* into, std::size_t capacity) {
    switch (work_) {
    case Work::PassThrough:
        return readRaw(into, capacity);
    case Work::Change:
        for (;;) {
            const Result got = readRaw(into, capacity);
            if (got.count == 0) return got;
            const std::size_t count = change(into, got.count);
            if (count > 0) return {count, false};
        }
    case Work::DecodeAndChange:
        for (;;) {
            const std::size_t decoded = decode(into, capacity);
            if (decoded == 0) return {0, restFailed_};
            const std::size_t count = change(into, decoded);
            if (count > 0) return {count, false};
        }
    }
    return {0, false};
}

// The sample's bytes, then the rest's.
ByteReader::Result PlainTextReader::readRaw(char* into, std::size_t capacity) {
    if (!sample_.empty()) {
        const std::size_t count = std::min(capacity, sample_.size());
        std::memcpy(into, sample_.data(), count);
        sample_.remove_prefix(count);
        return {count, false};
    }
    if (restEnded_) return {0, restFailed_};
    const Result got = rest_->readSome(into, capacity);
    if (got.count == 0) {
        restEnded_ = true;
        restFailed_ = got.failed;
    }
    return got;
}

// Passes over the lines above the data, then keeps the columns read, then
// changes each byte kept by the format's rule: a select per byte, which the
// compiler makes into vector compares where the processor has them. Returns
// the count of bytes handed on.
std::size_t PlainTextReader::change(char* bytes, std::size_t count) {
    if (!changes_ && !selects_) return count;
    char* at = bytes;
    char* end = bytes + count;
    while (linesToData_ > 0) {
        void* lineFeed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (lineFeed == nullptr) return count;
        at = static_cast<char*>(lineFeed) + 1;
        --linesToData_;
    }
    if (selects_) end = at + selectColumns(at, static_cast<std::size_t>(end - at));
    if (changes_) {
        const char from1 = from1_, to1 = to1_, from2 = from2_, to2 = to2_;
        for (char* c = at; c != end; ++c) *c = *c == from1 ? to1 : *c == from2 ? to2 : *c;
    }
    return static_cast<std::size_t>(end - bytes);
}

// Keeps, of the data bytes in place, those of the two columns read and every
// line feed, and the whole of a line that begins with text; returns how
// many. A byte begins a new column after a separator, or between
// white-space columns where it is no blank and the byte before was one; a
// line feed begins a new line. The 64-byte masks give the same beginnings
// as the bytes one at a time: bit i of `starts` where byte i begins a
// column, the byte before the 64 carried in.
std::size_t PlainTextReader::selectColumns(char* bytes, std::size_t count) {
    // In locals: a store of a char may alias the members.
    const bool separated = separated_;
    const char boundary1 = boundary1_, boundary2 = boundary2_;
    const std::uint64_t frequencyField = frequencyField_, magnitudeField = magnitudeField_;
    const auto bitOf = [](std::uint64_t f) { return f < 64 ? std::uint64_t{1} << f : 0; };
    const std::uint64_t keptBits = bitOf(frequencyField) | bitOf(magnitudeField);
    const auto keeps = [=](std::uint64_t field) {
        if (field < 64) [[likely]] return ((keptBits >> field) & 1) != 0;
        return field == frequencyField || field == magnitudeField || field >= kTextLine;
    };
    const char* at = bytes;
    const char* const end = bytes + count;
    char* out = bytes;
    std::uint64_t field = field_;
    bool carry = carry_;
    bool lineStart = lineStart_;
    // A mark's bytes, kept; cut short, they begin a line of text.
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    for (; markBytes_ < static_cast<int>(kMark.size()) && at != end; ++at) {
        if (*at != kMark[static_cast<std::size_t>(markBytes_)]) {
            if (markBytes_ > 0) field = kTextLine;
            lineStart = markBytes_ == 0;
            markBytes_ = static_cast<int>(kMark.size());
            break;
        }
        *out++ = *at;
        ++markBytes_;
    }
    // The kept bytes move back, never over a byte still to be read.
    while (end - at >= kMaskBytes) {
        const ByteMasks masks = byteMasks(at, boundary1, boundary2);
        std::uint64_t starts;
        if (separated) {
            starts = (masks.either << 1) | std::uint64_t{carry};
            carry = (masks.either >> 63) != 0;
        } else {
            const std::uint64_t text = ~(masks.either | masks.lineFeeds);
            starts = text & ~((text << 1) | std::uint64_t{carry});
            carry = (text >> 63) != 0;
        }
        if (lineStart && beginsText(at[0])) field = kTextLine;
        lineStart = false;
        // The output never passes the byte being read, so a gap of a piece
        // before the 64 bytes stays one within them.
        const bool inPieces = at - out >= static_cast<std::ptrdiff_t>(kPiece) &&
                              end - at >= static_cast<std::ptrdiff_t>(kMaskBytes + kPiece);
        unsigned from = 0;
        for (std::uint64_t events = starts | masks.lineFeeds; events != 0; events &= events - 1) {
            const auto to = static_cast<unsigned>(std::countr_zero(events));
            if (keeps(field)) out = moveKept(out, at + from, to - from, inPieces);
            if (((masks.lineFeeds >> to) & 1) != 0) {
                *out++ = '\n';
                from = to + 1;
                lineStart = from == kMaskBytes;
                field = !lineStart && beginsText(at[from]) ? kTextLine : 0;
            } else {
                ++field;
                from = to;
            }
        }
        if (keeps(field)) out = moveKept(out, at + from, kMaskBytes - from, inPieces);
        at += kMaskBytes;
    }
    for (; at != end; ++at) {
        const char c = *at;
        if (c == '\n') {
            *out++ = c;
            field = 0;
            carry = false;
            lineStart = true;
            continue;
        }
        if (lineStart && beginsText(c)) field = kTextLine;
        lineStart = false;
        if (separated) {
            field += std::uint64_t{carry};
            carry = c == boundary1;
        } else {
            const bool text = c != boundary1 && c != boundary2;
            field += std::uint64_t{text && !carry};
            carry = text;
        }
        if (keeps(field)) *out++ = c;
    }
    field_ = field;
    carry_ = carry;
    lineStart_ = lineStart;
    return static_cast<std::size_t>(out - bytes);
}

std::uint32_t PlainTextReader::unitAt(const unsigned char* at) const {
    return static_cast<std::uint32_t>(at[highByte_]) << 8 | static_cast<std::uint32_t>(at[1 - highByte_]);
}

// A code point needs one unit, two if the first is a high surrogate: the
// second decides whether it is a pair.
bool PlainTextReader::holdsWholeCodePoint() const {
    const auto raw = static_cast<std::size_t>(rawEnd_ - rawAt_);
    return raw >= 4 || (raw >= 2 && !isHighSurrogate(unitAt(rawAt_)));
}

// Keeps the raw bytes of a code point cut short and reads more behind them;
// false when nothing more came.
bool PlainTextReader::refillRaw() {
    const auto kept = static_cast<std::size_t>(rawEnd_ - rawAt_);
    std::memmove(scratch_, rawAt_, kept);
    rawAt_ = scratch_;
    rawEnd_ = scratch_ + kept;
    const Result got = readRaw(reinterpret_cast<char*>(scratch_ + kept), scratchCapacity_ - kept);
    rawEnd_ += got.count;
    return got.count > 0;
}

// Decodes the whole code point at rawAt_ into `out` (room for 4 bytes).
std::size_t PlainTextReader::decodeOne(char* out) {
    const std::uint32_t unit = unitAt(rawAt_);
    rawAt_ += 2;
    if (isLowSurrogate(unit)) return encodeUtf8(kReplacement, out);
    if (!isHighSurrogate(unit)) return encodeUtf8(unit, out);
    const std::uint32_t low = unitAt(rawAt_);
    if (!isLowSurrogate(low)) return encodeUtf8(kReplacement, out);  // the next unit is read on its own
    rawAt_ += 2;
    return encodeUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
}

std::size_t PlainTextReader::takePending(char* into, std::size_t capacity) {
    const std::size_t count = std::min(capacity, pendingEnd_ - pendingAt_);
    std::memcpy(into, pending_ + pendingAt_, count);
    pendingAt_ += count;
    return count;
}

std::size_t PlainTextReader::decode(char* into, std::size_t capacity) {
    std::size_t out = takePending(into, capacity);
    while (out < capacity) {
        if (!holdsWholeCodePoint()) {
            if (refillRaw()) continue;
            // The file ended inside a code point: one replacement for what
            // was begun, as browsers decode it, unless a failed read cut it.
            if (rawAt_ == rawEnd_ || restFailed_) break;
            rawAt_ = rawEnd_;
            pendingAt_ = 0;
            pendingEnd_ = encodeUtf8(kReplacement, pending_);
            out += takePending(into + out, capacity - out);
            continue;
        }
        if (capacity - out < sizeof pending_) {
            pendingAt_ = 0;
            pendingEnd_ = decodeOne(pending_);
            out += takePending(into + out, capacity - out);
            continue;
        }
        // As many whole code points as the room takes: runs of ASCII, as
        // long as the room and the raw bytes hold, between the others.
        char* at = into + out;
        char* const roomEnd = into + capacity - (sizeof pending_ - 1);
        while (at < roomEnd && holdsWholeCodePoint()) {
            const std::size_t most =
                std::min(static_cast<std::size_t>(roomEnd - at), static_cast<std::size_t>(rawEnd_ - rawAt_) / 2);
            // In locals: a store of a char may alias the members.
            const unsigned char* const raw = rawAt_;
            const unsigned char* const high = raw + highByte_;
            const unsigned char* const low = raw + (1 - highByte_);
            std::size_t ascii = 0;
            while (ascii < most && high[2 * ascii] == 0 && low[2 * ascii] < 0x80) {
                at[ascii] = static_cast<char>(low[2 * ascii]);
                ++ascii;
            }
            at += ascii;
            rawAt_ = raw + 2 * ascii;
            if (ascii < most && holdsWholeCodePoint()) at += decodeOne(at);
        }
        out = static_cast<std::size_t>(at - into);
    }
    return out;
}

std::size_t maxPlainBytes(const ExportFormat& format, std::size_t size) {
    if (format.encoding == TextEncoding::Utf8) return size;
    // Three bytes for each unit at most, and for an odd last byte.
    constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
    return size / 2 > (kMost - 3) / 3 ? kMost : size / 2 * 3 + 3;
}

std::size_t plainBytes(std::string_view bytes, const ExportFormat& format, char* out) {
    NoMoreBytes nothing;
    char scratch[4096];
    PlainTextReader reader(nothing, format, scratch, sizeof scratch, {bytes, true, false});
    const std::size_t room = maxPlainBytes(format, bytes.size());
    std::size_t count = 0;
    for (;;) {
        const ByteReader::Result got = reader.readSome(out + count, room - count);
        if (got.count == 0) return count;
        count += got.count;
    }
}

}  // namespace corvalen
