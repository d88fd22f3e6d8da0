// The name proposed for a conversion's output: the input's name with the resolution in it.
//
// The page proposes it in its form and the command line names every output
// in a folder by it, so the rule stands here once: machine_spectrum.txt at a
// resolution of 10 Hz gives machine_spectrum_10hz.txt. The resolution is
// written as the user gave it, so the name says what was asked. An export
// read as plain numbers gives a .txt file, since the output is no export,
// and so does a name without an extension.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

// `inputName` is a file's own name, without its folder.
std::string proposedOutputName(std::string_view inputName, std::string_view resolutionText, bool readAsExport);

}  // namespace corvalen
