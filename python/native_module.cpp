// The extension module corvalen._native: the program's reader, band rule and conversion over numpy arrays and open descriptors.
//
// Thin on purpose: corvalen/__init__.py checks the arguments, opens and
// closes the files and turns the outcomes into Python's warnings and
// exceptions; here the library itself runs, with the interpreter's lock
// released so that threads convert in parallel, and its tables become numpy
// arrays. Each call has tables of its own, so calls share nothing.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "rebin/band_grid.h"
#include "rebin/band_report.h"
#include "rebin/conversion.h"
#include "rebin/spectrum_reader.h"
#include "rebin/tables.h"

namespace py = pybind11;

namespace corvalen::python {
namespace {

using Doubles = py::array_t<double, py::array::c_style>;

constexpr std::size_t kBufferBytes = 1 << 18;

AmplitudeFormat formatOf(bool peak) { return peak ? AmplitudeFormat::Peak : AmplitudeFormat::Rms; }

// The sentences of the reader's warnings, as the console tells them but
// without its lead and the space after each.
std::vector<std::string> warningSentences(const ReadOutcome& outcome) {
    class Text final : public ByteWriter {
    public:
        bool writeAll(const char* data, std::size_t size) override {
            text.append(data, size);
            return true;
        }
        std::string text;
    } told;
    char buffer[256];
    ByteSink sink(told, buffer, sizeof buffer);
    writeReadingWarnings(outcome, sink);
    sink.flush();

    std::vector<std::string> sentences;
    const std::string_view text = told.text;
    for (std::size_t at = text.find(kWarningLead); at != std::string_view::npos;) {
        const std::size_t start = at + kWarningLead.size();
        at = text.find(kWarningLead, start);
        std::string_view sentence = text.substr(start, at == std::string_view::npos ? at : at - start);
        if (!sentence.empty() && sentence.back() == ' ') sentence.remove_suffix(1);
        sentences.emplace_back(sentence);
    }
    return sentences;
}

// A numpy array that owns the vector's doubles, without a copy.
py::array_t<double> arrayOf(std::vector<double>&& values) {
    auto owned = std::make_unique<std::vector<double>>(std::move(values));
    py::capsule owner(owned.get(), [](void* vector) { delete static_cast<std::vector<double>*>(vector); });
    const std::vector<double>* vector = owned.release();  // the capsule's now
    return py::array_t<double>(static_cast<py::ssize_t>(vector->size()), vector->data(), owner);
}

// The tables come from calloc, whose large blocks are fresh pages known to
// be zero: nothing is written before the library fills a slot, and pages
// that no point or band reaches are never touched. Zero-filled memory holds
// zero-filled tables, since the tables are plain arrays of doubles and
// counts (and buffers of bytes), whose objects the memory provides.
struct Free {
    void operator()(void* memory) const { std::free(memory); }
};
template <class Table>
using Zeroed = std::unique_ptr<Table, Free>;

template <class Table>
Zeroed<Table> zeroed() {
    auto* table = static_cast<Table*>(std::calloc(1, sizeof(Table)));
    if (table == nullptr) throw std::bad_alloc();
    return Zeroed<Table>(table);
}
using SpectrumTable = Zeroed<InputSpectrum>;

// The two columns' points as numpy arrays that share the table, without a copy.
py::tuple arraysOf(SpectrumTable spectrum) {
    const auto count = static_cast<py::ssize_t>(spectrum->count);
    py::capsule owner(spectrum.get(), [](void* owned) { Free()(owned); });
    const InputSpectrum* table = spectrum.release();  // the capsule's now
    return py::make_tuple(py::array_t<double>(count, table->frequency.data(), owner),
                          py::array_t<double>(count, table->amplitude.data(), owner));
}

py::tuple readSpectrumFrom(int fd, std::int32_t headerLines, bool peak) {
    SpectrumTable spectrum = zeroed<InputSpectrum>();
    auto buffer = std::make_unique<char[]>(kBufferBytes);
    platform::BorrowedFile file(fd);
    bool failed = false;
    ReadOutcome outcome;
    {
        py::gil_scoped_release unlocked;
        ByteSource input(file, buffer.get(), kBufferBytes);
        skipHeaderLines(input, headerLines);
        failed = input.failed();
        if (!failed) {
            outcome = readSpectrum(input, formatOf(peak), *spectrum);
            failed = outcome.end == ReadEnd::ReadFailed;
        }
    }
    if (failed) return py::make_tuple(py::none(), py::none(), py::list(), file.error());
    const py::tuple arrays = arraysOf(std::move(spectrum));
    return py::make_tuple(arrays[0], arrays[1], warningSentences(outcome), 0);
}

py::tuple rebinPoints(const Doubles& frequency, const Doubles& amplitude, double resolution) {
    if (frequency.size() != amplitude.size()) throw py::value_error("frequency and amplitude differ in length");
    if (frequency.size() > std::numeric_limits<long>::max()) throw py::value_error("too many points");
    const SpectrumPoints points{frequency.data(), amplitude.data(), static_cast<long>(frequency.size())};
    std::vector<double> centres, amplitudes;
    {
        py::gil_scoped_release unlocked;
        const auto bands = zeroed<BandTable>();
        buildBandGrid(resolution, *bands);
        sumBandEnergy(points, *bands);
        const long stop = finishBandAmplitudes(points, *bands);
        for (long b = 1; b < stop; ++b) {
            if (!isReported(*bands, b)) continue;
            centres.push_back(bands->centre[b]);
            amplitudes.push_back(bands->sum[b]);
        }
    }
    return py::make_tuple(arrayOf(std::move(centres)), arrayOf(std::move(amplitudes)));
}

// Everything one conversion works in, got at once.
struct ConversionMemory {
    InputSpectrum spectrum;
    BandTable bands;
    char inputBuffer[kBufferBytes];
    char outputBuffer[kBufferBytes];
};

// The package shows no progress between the stages.
class Quiet final : public ConversionStages {};

py::tuple convertDescriptors(int inputFd, int outputFd, std::int32_t headerLines, bool peak, double resolution) {
    platform::BorrowedFile input(inputFd), output(outputFd);
    ConversionOutcome outcome;
    long points = 0;
    {
        py::gil_scoped_release unlocked;
        const auto memory = zeroed<ConversionMemory>();
        ByteSource source(input, memory->inputBuffer, sizeof memory->inputBuffer);
        ByteSink sink(output, memory->outputBuffer, sizeof memory->outputBuffer);
        Quiet quiet;
        outcome = convertSpectrum(source, sink, {headerLines, formatOf(peak), resolution}, memory->spectrum,
                                  memory->bands, quiet);
        points = memory->spectrum.count;
    }
    switch (outcome.end) {
        case ConversionEnd::ReadFailed: return py::make_tuple("read", input.error(), py::list(), 0, 0);
        case ConversionEnd::WriteFailed: return py::make_tuple("write", output.error(), py::list(), 0, 0);
        case ConversionEnd::Written: break;
    }
    return py::make_tuple("written", 0, warningSentences(outcome.reading), points, outcome.records);
}

}  // namespace
}  // namespace corvalen::python

PYBIND11_MODULE(_native, module) {
    using namespace corvalen;
    module.doc() = "The program's reader, band rule and conversion; corvalen's public functions wrap these.";
    module.attr("__version__") = CORVALEN_VERSION;
    module.attr("MAX_POINTS") = kMaxPoints;
    module.attr("FAILED_TO_OPEN") = std::string(kFailedToOpen);
    module.attr("OUTPUT_IS_INPUT") = std::string(kOutputIsInput);
    module.attr("FAILED_TO_READ") = std::string(kFailedToRead);
    module.attr("FAILED_TO_WRITE") = std::string(kFailedToWrite);
    module.def("read_spectrum", &python::readSpectrumFrom, py::arg("fd"), py::arg("header_lines"), py::arg("peak"),
               "(frequency, amplitude, warnings, 0), or (None, None, [], errno) when a read failed.");
    module.def("rebin", &python::rebinPoints, py::arg("frequency"), py::arg("amplitude"), py::arg("resolution"),
               "(centre, amplitude) of the bands that the report writes.");
    module.def("convert", &python::convertDescriptors, py::arg("input_fd"), py::arg("output_fd"),
               py::arg("header_lines"), py::arg("peak"), py::arg("resolution"),
               "(end, errno, warnings, points, records); end is 'written', 'read' or 'write'.");
}
