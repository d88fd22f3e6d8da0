// The header's column names, split and decoded from the sample's code units, and the picks of a magnitude column by name or position.
#include "rebin/export_columns.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rebin/export_text.h"

namespace corvalen {
namespace {

// The line just above the first data line, as a range of the sample's
// units without its line end; false where there is none.
bool headerLine(const ExportUnits& units, const ExportFormat& format, std::size_t& begin, std::size_t& end) {
    if (format.dataLines != DataLines::OneWay || format.firstDataLine < 1) return false;
    begin = 0;
    for (std::int64_t line = 0; line < format.firstDataLine - 1; ++line) {
        while (begin < units.size() && units[begin] != '\n') ++begin;
        if (begin == units.size()) return false;
        ++begin;
    }
    end = begin;
    while (end < units.size() && units[end] != '\n') ++end;
    if (end == units.size()) return false;  // the data line is not in the sample
    if (end > begin && units[end - 1] == '\r') --end;
    return true;
}

// A name's units; in a quoted one, a doubled quote stands for one.
struct Field {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool quoted = false;
};

// The fields of the header line, one after another.
class HeaderFields {
public:
    HeaderFields(const ExportUnits& units, std::size_t begin, std::size_t end, ColumnSeparator separator)
        : units_(units), at_(begin), end_(end) {
        switch (separator) {
        case ColumnSeparator::Comma:
            separator_ = ',';
            break;
        case ColumnSeparator::Semicolon:
            separator_ = ';';
            break;
        case ColumnSeparator::WhiteSpace:
            for (std::size_t i = begin; i < end; ++i) {
                if (units[i] == '\t') separator_ = '\t';
            }
            break;
        }
    }

    bool next(Field& field) {
        if (separator_ == 0) return nextWord(field);
        if (done_) return false;
        skipTrimmed();
        if (at_ < end_ && units_[at_] == '"') {
            quoted(field);
            while (at_ < end_ && units_[at_] != separator_) ++at_;  // anything after the quotes is no name
        } else {
            field = {at_, at_, false};
            while (at_ < end_ && units_[at_] != separator_) ++at_;
            field.end = at_;
            while (field.end > field.begin && isTrimmed(units_[field.end - 1])) --field.end;
        }
        if (at_ == end_) {
            done_ = true;
        } else {
            ++at_;  // the separator
            skipTrimmed();
            done_ = at_ == end_;  // a trailing separator ends the fields
        }
        return true;
    }

private:
    static bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
    bool isTrimmed(unsigned char c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }
    void skipTrimmed() {
        while (at_ < end_ && isTrimmed(units_[at_])) ++at_;
    }

    // From an opening quote up to its closing one, or the line's end.
    void quoted(Field& field) {
        ++at_;
        field = {at_, at_, true};
        while (at_ < end_) {
            if (units_[at_] == '"') {
                if (at_ + 1 < end_ && units_[at_ + 1] == '"') {
                    at_ += 2;
                    continue;
                }
                break;
            }
            ++at_;
        }
        field.end = at_;
        if (at_ < end_) ++at_;
    }

    // Between white-space columns without tabs: each run of non-blanks, or quoted.
    bool nextWord(Field& field) {
        while (at_ < end_ && isBlank(units_[at_])) ++at_;
        if (at_ == end_) return false;
        if (units_[at_] == '"') {
            quoted(field);
            while (at_ < end_ && !isBlank(units_[at_])) ++at_;
            return true;
        }
        field = {at_, at_, false};
        while (at_ < end_ && !isBlank(units_[at_])) ++at_;
        field.end = at_;
        return true;
    }

    const ExportUnits& units_;
    std::size_t at_;
    std::size_t end_;
    unsigned char separator_ = 0;  // 0: runs of blanks
    bool done_ = false;
};

// Hands `put` the UTF-8 bytes of a field's name, one at a time.
template <class Put>
void decodeField(const ExportUnits& units, const Field& field, Put&& put) {
    for (std::size_t i = field.begin; i < field.end; ++i) {
        std::uint32_t c = units.unit(i);
        if (field.quoted && c == '"') ++i;  // the first of a doubled quote
        if (units.encoding() == TextEncoding::Utf8) {
            put(static_cast<char>(c));
            continue;
        }
        if (isHighSurrogate(c) && i + 1 < field.end && isLowSurrogate(units.unit(i + 1))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units.unit(i + 1) - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = kReplacementCharacter;
        }
        char bytes[4];
        const std::size_t count = encodeUtf8(c, bytes);
        for (std::size_t k = 0; k < count; ++k) put(bytes[k]);
    }
}

// The units that recognition looked at: those after the mark, up to kExportSampleUnits.
ExportUnits sampleUnits(std::string_view sample, const ExportFormat& format) {
    const std::size_t unitBytes = format.encoding == TextEncoding::Utf8 ? 1 : 2;
    return {sample.substr(std::min(sample.size(), byteOrderMarkBytes(format)), kExportSampleUnits * unitBytes),
            format.encoding};
}

// The header of a file: its units, the range of its header line, and
// whether its fields name the columns, with the index column's name left
// out (`skipped`).
struct Header {
    ExportUnits units;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool named = false;
    bool skipped = false;

    Header(std::string_view sample, const ExportFormat& format) : units(sampleUnits(sample, format)) {
        if (!headerLine(units, format, begin, end)) return;
        std::int64_t fields = 0;
        HeaderFields split = fieldsOf(format);
        for (Field field; split.next(field);) ++fields;
        named = fields == format.columns;
        skipped = fields + 1 == format.columns && format.indexColumn;
        named = named || skipped;
    }

    HeaderFields fieldsOf(const ExportFormat& format) const { return {units, begin, end, format.separator}; }
};

// ASCII letters in either case.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where a name matches the fields: the first column that matches, and how many do.
struct Matches {
    std::int32_t column = 0;
    int count = 0;
    void add(std::int32_t at) {
        if (count++ == 0) column = at;
    }
};

ColumnPick checked(const ExportFormat& format, std::int32_t column) {
    if (format.indexColumn && column == 0) return {ColumnPickReason::IndexColumn, column};
    if (column == frequencyColumn(format)) return {ColumnPickReason::FrequencyColumn, column};
    return {ColumnPickReason::Picked, column};
}

}  // namespace

std::size_t columnNames(std::string_view sample, const ExportFormat& format, std::string_view* names,
                        std::size_t maxNames, char* text, std::size_t textCapacity) {
    const Header header(sample, format);
    if (!header.named || maxNames < static_cast<std::size_t>(format.columns)) return 0;
    std::size_t used = 0;
    bool fits = true;
    std::size_t column = 0;
    if (header.skipped) names[column++] = {};
    HeaderFields split = header.fieldsOf(format);
    for (Field field; split.next(field); ++column) {
        const std::size_t from = used;
        decodeField(header.units, field, [&](char c) {
            if (used == textCapacity) {
                fits = false;
                return;
            }
            text[used++] = c;
        });
        names[column] = {text + from, used - from};
    }
    return fits ? column : 0;
}

ColumnPick pickColumnAt(const ExportFormat& format, std::int64_t position) {
    if (format.dataLines != DataLines::OneWay || format.columns < 2) return {ColumnPickReason::NoColumns, 0};
    if (position < 0 || position >= format.columns) return {ColumnPickReason::OutOfRange, 0};
    return checked(format, static_cast<std::int32_t>(position));
}

ColumnPick pickColumnNamed(std::string_view sample, const ExportFormat& format, std::string_view name) {
    if (format.dataLines != DataLines::OneWay || format.columns < 2) return {ColumnPickReason::NoColumns, 0};
    const Header header(sample, format);
    if (!header.named) return {ColumnPickReason::NoHeaderNames, 0};
    Matches exact;
    Matches anyCase;
    std::int32_t column = 0;
    if (header.skipped) {
        if (name.empty()) exact.add(column);
        ++column;
    }
    HeaderFields split = header.fieldsOf(format);
    for (Field field; split.next(field); ++column) {
        std::size_t at = 0;
        bool same = true;
        bool sameFolded = true;
        decodeField(header.units, field, [&](char c) {
            const bool within = at < name.size();
            same = same && within && name[at] == c;
            sameFolded = sameFolded && within && folded(name[at]) == folded(c);
            ++at;
        });
        if (at != name.size()) continue;
        if (same) exact.add(column);
        if (sameFolded) anyCase.add(column);
    }
    const Matches& found = exact.count != 0 ? exact : anyCase;
    if (found.count == 0) return {ColumnPickReason::NoSuchName, 0};
    if (found.count > 1) return {ColumnPickReason::NameTwice, found.column};
    return checked(format, found.column);
}

ColumnPick pickColumn(std::string_view sample, const ExportFormat& format, std::string_view nameOrPosition) {
    const ColumnPick named = pickColumnNamed(sample, format, nameOrPosition);
    if (named.reason != ColumnPickReason::NoSuchName && named.reason != ColumnPickReason::NoHeaderNames) return named;
    const bool digits = !nameOrPosition.empty() && std::all_of(nameOrPosition.begin(), nameOrPosition.end(),
                                                                [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return named;
    // Beyond every column, however many digits follow.
    constexpr std::int64_t kBeyondAll = std::int64_t{1} << 40;
    std::int64_t position = 0;
    for (const char c : nameOrPosition) position = std::min(position * 10 + (c - '0'), kBeyondAll);
    return pickColumnAt(format, position);
}

std::string_view pickWords(ColumnPickReason reason) {
    switch (reason) {
        case ColumnPickReason::Picked: return "";
        case ColumnPickReason::NoColumns:
            return "the file's data lines are not written one way in columns, so no column can be picked";
        case ColumnPickReason::NoHeaderNames:
            return "the file's header gives the columns no names: pick one by its position, counting every column "
                   "from 0";
        case ColumnPickReason::NoSuchName: return "no column of the file has that name";
        case ColumnPickReason::NameTwice:
            return "more than one column has that name: pick one by its position, counting every column from 0";
        case ColumnPickReason::OutOfRange:
            return "the file has no column at that position (positions count every column from 0)";
        case ColumnPickReason::FrequencyColumn:
            return "that is the frequency column, which is read anyway: pick a magnitude column";
        case ColumnPickReason::IndexColumn:
            return "that is the index column, which only counts the lines: pick a magnitude column";
    }
    return "";
}

}  // namespace corvalen
