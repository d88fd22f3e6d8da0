// The stages of one conversion, in their order, and their ways out.
#include "rebin/conversion.h"

#include <algorithm>

namespace corvalen {

RequestInput::RequestInput(const Reading& reading, ByteReader& file, ConversionMemory& memory) : reader_(&file) {
    if (reading.as == ReadAs::Program) return;
    sample_ = readExportSample(file, memory.sample, sizeof memory.sample);
    format_ = recogniseExport(sample_.bytes, sample_.wholeFile);
    if (reading.as == ReadAs::Stated) {
        // The columns are those of the stated layout, not of the one recognised.
        format_ = recogniseExport(sample_.bytes, sample_.wholeFile, reading.separator, reading.decimalMark);
        format_.firstDataLine = 0;
    }
    plain_.emplace(file, format_, memory.scratch, sizeof memory.scratch, sample_);
    reader_ = &*plain_;
}

std::int32_t RequestInput::headerLines(std::int64_t asked) const {
    if (asked != kHeaderLinesAboveData) return static_cast<std::int32_t>(asked);
    return static_cast<std::int32_t>(std::min<std::int64_t>(format_.firstDataLine, INT32_MAX));
}

namespace {

// A file that cannot be read to its end would give a result that looks
// complete but is not: the run ends there, and nothing is written.
RunReport readFailed(RunReport report) {
    report.reading = ReadEnd::ReadFailed;
    report.end = RunEnd::ReadFailed;
    return report;
}

// The report of how the input is read, before anything of it is.
RunReport readingReport(const Request& request, const RequestInput& text, std::int32_t headerLines) {
    RunReport report;
    report.readAs = request.reading.as;
    report.format = text.format();
    report.headerLines = headerLines;
    return report;
}

}  // namespace

// Each way out is marked unlikely, which keeps the stages' loops, inlined
// here, compiled for speed (the top CMakeLists.txt says why).
RunReport convertSpectrum(ByteSource& input, ByteSink& output, const Request& request, std::int32_t headerLines,
                          InputSpectrum& spectrum, BandTable& bands, ConversionStages& stages) {
    stages.headerNext();
    skipHeaderLines(input, headerLines);
    if (input.failed()) [[unlikely]] return readFailed({});
    stages.pairsNext();
    RunReport report = readSpectrum(input, request.amplitude, spectrum);
    report.readAs = request.reading.as;
    report.headerLines = headerLines;
    stages.pairsRead(report);
    if (report.end == RunEnd::ReadFailed) [[unlikely]] return report;
    stages.gridNext();
    buildBandGrid(request.resolution, bands);
    report.lastBand = bands.lastBand;
    report.reachingResolutionHz = finestResolutionReaching(kTopSummedFrequencyHz);
    stages.summationNext(spectrum, bands);
    sumBandEnergy(spectrum, bands, report);
    stages.reportNext(output);
    writeBandReport(spectrum, bands, output, report);
    if (!output.flush()) [[unlikely]] report.end = RunEnd::WriteFailed;
    judge(report);
    return report;
}

RunReport convertRequest(const Request& request, ByteReader& input, ByteWriter& output, ConversionMemory& memory,
                         ConversionStages& stages) {
    RequestInput text(request.reading, input, memory);
    const std::int32_t headerLines = text.headerLines(request.headerLines);
    ByteSource source(text.reader(), memory.inputBuffer, sizeof memory.inputBuffer);
    ByteSink sink(output, memory.outputBuffer, sizeof memory.outputBuffer);
    RunReport report = convertSpectrum(source, sink, request, headerLines, memory.spectrum, memory.bands, stages);
    report.format = text.format();
    report.headerLines = headerLines;
    return report;
}

RunReport readRequest(const Request& request, ByteReader& input, ConversionMemory& memory) {
    RequestInput text(request.reading, input, memory);
    const std::int32_t headerLines = text.headerLines(request.headerLines);
    ByteSource source(text.reader(), memory.inputBuffer, sizeof memory.inputBuffer);
    skipHeaderLines(source, headerLines);
    if (source.failed()) return readFailed(readingReport(request, text, headerLines));
    RunReport report = readSpectrum(source, request.amplitude, memory.spectrum);
    report.readAs = request.reading.as;
    report.format = text.format();
    report.headerLines = headerLines;
    judge(report);
    return report;
}

}  // namespace corvalen
