// The JSON text of a report, a format and the problems of a form's answers.
#include "web/report_json.h"

#include <charconv>
#include <cmath>

#include "numtext/decimal17.h"
#include "rebin/band_grid.h"
#include "rebin/band_report.h"
#include "rebin/export_columns.h"
#include "rebin/kind_names.h"
#include "rebin/tables.h"

namespace corvalen {

void JsonText::beforeValue() {
    if (needsComma_) text_ += ',';
    needsComma_ = true;
}

JsonText& JsonText::beginObject() {
    beforeValue();
    text_ += '{';
    // After an opening bracket no comma is due, so the first member written inside it is not
    // preceded by one.
    needsComma_ = false;
    return *this;
}

JsonText& JsonText::endObject() {
    text_ += '}';
    // Setting the flag here means a sibling written after this closed object or array gets its
    // comma. No comma check is needed before the bracket itself, since it directly follows the
    // last member.
    needsComma_ = true;
    return *this;
}

JsonText& JsonText::beginArray() {
    beforeValue();
    text_ += '[';
    needsComma_ = false;
    return *this;
}

JsonText& JsonText::endArray() {
    text_ += ']';
    needsComma_ = true;
    return *this;
}

JsonText& JsonText::key(std::string_view name) {
    string(name);
    text_ += ':';
    // The name goes through string(), so it takes the comma owed to a previous member. Clearing
    // the flag keeps the value after the colon from getting one, so a key must always be followed
    // by exactly one value.
    needsComma_ = false;
    return *this;
}

namespace {

// The length of the whole UTF-8 character at the start of `bytes`, or 0
// where none begins there (a stray continuation byte, an overlong or cut
// sequence, a surrogate, a value beyond U+10FFFF).
std::size_t wholeCharacter(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The caller must pass at least one byte. string() only calls this while its remaining input
    // is non-empty.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 are excluded because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0, a second byte below A0 would be an overlong form. After ED, a second byte
        // above 9F would encode a surrogate (D800–DFFF).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0, a second byte below 90 is overlong. After F4, a second byte above 8F would
        // pass U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size test comes first so byte(1) is never read past the end. For example, E2 82 AC has
    // lead E2, so length is 3; 82 lies within 80–BF and AC is a continuation byte, so the result
    // is 3.
    if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

JsonText& JsonText::string(std::string_view bytes) {
    beforeValue();
    text_ += '"';
    while (!bytes.empty()) {
        const char c = bytes.front();
        const std::size_t length = wholeCharacter(bytes);
        // Only one byte is dropped per replacement, so the next byte is tried as a fresh start.
        // For example, C3 followed by '(' gives U+FFFD, and then '(' is copied as itself.
        if (length == 0) {
            text_ += "\xEF\xBF\xBD";  // U+FFFD
            bytes.remove_prefix(1);
            continue;
        }
        // A quote or backslash can only be a one-byte character here, because the bytes of a
        // multi-byte character are all 0x80 or above.
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            const auto code = static_cast<unsigned char>(c);
            text_ += "\\u00";
            text_ += kHex[code >> 4];
            text_ += kHex[code & 0xF];
        } else {
            text_.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    text_ += '"';
    return *this;
}

JsonText& JsonText::number(double value) {
    // null() writes its own comma, so the NaN case returns before beforeValue() runs; otherwise
    // two commas would appear.
    if (std::isnan(value)) return null();
    beforeValue();
    if (std::isinf(value)) {
        // JSON has no infinity. A literal this large overflows to infinity when it is parsed.
        text_ += value > 0 ? "1e999" : "-1e999";
        return *this;
    }
    // d.dddddddddddddddde±x, the 17 digits without their trailing zeros.
    if (std::signbit(value)) text_ += '-';
    const Decimal17 rounded = roundTo17Digits(value);
    if (rounded.digits == 0) {
        text_ += '0';
        return *this;
    }
    // The buffer has room for the 17 digits with margin; the mantissa is then written as one
    // digit, a point and the rest.
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, rounded.digits).ptr;
    while (end > digits + 1 && end[-1] == '0') --end;
    text_ += digits[0];
    if (end > digits + 1) {
        text_ += '.';
        text_.append(digits + 1, static_cast<std::size_t>(end - (digits + 1)));
    }
    // A zero exponent is left out, so 1.5 is written as 1.5 rather than 1.5e0.
    if (rounded.exponent != 0) {
        text_ += 'e';
        text_ += std::to_string(rounded.exponent);
    }
    return *this;
}

JsonText& JsonText::integer(std::int64_t value) {
    beforeValue();
    text_ += std::to_string(value);
    return *this;
}

JsonText& JsonText::boolean(bool value) {
    beforeValue();
    text_ += value ? "true" : "false";
    return *this;
}

JsonText& JsonText::null() {
    beforeValue();
    text_ += "null";
    return *this;
}

namespace {

// This works for any kind that has a nameOf overload. It takes the JsonText returned by key(), so
// a named value is written in one expression.
template <class Kind>
JsonText& kind(JsonText& json, Kind value) {
    return json.string(nameOf(value));
}

}  // namespace

void writeFormat(JsonText& json, const ExportFormat& format) {
    json.beginObject();
    kind(json.key("encoding"), format.encoding);
    json.key("byteOrderMark").boolean(format.byteOrderMark);
    kind(json.key("separator"), format.separator);
    kind(json.key("decimalMark"), format.decimalMark);
    json.key("firstDataLine").integer(format.firstDataLine);
    kind(json.key("dataLines"), format.dataLines);
    json.key("columns").integer(format.columns);
    json.key("indexColumn").boolean(format.indexColumn);
    json.key("frequencyColumn").integer(frequencyColumn(format));
    json.key("magnitudeColumn").integer(format.magnitudeColumn);
    json.endObject();
}

void writeReport(JsonText& json, const RunReport& report) {
    json.beginObject();
    kind(json.key("end"), report.end);
    json.key("failureWords").string(failureWords(report.end));
    json.key("points").integer(report.points);
    json.key("records").integer(report.records);
    json.key("lastBand").integer(report.lastBand);

    kind(json.key("readAs"), report.readAs);
    writeFormat(json.key("format"), report.format);
    json.key("headerLines").integer(report.headerLines);
    json.key("columnAsked").boolean(report.columnAsked);
    json.key("columnPick").beginObject();
    kind(json.key("reason"), report.columnPick.reason);
    json.key("column").integer(report.columnPick.column);
    json.key("words").string(pickWords(report.columnPick.reason));
    json.endObject();
    json.key("pairedAcross").beginObject();
    json.key("columns").integer(report.pairedAcross.columns);
    json.key("dataLine").integer(report.pairedAcross.dataLine);
    json.endObject();

    json.key("firstBandStartHz").number(report.firstBandStartHz);
    json.key("gridEndHz").number(report.gridEndHz);
    json.key("bandsHaveWidth").boolean(report.bandsHaveWidth);
    json.key("lastPointHz").number(report.lastPointHz);
    json.key("reachingResolutionHz").number(report.reachingResolutionHz);
    json.key("lowestBelowFirstBandHz").number(report.lowestBelowFirstBandHz);
    json.key("stopPoint").integer(report.stopPoint);
    json.key("stopPointHz").number(report.stopPointHz);

    json.key("account").beginObject();
    // One object is written per point class, in the order kindNames lists them, each keyed by its
    // name and holding that class's points and energy.
    for (const KindName<PointClass>& named : kindNames<PointClass>()) {
        const ClassTally& tally = report.account[named.kind];
        json.key(named.name).beginObject();
        json.key("points").integer(tally.points);
        json.key("energy").number(tally.energy);
        json.endObject();
    }
    json.endObject();
    // The total comes from account.energy() and can be infinite; number() then writes it as 1e999.
    json.key("energy").number(report.account.energy());

    json.key("warnings").beginArray();
    for (const RunWarning& warning : report.warningList()) {
        // warningSentence fills the buffer and returns the sentence's length, so the view passed
        // to string() covers only what was written.
        char sentence[kMaxWarningSentence];
        json.beginObject();
        kind(json.key("kind"), warning.kind);
        json.key("line").integer(warning.line);
        json.key("point").integer(warning.point);
        json.key("sentence").string({sentence, warningSentence(warning, sentence)});
        json.endObject();
    }
    json.endArray();

    // The key is written before the branch, so its value is either the stop line's object or null.
    json.key("stopLine");
    // The stop line is written only when the report holds a StoppedAtText warning.
    if (report.find(WarningKind::StoppedAtText) != nullptr) {
        json.beginObject();
        json.key("text").string(report.stopLine.text());
        writeFormat(json.key("holds"), report.stopLine.holds);
        json.endObject();
    } else {
        json.null();
    }

    json.key("shortfalls").beginArray();
    for (const Shortfall shortfall : report.shortfalls()) kind(json, shortfall);
    json.endArray();
    json.endObject();
}

void writeLimits(JsonText& json) {
    json.beginObject();
    json.key("maxPoints").integer(kMaxPoints);
    json.key("topSummedHz").number(kTopSummedFrequencyHz);
    json.key("gridTopHz").number(kGridTopCentreHz);
    json.key("amplitudeFloor").number(kAmplitudeFloor);
    json.endObject();
}

void writeProblems(JsonText& json, const AnswerProblems& problems) {
    json.beginArray();
    // The three answers are checked in a fixed order: header lines, resolution, then the whole
    // request. Any that are None are skipped, so answers with no problems give an empty array.
    for (const RequestProblem problem : {problems.headerLines, problems.resolution, problems.request}) {
        if (problem == RequestProblem::None) continue;
        json.beginObject();
        kind(json.key("problem"), problem);
        kind(json.key("field"), fieldOf(problem));
        json.key("words").string(problemWords(problem));
        json.endObject();
    }
    json.endArray();
}

void writeConversion(JsonText& json, const TranscribedRun& run) {
    json.beginObject();
    // A default AnswerProblems has every field at None, so a finished conversion always reports
    // "problems": [].
    writeProblems(json.key("problems"), {});
    writeReport(json.key("report"), run.report);
    // The value is cast because integer() takes a signed 64-bit value.
    json.key("recordsAt").integer(static_cast<std::int64_t>(run.recordsAt));
    writeLimits(json.key("limits"));
    json.endObject();
}

}  // namespace corvalen
