// The stages of one conversion, in their order, and their ways out.
#include "rebin/conversion.h"

#include <algorithm>

namespace corvalen {

RequestInput::RequestInput(const Reading& reading, ByteReader& file, ConversionMemory& memory) : reader_(&file) {
    sample_ = readExportSample(file, memory.sample, sizeof memory.sample);
    const ExportFormat found = recogniseExport(sample_.bytes, sample_.wholeFile);
    switch (reading.as) {
        case ReadAs::Program:
            // The bytes as they are: a format that changes none passes them through.
            pairedAcross_ = columnsBeyondPair(found);
            break;
        case ReadAs::Stated:
            // The columns are those of the stated layout, not of the one recognised.
            format_ = recogniseExport(sample_.bytes, sample_.wholeFile, reading.separator, reading.decimalMark);
            break;
        case ReadAs::Recognised: format_ = found; break;
    }
    // Names come from the line above the first data line.
    asked_ = !reading.column.empty();
    if (asked_) {
        pick_ = pickColumn(sample_.bytes, format_, reading.column);
        if (pick_.reason == ColumnPickReason::Picked) format_.magnitudeColumn = pick_.column;
    } else {
        pick_ = {ColumnPickReason::Picked, format_.magnitudeColumn};
    }
    // A stated layout holds from the first line on, and skips only the
    // header lines that the request gives.
    if (reading.as == ReadAs::Stated) format_.firstDataLine = 0;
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

// What the report says of how the input is read, whatever else it says.
void sayReading(RunReport& report, const Request& request, const RequestInput& text, std::int32_t headerLines) {
    report.readAs = request.reading.as;
    report.format = text.format();
    report.headerLines = headerLines;
    report.columnAsked = text.columnAsked();
    report.columnPick = text.columnPick();
    report.pairedAcross = text.pairedAcross();
}

// A column asked for that is no magnitude column of the export ends the
// request before anything is read from the data.
bool columnRefused(const RequestInput& text) { return text.columnPick().reason != ColumnPickReason::Picked; }

RunReport refusedColumn(const Request& request, const RequestInput& text, std::int32_t headerLines) {
    RunReport report;
    report.end = RunEnd::ColumnNotPicked;
    sayReading(report, request, text, headerLines);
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
    if (columnRefused(text)) return refusedColumn(request, text, headerLines);
    ByteSource source(text.reader(), memory.inputBuffer, sizeof memory.inputBuffer);
    ByteSink sink(output, memory.outputBuffer, sizeof memory.outputBuffer);
    RunReport report = convertSpectrum(source, sink, request, headerLines, memory.spectrum, memory.bands, stages);
    sayReading(report, request, text, headerLines);
    judge(report);
    return report;
}

RunReport readRequest(const Request& request, ByteReader& input, ConversionMemory& memory) {
    RequestInput text(request.reading, input, memory);
    const std::int32_t headerLines = text.headerLines(request.headerLines);
    if (columnRefused(text)) return refusedColumn(request, text, headerLines);
    ByteSource source(text.reader(), memory.inputBuffer, sizeof memory.inputBuffer);
    skipHeaderLines(source, headerLines);
    RunReport report;
    if (source.failed()) {
        report = readFailed({});
    } else {
        report = readSpectrum(source, request.amplitude, memory.spectrum);
    }
    sayReading(report, request, text, headerLines);
    judge(report);
    return report;
}

}  // namespace corvalen
