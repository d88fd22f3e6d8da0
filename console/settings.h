// The answers of the dialogue and the two open files: what the run needs from the user.
//
// The dialogue fills one RunSettings; every later stage only reads it. The
// start values are what a question keeps when its answer cannot be read. The
// settings own the two files, so whoever holds them decides when they close.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "rebin/request.h"
#include "rebin/spectrum_reader.h"

namespace corvalen {

struct RunSettings {
    std::string inputName;
    std::string outputName;
    std::int32_t headerLines = 0;
    AmplitudeFormat amplitudeFormat = AmplitudeFormat::Rms;
    double resolution = 0.0;
    platform::File input;   // open for reading
    platform::File output;  // open for writing, created or truncated
};

// What the answers ask of the conversion: the file read as the program reads it.
inline Request requestOf(const RunSettings& settings) {
    return {Reading{}, settings.headerLines, settings.amplitudeFormat, settings.resolution};
}

}  // namespace corvalen
