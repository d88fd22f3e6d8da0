// The dialogue: banner, the five questions, and the opening of both files.
//
// Answers are read from standard input with scanf-like rules: each question
// takes the longest fitting beginning of what is left, so one line may hold
// several answers and a failed answer leaves its text for the next question,
// while the setting keeps its start value. The dialogue ends the run when a
// file cannot be opened, or when the output name names the input file, which
// opening it for writing would destroy; the run sequence has ways out of its
// own (no memory, a failed read or write).
#pragma once

#include <string>

#include "console/settings.h"
#include "platform/platform.h"
#include "rebin/byte_sink.h"
#include "rebin/byte_source.h"
#include "rebin/run_report.h"

namespace corvalen {

// What the dialogue asks of the file system, so that a test can answer the
// questions with any names without a real file being created or emptied.
class FileSystem {
public:
    virtual platform::File openForReading(const std::string& name) = 0;
    virtual bool isSameFile(const platform::File& open, const std::string& name) = 0;
    virtual platform::File openForWriting(const std::string& name) = 0;

protected:
    ~FileSystem() = default;
};

// The real one.
FileSystem& systemFiles();

struct DialogueResult {
    // Done with both files open; otherwise the failure, whose message is
    // printed, with no file left open: the run ends with status 1.
    RunEnd end;
    RunSettings settings;

    bool filesOpen() const { return end == RunEnd::Done; }
};

DialogueResult askSettings(ByteSource& answers, ByteSink& console, FileSystem& files = systemFiles());

}  // namespace corvalen
