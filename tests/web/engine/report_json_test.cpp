// Tests the JSON text that the engine hands the page: text from the user's file written as valid UTF-8 and escaped, doubles that read back the same, every kind by its name.
#include "web/report_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "support/memory_file.h"

namespace corvalen {
namespace {

// Writes the bytes through a fresh JsonText as one string, so each case compares the whole
// literal, quotes included.
std::string asString(std::string_view bytes) {
    JsonText json;
    json.string(bytes);
    return json.text();
}

TEST(ReportJson, TextIsValidUtf8AndEscaped) {
    struct Case {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"quote\" and a \\", "\"a \\\"quote\\\" and a \\\\\""},
        {"tab\tCR\rNUL" + std::string(1, '\0') + "DEL\x7F", "\"tab\\u0009CR\\u000dNUL\\u0000DEL\\u007f\""},
        {"Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xB5", "\"Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xB5\""},
        // Windows-1252's ö, a stray continuation byte, a cut sequence at the end (a line cut to fit).
        {"Gr\xF6\xDF" "e", "\"Gr\xEF\xBF\xBD\xEF\xBF\xBD" "e\""},
        {"\x80x", "\"\xEF\xBF\xBDx\""},
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        // Overlong forms, a surrogate and a value beyond U+10FFFF are no characters.
        {"\xC0\xAF \xE0\x80\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    // The std::string carries its length into the string_view, so the third case's zero byte
    // reaches the writer instead of ending the text.
    for (const Case& c : cases) EXPECT_EQ(asString(c.bytes), c.json) << c.bytes;
}

// Finite values are written with up to 17 significant digits and trailing zeros dropped (0.05 as
// 5.0000000000000003e-2, 10000 as 1e4); infinities become 1e999, which overflows back to infinity
// when read, and NaN, which JSON cannot hold, becomes null.
TEST(ReportJson, NumbersReadBackAsTheSameDouble) {
    struct Case {
        double value;
        const char* json;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {10000.0, "1e4"},
        {0.05, "5.0000000000000003e-2"},
        {1999.995, "1.9999949999999999e3"},
        {-2.5, "-2.5"},
        {5e-324, "4.9406564584124654e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {std::numeric_limits<double>::infinity(), "1e999"},
        {-std::numeric_limits<double>::infinity(), "-1e999"},
        {std::nan(""), "null"},
    };
    for (const Case& c : cases) {
        JsonText json;
        json.number(c.value);
        EXPECT_EQ(json.text(), c.json) << c.value;
        // NaN never equals itself, so only finite values are read back. The comparison cannot tell
        // -0 from 0; the sign of zero is checked by the exact text alone.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::strtod(json.text().c_str(), nullptr), c.value) << c.json;
        }
    }
}

TEST(ReportJson, AReportNamesItsKindsAndQuotesTheLineWhereReadingStopped) {
    auto memory = std::make_unique<ConversionMemory>();
    testing::MemoryFile input("Hz EU\n100 1\n150 2\nEnd \"of\" data\n");
    testing::MemoryFile output;
    testing::MemoryFile console;
    char buffer[512];
    ByteSink consoleSink(console, buffer, sizeof buffer);
    const TranscribedRun run = convertTranscribed(Request{Reading{}, 1, AmplitudeFormat::Rms, 100.0}, input, output,
                                                  *memory, consoleSink, "in.txt", "out.txt");
    JsonText json;
    writeConversion(json, run);
    const std::string& text = json.text();
    for (const char* expected :
         {"{\"problems\":[],\"report\":{\"end\":\"done\",\"failureWords\":\"\",\"points\":2,\"records\":2,",
          "\"warnings\":[{\"kind\":\"stoppedAtText\",\"line\":4,\"point\":2,\"sentence\":\"line 4 holds text that "
          "is not a number; the rest of the file is not read.\"}]",
          "\"stopLine\":{\"text\":\"End \\\"of\\\" data\",\"holds\":{\"encoding\":\"utf8\"",
          "\"reported\":{\"points\":2,\"energy\":5}", "\"shortfalls\":[]",
          "\"limits\":{\"maxPoints\":199999,\"topSummedHz\":1e4,\"gridTopHz\":1.2e4,\"amplitudeFloor\":9.9999999999999995e-21}}"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin " << text;
    }
    // A report without a stop has no stop line.
    JsonText quiet;
    // A default RunReport has no stop, and its stop line is still written, as null.
    writeReport(quiet, RunReport{});
    EXPECT_NE(quiet.text().find("\"stopLine\":null"), std::string::npos) << quiet.text();
}

TEST(ReportJson, TheProblemsOfAFormsAnswersNameTheirFieldsInTheCoresWords) {
    JsonText json;
    // The None entry adds nothing: the expected array holds only the two problems, each with its
    // name, its form field and the core's sentence.
    writeProblems(json, {RequestProblem::HeaderLinesNotWhole, RequestProblem::ResolutionNotAboveZero,
                         RequestProblem::None});
    EXPECT_EQ(json.text(),
              "[{\"problem\":\"headerLinesNotWhole\",\"field\":\"headerLines\",\"words\":\"the header lines to skip "
              "must be a whole number, such as 0 or 3\"},{\"problem\":\"resolutionNotAboveZero\",\"field\":"
              "\"resolution\",\"words\":\"the resolution must be above 0 Hz: no band has any width otherwise, so no "
              "band could be written\"}]");
}

}  // namespace
}  // namespace corvalen
