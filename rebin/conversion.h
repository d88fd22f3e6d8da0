// Converts one open input into one open output: header, pairs, grid, sums, records.
//
// The console program and the Python package convert a file alike and fail
// alike, so the order of the stages and the ways out of them stand here once.
// The conversion reads and writes byte streams over files it does not own:
// opening them, refusing an output that names the input (opening it would
// empty it) and closing them are the caller's work, at its own edge to the
// system, and the caller says so in the same words, which stand here too.
// Between the stages it tells a ConversionStages, where the console shows
// its progress; the package shows none.
#pragma once

#include <cstdint>
#include <string_view>

#include "rebin/byte_sink.h"
#include "rebin/byte_source.h"
#include "rebin/spectrum_reader.h"
#include "rebin/tables.h"

namespace corvalen {

// The words of the run's failures; the file's name follows them after ": ".
constexpr std::string_view kFailedToOpen = "Failed to open file";
constexpr std::string_view kOutputIsInput = "Output file is the input file";
constexpr std::string_view kFailedToRead = "Failed to read file";
constexpr std::string_view kFailedToWrite = "Failed to write file";

struct ConversionSettings {
    std::int32_t headerLines = 0;
    AmplitudeFormat amplitudeFormat = AmplitudeFormat::Rms;
    double resolution = 0.0;
};

// Told before each stage, and what it found where someone shows it.
class ConversionStages {
public:
    virtual void headerNext() {}
    virtual void pairsNext() {}
    virtual void pairsRead(const ReadOutcome&) {}
    virtual void gridNext() {}
    virtual void summationNext(const InputSpectrum&, const BandTable&) {}
    virtual void reportNext(ByteSink& /*output*/) {}

protected:
    ~ConversionStages() = default;
};

enum class ConversionEnd {
    Written,      // every record reached the output's writer
    ReadFailed,   // the input could not be read to its end; nothing was written
    WriteFailed,  // the output's writer refused some of the records
};

struct ConversionOutcome {
    ConversionEnd end = ConversionEnd::Written;
    ReadOutcome reading;  // also after a failed read, for its warnings
    long records = 0;     // records handed to the output
};

// The tables are the caller's, so that a run allocates nothing; the output
// is flushed, not closed.
ConversionOutcome convertSpectrum(ByteSource& input, ByteSink& output, const ConversionSettings& settings,
                                  InputSpectrum& spectrum, BandTable& bands, ConversionStages& stages);

}  // namespace corvalen
