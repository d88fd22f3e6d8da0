// The proposed name of a conversion's output.
#include "rebin/output_name.h"

namespace corvalen {

std::string proposedOutputName(std::string_view inputName, std::string_view resolutionText, bool readAsExport) {
    // A leading dot names a hidden file rather than starting an extension.
    const std::size_t dot = inputName.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    const std::string_view stem = hasExtension ? inputName.substr(0, dot) : inputName;
    const std::string_view extension = hasExtension && !readAsExport ? inputName.substr(dot) : ".txt";
    std::string name(stem);
    name += '_';
    name += resolutionText;
    name += "hz";
    name += extension;
    return name;
}

}  // namespace corvalen
