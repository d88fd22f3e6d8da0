// Runs one request: reads its input (as the program reads it, or an export written plainly), then the header, the pairs, the grid, the sums and the records; and rebins points given as columns.
//
// The console program, the page and the Python package convert alike and
// fail alike, so the order of the stages and the ways out of them stand here
// once, and every way in ends in the same RunReport, judged (run_report.h).
// The conversion reads and writes through readers and writers over files it
// does not own: opening them, refusing an output that names the input
// (opening it would empty it) and closing them are the caller's work, at its
// own edge to the system, and the caller says so in the words of
// run_report.h. Between the stages it tells a ConversionStages, where the
// console shows its progress; the others show none.
//
// Why it is shaped so:
// - Everything a conversion works in is one block that its caller gets
//   once (ConversionMemory), so that a run allocates nothing: the console
//   gets it before its dialogue, the page keeps one for every conversion.
// - An export is read through the plain text reader, which streams: the
//   file's first bytes are read into the block, recognised, and handed back
//   before the rest of the file, every line where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "rebin/band_grid.h"
#include "rebin/band_report.h"
#include "rebin/byte_sink.h"
#include "rebin/byte_source.h"
#include "rebin/export_columns.h"
#include "rebin/export_format.h"
#include "rebin/frequency_order.h"
#include "rebin/plain_text_reader.h"
#include "rebin/request.h"
#include "rebin/run_report.h"
#include "rebin/spectrum_reader.h"
#include "rebin/tables.h"

namespace corvalen {

// Told before each stage, and what it found where someone shows it.
class ConversionStages {
public:
    virtual void headerNext() {}
    virtual void pairsNext() {}
    virtual void pairsRead(const RunReport&) {}
    virtual void gridNext() {}
    virtual void summationNext(const InputSpectrum&, const BandTable&) {}
    virtual void reportNext(ByteSink& /*output*/) {}

protected:
    ~ConversionStages() = default;
};

// Stages that nobody shows.
class QuietStages final : public ConversionStages {};

constexpr std::size_t kStreamBufferBytes = std::size_t{1} << 18;
constexpr std::size_t kPlainScratchBytes = std::size_t{1} << 18;

// Everything one conversion works in. Zero-filled memory holds it ready:
// its tables are plain arrays of doubles and counts, and its buffers bytes.
// What only an export touches comes last, so that memory that is faulted in
// as it is first touched costs a plain file nothing for it.
struct ConversionMemory {
    InputSpectrum spectrum;
    BandTable bands;
    char inputBuffer[kStreamBufferBytes];
    char outputBuffer[kStreamBufferBytes];
    char sample[kExportSampleBytes];   // an export's first bytes, recognised
    char scratch[kPlainScratchBytes];  // UTF-16 read before it is decoded
};

// The input's text for the byte source: the file itself, as the program
// reads it, or its export written plainly, of several magnitude columns
// the one picked. The encoding is always the one found in the first bytes,
// whatever the request states: it has no other reading. The file's first
// bytes are read and recognised also where the program's reading takes
// them as they are, so that a file of more than two columns, whose numbers
// that reading pairs across them, is told. It keeps what it was given for
// as long as it reads.
class RequestInput {
public:
    // Reads the file's first bytes into the memory's sample.
    RequestInput(const Reading& reading, ByteReader& file, ConversionMemory& memory);
    RequestInput(const RequestInput&) = delete;
    RequestInput& operator=(const RequestInput&) = delete;

    ByteReader& reader() { return *reader_; }
    const ExportFormat& format() const { return format_; }
    // Whether a column was asked for, which one, and whether it is read.
    bool columnAsked() const { return asked_; }
    const ColumnPick& columnPick() const { return pick_; }
    // Read as the program reads it, a file of more than two columns.
    const ColumnsBeyondPair& pairedAcross() const { return pairedAcross_; }
    // The header lines to skip for the request's count: those above the
    // first data line where the request leaves them to the file. The
    // format's first data line is 0 for the program's reading, a stated
    // export, and an export without data lines, so these skip none.
    std::int32_t headerLines(std::int64_t asked) const;

private:
    ByteReader* reader_;
    ExportFormat format_;
    ExportSample sample_;
    bool asked_ = false;
    ColumnPick pick_{ColumnPickReason::Picked, 1};
    ColumnsBeyondPair pairedAcross_;
    std::optional<PlainTextReader> plain_;
};

// Converts one request's input into its output, which is flushed, not
// closed. The report's end is Done, ReadFailed (nothing was written),
// WriteFailed, or ColumnNotPicked (nothing was read after the first bytes,
// nothing written); the request is taken as it is (the caller checks it,
// or, as the console does, passes every answer on).
RunReport convertRequest(const Request& request, ByteReader& input, ByteWriter& output, ConversionMemory& memory,
                         ConversionStages& stages);

// Reads one request's input into memory.spectrum, without the grid: the
// report's end is Done, ReadFailed or ColumnNotPicked.
RunReport readRequest(const Request& request, ByteReader& input, ConversionMemory& memory);

// The stages after the input is open, over the streams the caller made (the
// console's, whose records echo to its console). The report's end is Done,
// ReadFailed or WriteFailed.
RunReport convertSpectrum(ByteSource& input, ByteSink& output, const Request& request, std::int32_t headerLines,
                          InputSpectrum& spectrum, BandTable& bands, ConversionStages& stages);

// The grid, the sums and the report's rule over points given as columns, in
// the order given and of any count: visit(b) for each band that the report
// would write, its amplitude in bands.sum[b]. Warns, as the reader does,
// when the frequencies fall.
template <class Visit>
RunReport rebinPoints(SpectrumPoints points, double resolution, BandTable& bands, Visit&& visit) {
    RunReport report;
    report.points = points.count;
    warnIfFrequenciesFall(points, report);
    buildBandGrid(resolution, bands);
    report.lastBand = bands.lastBand;
    report.reachingResolutionHz = finestResolutionReaching(kTopSummedFrequencyHz);
    sumBandEnergy(points, bands, report);
    report.records = forEachReportedBand(bands, finishBandAmplitudes(points, bands, report), visit);
    judge(report);
    return report;
}

}  // namespace corvalen
