// The extension module corvalen._native: the program's reader, band rule and conversion over numpy arrays and open descriptors.
//
// Thin on purpose: corvalen/__init__.py checks the arguments, opens and
// closes the files and turns the outcomes into Python's warnings and
// exceptions; here the library itself runs, with the interpreter's lock
// released so that threads convert in parallel, and its tables become numpy
// arrays. Every call hands back the core's outcome as a bound object (how
// it ended, its counts, its warnings as kinds and lines), never as text to
// take apart. Each call has tables of its own, so calls share nothing.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "python/descriptor_io.h"
#include "rebin/conversion.h"
#include "rebin/run_outcome.h"
#include "rebin/spectrum_reader.h"
#include "rebin/tables.h"

namespace py = pybind11;

namespace corvalen::python {
namespace {

using Doubles = py::array_t<double, py::array::c_style>;

constexpr std::size_t kBufferBytes = 1 << 18;

AmplitudeFormat formatOf(bool peak) { return peak ? AmplitudeFormat::Peak : AmplitudeFormat::Rms; }

// What a call did: the core's outcome, and the system's error number of a
// failed read or write, which Python's OSError carries.
struct Outcome {
    RunOutcome run;
    int error = 0;
};

// A warning's sentence, as the console tells it after "Warning: ".
std::string sentenceOf(const RunWarning& warning) {
    char sentence[kMaxWarningSentence];
    return {sentence, warningSentence(warning, sentence)};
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

// (frequency, amplitude, outcome); the arrays are None when a read failed.
py::tuple readSpectrumFrom(int fd, std::int32_t headerLines, bool peak) {
    SpectrumTable spectrum = zeroed<InputSpectrum>();
    auto buffer = std::make_unique<char[]>(kBufferBytes);
    Descriptor file(fd);
    Outcome outcome;
    {
        py::gil_scoped_release unlocked;
        ByteSource input(file, buffer.get(), kBufferBytes);
        skipHeaderLines(input, headerLines);
        if (input.failed()) {
            outcome.run.end = RunEnd::ReadFailed;
        } else {
            outcome.run = readSpectrum(input, formatOf(peak), *spectrum);
        }
    }
    if (outcome.run.end != RunEnd::Done) {
        outcome.error = file.error();
        return py::make_tuple(py::none(), py::none(), outcome);
    }
    const py::tuple arrays = arraysOf(std::move(spectrum));
    return py::make_tuple(arrays[0], arrays[1], outcome);
}

// (centre, amplitude, outcome) of the bands that the report writes.
py::tuple rebinArrays(const Doubles& frequency, const Doubles& amplitude, double resolution) {
    if (frequency.size() != amplitude.size()) throw py::value_error("frequency and amplitude differ in length");
    if (frequency.size() > std::numeric_limits<long>::max()) throw py::value_error("too many points");
    const SpectrumPoints points{frequency.data(), amplitude.data(), static_cast<long>(frequency.size())};
    std::vector<double> centres, amplitudes;
    Outcome outcome;
    {
        py::gil_scoped_release unlocked;
        const auto bands = zeroed<BandTable>();
        outcome.run = rebinPoints(points, resolution, *bands, [&](long b) {
            centres.push_back(bands->centre[b]);
            amplitudes.push_back(bands->sum[b]);
        });
    }
    return py::make_tuple(arrayOf(std::move(centres)), arrayOf(std::move(amplitudes)), outcome);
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

Outcome convertDescriptors(int inputFd, int outputFd, std::int32_t headerLines, bool peak, double resolution) {
    Descriptor input(inputFd), output(outputFd);
    Outcome outcome;
    {
        py::gil_scoped_release unlocked;
        const auto memory = zeroed<ConversionMemory>();
        ByteSource source(input, memory->inputBuffer, sizeof memory->inputBuffer);
        ByteSink sink(output, memory->outputBuffer, sizeof memory->outputBuffer);
        Quiet quiet;
        outcome.run = convertSpectrum(source, sink, {headerLines, formatOf(peak), resolution}, memory->spectrum,
                                      memory->bands, quiet);
    }
    if (outcome.run.end == RunEnd::ReadFailed) outcome.error = input.error();
    if (outcome.run.end == RunEnd::WriteFailed) outcome.error = output.error();
    return outcome;
}

}  // namespace
}  // namespace corvalen::python

PYBIND11_MODULE(_native, module) {
    using namespace corvalen;
    using python::Outcome;
    module.doc() = "The program's reader, band rule and conversion; corvalen's public functions wrap these.";
    module.attr("__version__") = CORVALEN_VERSION;
    module.attr("MAX_POINTS") = kMaxPoints;

    py::enum_<RunEnd>(module, "RunEnd", "How a call ended.")
        .value("DONE", RunEnd::Done)
        .value("INPUT_NOT_OPENED", RunEnd::InputNotOpened)
        .value("OUTPUT_IS_INPUT", RunEnd::OutputIsInput)
        .value("OUTPUT_NOT_OPENED", RunEnd::OutputNotOpened)
        .value("READ_FAILED", RunEnd::ReadFailed)
        .value("WRITE_FAILED", RunEnd::WriteFailed);
    module.def("failure_words", [](RunEnd end) { return std::string(failureWords(end)); }, py::arg("end"),
               "The program's words for a failure, which the file's name follows after ': '.");
    py::enum_<WarningKind>(module, "WarningKind", "What a warning is about.")
        .value("STOPPED_AT_TEXT", WarningKind::StoppedAtText)
        .value("TOO_MANY_POINTS", WarningKind::TooManyPoints)
        .value("FREQUENCIES_FALL", WarningKind::FrequenciesFall);
    py::class_<RunWarning>(module, "Warning", "A warning: its kind, its line in the file (0 for none) and its point.")
        .def_readonly("kind", &RunWarning::kind)
        .def_readonly("line", &RunWarning::line)
        .def_readonly("point", &RunWarning::point)
        .def_property_readonly("sentence", &python::sentenceOf, "The program's sentence for it.");
    py::class_<Outcome>(module, "Outcome", "What a call did.")
        .def_property_readonly("end", [](const Outcome& o) { return o.run.end; })
        .def_readonly("error", &Outcome::error, "The system's error number of a failed read or write, or 0.")
        .def_property_readonly("points", [](const Outcome& o) { return o.run.points; })
        .def_property_readonly("records", [](const Outcome& o) { return o.run.records; })
        .def_property_readonly("last_band", [](const Outcome& o) { return o.run.lastBand; })
        .def_property_readonly("warnings", [](const Outcome& o) {
            const auto list = o.run.warningList();
            return std::vector<RunWarning>(list.begin(), list.end());
        });

    module.def("read_spectrum", &python::readSpectrumFrom, py::arg("fd"), py::arg("header_lines"), py::arg("peak"),
               "(frequency, amplitude, outcome); the arrays are None when a read failed.");
    module.def("rebin", &python::rebinArrays, py::arg("frequency"), py::arg("amplitude"), py::arg("resolution"),
               "(centre, amplitude, outcome) of the bands that the report writes.");
    module.def("convert", &python::convertDescriptors, py::arg("input_fd"), py::arg("output_fd"),
               py::arg("header_lines"), py::arg("peak"), py::arg("resolution"), "The outcome of the conversion.");
}
