// The console's fixed texts, each written by one function: the dialogue and the run sequence say them between their stages, and the browser page's engine says the same texts of the run it converted.
//
// Why it is shaped so:
// - The page shows the console text of its run, byte for byte what the
//   program prints for the same answers. Were its texts a copy, a change to
//   one would go unnoticed in the other; so both say every text through
//   these functions, and only the order of the calls is each caller's own.
// - The texts are printf-style formats with one field at most; writing the
//   pieces directly keeps the exact bytes visible here and needs no
//   formatting library.
// - The progress between the conversion's stages is one ConversionStages,
//   told by the conversion itself, so that the markers stand where the
//   stages are on the console and in the page alike: a read that fails
//   while the header is skipped and one that fails among the pairs leave
//   the same report, but not the same text.
#pragma once

#include <cstdint>
#include <string_view>

#include "rebin/byte_sink.h"
#include "rebin/conversion.h"
#include "rebin/run_report.h"

namespace corvalen {

// ---- the dialogue (console/dialogue.cpp) ----

// The banner and the description, then the question for the input file name.
void sayBanner(ByteSink& console);
void sayInputQuestion(ByteSink& console);
void sayInputOpened(ByteSink& console, std::string_view inputName);
void sayHeaderQuestion(ByteSink& console);
void sayFormatQuestion(ByteSink& console);
void sayResolutionQuestion(ByteSink& console);
void sayOutputQuestion(ByteSink& console);
// The echo of the output name, before the output is opened.
void sayOutputName(ByteSink& console, std::string_view outputName);
void sayOutputOpened(ByteSink& console, std::string_view outputName);
// A file that did not open, or an output that names the input.
void sayDialogueFailure(ByteSink& console, RunEnd end, std::string_view name);

// The dialogue of a run whose two files opened, as the console shows it with
// the answers it read: for a front end that took the answers in a form.
void sayOpenedDialogue(ByteSink& console, std::string_view inputName, std::string_view outputName);

// ---- the run (console/run_sequence.cpp) ----

// No memory for the tables, before the dialogue.
void sayNoMemory(ByteSink& console);
// Where a failure waits for a key.
void sayPressAnyKey(ByteSink& console);

// The progress texts, each said as the conversion tells its stage and
// flushed before that stage's work starts. recordsNext() is told when the
// records are due, after marker 6, with the output file's sink.
class ProgressTexts : public ConversionStages {
public:
    explicit ProgressTexts(ByteSink& console) : console_(console) {}
    virtual ~ProgressTexts() = default;

    void headerNext() override;
    void pairsNext() override;
    void pairsRead(const RunReport& report) override;
    void gridNext() override;
    void summationNext(const InputSpectrum& spectrum, const BandTable& bands) override;
    void reportNext(ByteSink& output) override;

    // Bytes of console text before the first record; 0 before marker 6.
    std::uint64_t recordsAt() const { return recordsAt_; }

protected:
    virtual void recordsNext(ByteSink& /*output*/) {}

private:
    ByteSink& console_;
    std::uint64_t recordsAt_ = 0;
};

// What follows the records of a conversion that ended as `report`: the note
// and the completion text of a run that was done, or the failure of the
// file it could not read or write.
void sayRunEnd(ByteSink& console, const RunReport& report, std::string_view inputName, std::string_view outputName);

// A conversion of answers that a form took (the browser page's), with the
// console text that the program shows for the same answers: the dialogue of
// two files that opened, the progress, and how the run ended. The console
// repeats the records, which are the output's bytes: they belong in the text
// at recordsAt, 0 when the run ended before them.
struct TranscribedRun {
    RunReport report;
    std::uint64_t recordsAt = 0;
};
TranscribedRun convertTranscribed(const Request& request, ByteReader& input, ByteWriter& output,
                                  ConversionMemory& memory, ByteSink& console, std::string_view inputName,
                                  std::string_view outputName);

}  // namespace corvalen
