// Writes the reports that the page's status is tested on (tests/web/unit/fixtures/reports.json): real runs of the core, as the engine hands them to the page.
//
// The page's status is a function of the JSON that the engine writes of a
// run. Its unit tests run under Node, without the engine; so that they are
// not tested on reports written by hand, which would not notice a kind
// renamed or a field changed in the core, they take these: the core's own
// runs on small files, written by the engine's own JSON writer. This program
// makes them, and a ctest checks that the committed file is what the
// current core makes.
//
// Usage: report_fixtures EXAMPLES_DIR --check FIXTURES   (fails when they differ)
//        report_fixtures EXAMPLES_DIR --write FIXTURES   (after a change to the core's reports)
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "console/transcript.h"
#include "support/memory_file.h"
#include "web/report_json.h"

namespace {

using namespace corvalen;

struct Fixture {
    std::string name;
    std::string file;
    Request request;
    std::size_t readFailsAt = SIZE_MAX;
    std::size_t writeLimit = SIZE_MAX;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string lines(std::initializer_list<const char*> each) {
    std::string text;
    for (const char* line : each) text += std::string(line) + "\n";
    return text;
}

// A spectrum of `count` points from `first` Hz, `step` apart, amplitude `amplitude`,
// with a tone of 1 at every 1000th point.
std::string spectrum(long count, double first, double step, const char* amplitude) {
    std::string text;
    for (long i = 0; i < count; ++i) {
        text += std::to_string(first + static_cast<double>(i) * step);
        text += i % 1000 == 500 ? " 1\n" : std::string(" ") + amplitude + "\n";
    }
    return text;
}

// Commas between the columns for longer than recognition looks, then a
// line with a semicolon, which the plain reading does not change.
std::string commasThenASemicolon() {
    std::string text = "Hz,EU\n";
    for (int i = 1; text.size() <= kExportSampleBytes; ++i) text += std::to_string(i) + "e-1,1\n";
    return text + "2000;1\n";
}

Request rms(double resolution, std::int64_t headerLines = 0, ReadAs as = ReadAs::Program) {
    return Request{Reading{as}, headerLines, AmplitudeFormat::Rms, resolution};
}

std::string fixtures(const std::string& examples) {
    const std::string example = readFile(examples + "/machine_spectrum.txt");
    const Request examplePeak{Reading{}, 3, AmplitudeFormat::Peak, 10.0};
    Request example1000 = examplePeak;
    example1000.resolution = 1000.0;
    Request example001 = examplePeak;
    example001.resolution = 0.01;
    const Fixture all[] = {
        {"example", example, examplePeak},
        {"exampleAt1000Hz", example, example1000},
        {"exampleAt0.01Hz", example, example001},
        {"tonesTo51200Hz", spectrum(40960, 1.25, 1.25, "0.001"), rms(10.0)},
        {"frequenciesFall", lines({"100 1", "200 1", "300 1", "100 2", "200 2"}), rms(100.0)},
        {"stopsAmongNumbers", lines({"100 1", "200 2", "End of block 1", "300 3"}), rms(100.0)},
        {"stopsAtAHeaderLine", lines({"Survey", "Hz EU", "100 1"}), rms(10.0, 1)},
        {"stopsAtALongLine", lines({"100 1", std::string(100, 'x').c_str()}), rms(10.0)},
        {"semicolonsReadAsTheProgram", lines({"Frequency;Magnitude", "1.25;0.5", "2.5;0.25"}), rms(10.0, 1)},
        {"decimalCommasReadAsTheProgram", lines({"Hz EU", "0,00  2,5e-03", "1,25  1,4e-03"}), rms(5.0, 1)},
        {"anotherLayoutReadPlainly", commasThenASemicolon(), rms(10.0, 1, ReadAs::Recognised)},
        {"noPointRead", lines({"Header one", "Header two"}), rms(10.0, 2)},
        {"threeColumnsReadAsTheProgram", lines({"Hz A B", "10 1 2", "20 3 4", "30 5 6"}), rms(10.0, 1)},
        {"threeColumnsReadPlainly", lines({",Hz,A,B", "0,10,1,2", "1,20,3,4", "2,30,5,6"}),
         rms(10.0, 1, ReadAs::Recognised)},
        {"tooManyPoints", spectrum(200000, 0.05, 0.05, "0.001"), rms(0.05)},
        {"zeroAmplitudes", lines({"10 0", "20 0", "30 0"}), rms(10.0)},
        // The page refuses a resolution of 0; the report still has its words.
        {"noBandWidth", lines({"10 1", "20 2"}), rms(0.0)},
        {"energyBeyondADouble", lines({"10 1e200", "20 1e200"}), rms(10.0)},
        {"readFails", lines({"10 1", "20 2"}), rms(10.0), 4},
        {"writeFails", lines({"10 1", "20 2"}), rms(10.0), SIZE_MAX, 8},
    };
    auto memory = std::make_unique<ConversionMemory>();
    // One fixture a line, so that a change shows in a diff as the runs it changes.
    std::string made = "{\n";
    const auto add = [&](const std::string& name, const TranscribedRun& run) {
        JsonText json;
        json.string(name);
        made += json.text() + ":";
        json.clear();
        writeConversion(json, run);
        made += json.text() + ",\n";
    };
    for (const Fixture& fixture : all) {
        testing::MemoryFile input(fixture.file);
        input.failReadsAt(fixture.readFailsAt);
        testing::MemoryFile output;
        output.failWritesBeyond(fixture.writeLimit);
        testing::MemoryFile console;
        char buffer[4096];
        ByteSink consoleSink(console, buffer, sizeof buffer);
        const TranscribedRun run =
            convertTranscribed(fixture.request, input, output, *memory, consoleSink, "in.txt", "out.txt");
        add(fixture.name, run);
    }
    add("noMemory", TranscribedRun{RunReport{.end = RunEnd::NoMemory}, 0});
    made.erase(made.size() - 2, 1);  // the last comma
    return made + "}\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[2] : "";
    if (mode != "--check" && mode != "--write") {
        std::cerr << "usage: report_fixtures EXAMPLES_DIR --check|--write FIXTURES\n";
        return 2;
    }
    const std::string made = fixtures(argv[1]);
    if (mode == "--write") {
        std::ofstream(argv[3], std::ios::binary) << made;
        return 0;
    }
    if (readFile(argv[3]) != made) {
        std::cerr << argv[3] << " is not what the core reports now: the page's status is tested on stale reports.\n"
                  << "Write them anew with: report_fixtures " << argv[1] << " --write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
