// The extension module corvalen._native: the program's reader, band rule and conversion over numpy arrays and open descriptors.
//
// Thin on purpose: corvalen/__init__.py checks the arguments, opens and
// closes the files and turns the outcomes into Python's warnings and
// exceptions; here the library itself runs, with the interpreter's lock
// released so that threads convert in parallel, and its tables become numpy
// arrays. Every call hands back the core's outcome as a bound object (how
// it ended, its counts, its warnings as kinds and lines), never as text to
// take apart. Files come as descriptors that Python opened or as binary file
// objects, and are never closed here. Each call has tables of its own, so
// calls share nothing.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "python/file_object.h"
#include "rebin/band_grid.h"
#include "rebin/band_report.h"
#include "rebin/conversion.h"
#include "rebin/export_format.h"
#include "rebin/output_name.h"
#include "rebin/plain_text_reader.h"
#include "rebin/run_report.h"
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
    RunReport run;
    int error = 0;
    ExportFormat format;  // how the input was read, where it was read as an export
    std::int32_t headerLines = 0;  // the lines skipped before the first point was read
};

// How a call reads its input: as the program reads it, as an export whose
// separator and decimal mark the caller states, or as the export that
// recognition finds.
enum class ReadAs { Program, Stated, Recognised };
struct ReadChoice {
    ReadAs as = ReadAs::Program;
    ColumnSeparator separator = ColumnSeparator::WhiteSpace;
    DecimalMark decimalMark = DecimalMark::Point;
};

// A file's first bytes, kept for the reader that reads on from them, and
// how they are written. Recognition runs even when a read failed: the
// caller tells that failure from `sample.failed`.
struct FirstBytes {
    std::unique_ptr<char[]> storage;
    ExportSample sample;
    ExportFormat format;
};

// Reads the first bytes; without the lock.
FirstBytes readFirstBytes(ByteReader& file) {
    FirstBytes first;
    first.storage = std::make_unique<char[]>(kExportSampleBytes);
    first.sample = readExportSample(file, first.storage.get(), kExportSampleBytes);
    first.format = recogniseExport(first.sample.bytes, first.sample.wholeFile);
    return first;
}

// The input's text for the byte source: the file itself, as the program
// reads it, or its export written plainly. The encoding is always the one
// found in the first bytes, whatever the caller states: it has no other
// reading.
class InputText {
public:
    static constexpr std::size_t kScratchBytes = std::size_t{1} << 18;

    // Reads the first bytes of an export; without the lock.
    InputText(ByteReader& file, const ReadChoice& choice) : reader_(&file) {
        if (choice.as == ReadAs::Program) return;
        first_ = readFirstBytes(file);
        format_ = first_.format;
        if (choice.as == ReadAs::Stated) {
            format_.separator = choice.separator;
            format_.decimalMark = choice.decimalMark;
            format_.firstDataLine = 0;
        }
        scratch_ = std::make_unique<char[]>(kScratchBytes);
        plain_.emplace(file, format_, scratch_.get(), kScratchBytes, first_.sample);
        reader_ = &*plain_;
    }

    ByteReader& reader() { return *reader_; }
    const ExportFormat& format() const { return format_; }
    // The header lines to skip where the caller gave none: those above the
    // first data line of a recognised export. The format's first data line
    // is 0 for the program's reading, a stated export, and an export
    // without data lines, so these skip none.
    std::int32_t headerLines(std::int32_t given) const {
        if (given >= 0) return given;
        return static_cast<std::int32_t>(std::min<std::int64_t>(format_.firstDataLine, INT32_MAX));
    }

private:
    ByteReader* reader_;
    ExportFormat format_;
    FirstBytes first_;
    std::unique_ptr<char[]> scratch_;
    std::optional<PlainTextReader> plain_;
};

// Where a call reads or writes: a descriptor that Python opened (an int),
// or a binary file object. Neither is closed here.
class Stream {
public:
    // With the lock held.
    explicit Stream(const py::object& source) {
        if (py::isinstance<py::int_>(source)) {
            file_.emplace(source.cast<int>());
        } else {
            object_.emplace(source);
        }
    }
    ByteReader& reader() { return file_ ? static_cast<ByteReader&>(*file_) : *object_; }
    ByteWriter& writer() { return file_ ? static_cast<ByteWriter&>(*file_) : *object_; }
    // The system's error number of a descriptor's failed read or write.
    int error() const { return file_ ? file_->error() : 0; }
    // What a file object raised, raised again; with the lock held.
    void raiseIfFailed() {
        if (object_) object_->raiseIfFailed();
    }

private:
    std::optional<platform::BorrowedFile> file_;
    std::optional<FileObject> object_;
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
// A header count of -1 is the caller's none (InputText::headerLines).
py::tuple readSpectrumFrom(const py::object& source, std::int32_t headerLines, bool peak, const ReadChoice& choice) {
    SpectrumTable spectrum = zeroed<InputSpectrum>();
    auto buffer = std::make_unique<char[]>(kBufferBytes);
    Stream file(source);
    Outcome outcome;
    {
        py::gil_scoped_release unlocked;
        InputText text(file.reader(), choice);
        outcome.format = text.format();
        outcome.headerLines = text.headerLines(headerLines);
        ByteSource input(text.reader(), buffer.get(), kBufferBytes);
        skipHeaderLines(input, outcome.headerLines);
        if (input.failed()) {
            outcome.run.end = RunEnd::ReadFailed;
        } else {
            outcome.run = readSpectrum(input, formatOf(peak), *spectrum);
        }
    }
    if (outcome.run.end != RunEnd::Done) {
        file.raiseIfFailed();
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

// How the first bytes of a file are written: (format, outcome), the outcome
// telling a failed read.
py::tuple recogniseSource(const py::object& source) {
    Stream file(source);
    Outcome outcome;
    {
        py::gil_scoped_release unlocked;
        const FirstBytes first = readFirstBytes(file.reader());
        if (first.sample.failed) {
            outcome.run.end = RunEnd::ReadFailed;
        } else {
            outcome.format = first.format;
        }
    }
    if (outcome.run.end != RunEnd::Done) {
        file.raiseIfFailed();
        outcome.error = file.error();
    }
    return py::make_tuple(outcome.format, outcome);
}

Outcome convertStreams(const py::object& from, const py::object& to, std::int32_t headerLines, bool peak,
                       double resolution, const ReadChoice& choice) {
    Stream input(from), output(to);
    Outcome outcome;
    {
        py::gil_scoped_release unlocked;
        const auto memory = zeroed<ConversionMemory>();
        const Request request{Reading{static_cast<corvalen::ReadAs>(choice.as), choice.separator, choice.decimalMark},
                              headerLines < 0 ? kHeaderLinesAboveData : headerLines, formatOf(peak), resolution};
        QuietStages quiet;
        outcome.run = convertRequest(request, input.reader(), output.writer(), *memory, quiet);
        outcome.format = outcome.run.format;
        outcome.headerLines = static_cast<std::int32_t>(outcome.run.headerLines);
    }
    if (outcome.run.end == RunEnd::ReadFailed) {
        input.raiseIfFailed();
        outcome.error = input.error();
    }
    if (outcome.run.end == RunEnd::WriteFailed) {
        output.raiseIfFailed();
        outcome.error = output.error();
    }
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
    module.attr("MAX_BAND") = kMaxBandIndex;
    module.attr("TOP_SUMMED_HZ") = kTopSummedFrequencyHz;
    module.attr("AMPLITUDE_FLOOR") = kAmplitudeFloor;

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
    py::enum_<TextEncoding>(module, "TextEncoding")
        .value("UTF_8", TextEncoding::Utf8)
        .value("UTF_16_LE", TextEncoding::Utf16LittleEndian)
        .value("UTF_16_BE", TextEncoding::Utf16BigEndian);
    py::enum_<ColumnSeparator>(module, "ColumnSeparator")
        .value("WHITE_SPACE", ColumnSeparator::WhiteSpace)
        .value("COMMA", ColumnSeparator::Comma)
        .value("SEMICOLON", ColumnSeparator::Semicolon);
    py::enum_<DecimalMark>(module, "DecimalMark").value("POINT", DecimalMark::Point).value("COMMA", DecimalMark::Comma);
    py::enum_<DataLines>(module, "DataLines")
        .value("NOT_FOUND", DataLines::NotFound)
        .value("ONE_WAY", DataLines::OneWay)
        .value("MIXED", DataLines::Mixed);
    py::class_<ExportFormat>(module, "ExportFormat", "How an export is written.")
        .def_readonly("encoding", &ExportFormat::encoding)
        .def_readonly("byte_order_mark", &ExportFormat::byteOrderMark)
        .def_readonly("separator", &ExportFormat::separator)
        .def_readonly("decimal_mark", &ExportFormat::decimalMark)
        .def_readonly("first_data_line", &ExportFormat::firstDataLine)
        .def_readonly("data_lines", &ExportFormat::dataLines);
    py::enum_<python::ReadAs>(module, "ReadAs")
        .value("PROGRAM", python::ReadAs::Program)
        .value("STATED", python::ReadAs::Stated)
        .value("RECOGNISED", python::ReadAs::Recognised);
    py::class_<python::ReadChoice>(module, "ReadChoice", "How a call reads its input.")
        .def(py::init([](python::ReadAs as, ColumnSeparator separator, DecimalMark decimalMark) {
                 return python::ReadChoice{as, separator, decimalMark};
             }),
             py::arg("read_as"), py::arg("separator") = ColumnSeparator::WhiteSpace,
             py::arg("decimal_mark") = DecimalMark::Point)
        .def_readonly("read_as", &python::ReadChoice::as);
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
        .def_property_readonly("above_grid", [](const Outcome& o) { return o.run.account[PointClass::BeyondGrid].points; })
        .def_readonly("format", &Outcome::format, "How the input was read, where it was read as an export.")
        .def_readonly("header_lines", &Outcome::headerLines, "The lines skipped before the first point was read.")
        .def_property_readonly("warnings", [](const Outcome& o) {
            const auto list = o.run.warningList();
            return std::vector<RunWarning>(list.begin(), list.end());
        });

    module.def("read_spectrum", &python::readSpectrumFrom, py::arg("source"), py::arg("header_lines"), py::arg("peak"),
               py::arg("read_as"), "(frequency, amplitude, outcome); the arrays are None when a read failed.");
    module.def("recognise", &python::recogniseSource, py::arg("source"),
               "(format, outcome) of the file's first bytes; the outcome tells a failed read.");
    module.def("rebin", &python::rebinArrays, py::arg("frequency"), py::arg("amplitude"), py::arg("resolution"),
               "(centre, amplitude, outcome) of the bands that the report writes.");
    module.def("convert", &python::convertStreams, py::arg("input"), py::arg("output"), py::arg("header_lines"),
               py::arg("peak"), py::arg("resolution"), py::arg("read_as"), "The outcome of the conversion.");
    // Bytes in and out: a file's name need not be UTF-8, and the rule only looks for its last '.'.
    module.def(
        "proposed_output_name",
        [](std::string_view inputName, std::string_view resolutionText, bool readAsExport) {
            return py::bytes(proposedOutputName(inputName, resolutionText, readAsExport));
        },
        py::arg("input_name"), py::arg("resolution_text"), py::arg("read_as_export"),
        "The output's name for an input's own name (bytes, no folder) and the resolution as the user wrote it.");
}
