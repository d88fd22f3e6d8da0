// The extension module corvalen._native: the core's requests and reports over numpy arrays, open descriptors and Python's file objects.
//
// Thin on purpose: corvalen/__init__.py takes Python's arguments, opens and
// closes paths, and turns the reports into Python's warnings and
// exceptions; here the core runs, with the interpreter's lock released so
// that threads convert in parallel, and its tables become numpy arrays.
//
// Why it is shaped so:
// - Every call checks its request with the core's checkRequest and refuses
//   one that can give no result with the core's own reason (ValueError), so
//   that the package refuses what the page refuses, in the same words.
// - Every call hands back the core's RunReport as a bound object (how it
//   ended, the counts, how the input was read, the grid as stored, the
//   account of every point, the warnings, the verdict), never text to take
//   apart, and nothing here works out again what the report holds.
// - The core's kinds become enums by walking their tables of names
//   (kind_names.h), so that a kind added there reaches Python unchanged.
// - Files come as descriptors that Python opened or as binary file objects,
//   and are never closed here. Calls share nothing: each thread's calls
//   work in memory of that thread's own.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "python/file_object.h"
#include "rebin/conversion.h"
#include "rebin/export_columns.h"
#include "rebin/export_format.h"
#include "rebin/kind_names.h"
#include "rebin/plain_text_reader.h"
#include "rebin/request.h"
#include "rebin/run_report.h"
#include "rebin/tables.h"

namespace py = pybind11;

namespace corvalen::python {
namespace {

using Doubles = py::array_t<double, py::array::c_style>;

// A call's report: the core's, and the system's error number of a failed
// read or write, which Python's OSError carries.
struct CallReport : RunReport {
    int error = 0;
};

// The core names its kinds in lower camel case (stoppedAtText,
// utf16LittleEndian); Python's enums, in upper snake case (STOPPED_AT_TEXT,
// UTF16_LITTLE_ENDIAN).
std::string upperSnake(std::string_view camel) {
    std::string name;
    for (const char c : camel) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isupper(byte) && !name.empty()) name += '_';
        name += static_cast<char>(std::toupper(byte));
    }
    return name;
}

template <class Kind>
void bindKinds(py::module_& module, const char* name, const char* doc) {
    py::enum_<Kind> kinds(module, name, doc);
    for (const KindName<Kind>& named : kindNames<Kind>()) kinds.value(upperSnake(named.name).c_str(), named.kind);
}

// A reading and a request as Python holds them: the core's, and the text of
// the column picked, which the core's reading only views. The view is made
// for each call, from the text that the object keeps, so that a copy of an
// object never views another's text.
struct CallReading {
    Reading reading;
    std::string column;
};

struct CallRequest {
    Request request;
    std::string column;

    Request core() const {
        Request viewed = request;
        viewed.reading.column = column;
        return viewed;
    }
};

// Refuses a request that can give no result, with the core's reason.
void check(const Request& request) {
    const RequestProblem problem = checkRequest(request);
    if (problem != RequestProblem::None) throw py::value_error(std::string(problemWords(problem)));
}

// A reading alone has no resolution: its request is checked with one that
// passes, so that the check judges the rest as it judges a conversion's.
void checkReading(Request request) {
    request.resolution = 1.0;
    check(request);
}

// The header lines as Python gives them (any integer, or None, which leaves
// them to the file): a count beyond 64 bits is held at the limit on its
// side, and a negative one never becomes the core's sentinel, so that the
// check refuses each as it would refuse the page's.
std::int64_t headerLinesOf(const py::object& given) {
    if (given.is_none()) return kHeaderLinesAboveData;
    int overflow = 0;
    const long long lines = PyLong_AsLongLongAndOverflow(given.ptr(), &overflow);
    if (lines == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
    if (overflow != 0) {
        return overflow > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return lines < 0 ? std::min<std::int64_t>(lines, kHeaderLinesAboveData - 1) : lines;
}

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
    // What a file object raised is raised again; a descriptor's error number
    // goes into the report. With the lock held.
    void failed(CallReport& report) {
        if (object_) object_->raiseIfFailed();
        if (file_) report.error = file_->error();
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

// The memory comes from calloc, whose large blocks are fresh pages known to
// be zero: zero-filled memory holds the tables ready (conversion.h).
struct Free {
    void operator()(void* memory) const { std::free(memory); }
};
using Memory = std::unique_ptr<ConversionMemory, Free>;

Memory zeroedMemory() {
    auto* memory = static_cast<ConversionMemory*>(std::calloc(1, sizeof(ConversionMemory)));
    if (memory == nullptr) throw std::bad_alloc();
    return Memory(memory);
}

// Each thread keeps one ConversionMemory for its calls, got once, as the
// page keeps one for all of its conversions: a call then reads and writes
// pages that are already there, where fresh ones would cost a fault each
// (bench/README.md). A call made while its thread's memory is in use (from
// a file object's read that reads another file) gets memory of its own.
class CallMemory {
public:
    CallMemory() {
        if (tInUse) {
            own_ = zeroedMemory();
            memory_ = own_.get();
            return;
        }
        if (!tKept) tKept = zeroedMemory();
        memory_ = tKept.get();
        tInUse = true;
    }
    ~CallMemory() {
        if (!own_) tInUse = false;
    }
    CallMemory(const CallMemory&) = delete;
    CallMemory& operator=(const CallMemory&) = delete;

    ConversionMemory& operator*() const { return *memory_; }
    ConversionMemory* operator->() const { return memory_; }

private:
    static thread_local Memory tKept;
    static thread_local bool tInUse;
    Memory own_;
    ConversionMemory* memory_;
};
thread_local Memory CallMemory::tKept;
thread_local bool CallMemory::tInUse = false;

// The points read, copied out of the table into one block of their own,
// which the two arrays share: arrays as long as the points, that outlive
// the call. Without the lock.
std::unique_ptr<double[], Free> copiedPoints(const InputSpectrum& spectrum) {
    const auto count = static_cast<std::size_t>(spectrum.count);
    auto* block = static_cast<double*>(std::malloc(std::max<std::size_t>(2 * count, 1) * sizeof(double)));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, spectrum.frequency.data(), count * sizeof(double));
    std::memcpy(block + count, spectrum.amplitude.data(), count * sizeof(double));
    return std::unique_ptr<double[], Free>(block);
}

// The two columns as numpy arrays over the block, without a copy.
py::tuple arraysOf(std::unique_ptr<double[], Free> points, py::ssize_t count) {
    py::capsule owner(points.get(), [](void* owned) { Free()(owned); });
    const double* block = points.release();  // the capsule's now
    return py::make_tuple(py::array_t<double>(count, block, owner), py::array_t<double>(count, block + count, owner));
}

// (frequency, amplitude, report); the arrays are None when the read failed.
py::tuple readSpectrumFrom(const py::object& source, const CallRequest& asked) {
    const Request request = asked.core();
    checkReading(request);
    const CallMemory memory;
    Stream file(source);
    CallReport report;
    std::unique_ptr<double[], Free> points;
    {
        py::gil_scoped_release unlocked;
        static_cast<RunReport&>(report) = readRequest(request, file.reader(), *memory);
        if (report.end == RunEnd::Done) points = copiedPoints(memory->spectrum);
    }
    if (report.end != RunEnd::Done) {
        file.failed(report);
        return py::make_tuple(py::none(), py::none(), report);
    }
    const py::tuple arrays = arraysOf(std::move(points), memory->spectrum.count);
    return py::make_tuple(arrays[0], arrays[1], report);
}

// (centre, amplitude, report) of the bands that the report writes.
py::tuple rebinArrays(const Doubles& frequency, const Doubles& amplitude, double resolution) {
    Request request;
    request.resolution = resolution;
    check(request);
    if (frequency.size() != amplitude.size()) throw py::value_error("frequency and amplitude differ in length");
    if (frequency.size() > std::numeric_limits<long>::max()) throw py::value_error("too many points");
    const SpectrumPoints points{frequency.data(), amplitude.data(), static_cast<long>(frequency.size())};
    std::vector<double> centres, amplitudes;
    const CallMemory memory;
    CallReport report;
    {
        py::gil_scoped_release unlocked;
        const BandTable& bands = memory->bands;
        static_cast<RunReport&>(report) = rebinPoints(points, resolution, memory->bands, [&](long b) {
            centres.push_back(bands.centre[b]);
            amplitudes.push_back(bands.sum[b]);
        });
    }
    return py::make_tuple(arrayOf(std::move(centres)), arrayOf(std::move(amplitudes)), report);
}

// How the first bytes of a file are written, in the report's format, and
// the names that its header gives its columns (None where it gives none):
// (report, names); the report's end tells a failed read.
py::tuple recogniseSource(const py::object& source) {
    const CallMemory memory;
    Stream file(source);
    CallReport report;
    report.readAs = ReadAs::Recognised;
    std::vector<std::string_view> names;
    // The names' text goes where the plain reading's scratch would, which a
    // recognition alone does not use.
    static_assert(sizeof memory->scratch >= kColumnNamesBytes);
    {
        py::gil_scoped_release unlocked;
        const ExportSample first = readExportSample(file.reader(), memory->sample, sizeof memory->sample);
        if (first.failed) {
            report.end = RunEnd::ReadFailed;
        } else {
            report.format = recogniseExport(first.bytes, first.wholeFile);
            names.resize(static_cast<std::size_t>(std::max(report.format.columns, 0)));
            names.resize(columnNames(first.bytes, report.format, names.data(), names.size(), memory->scratch,
                                     sizeof memory->scratch));
        }
    }
    if (report.end != RunEnd::Done) file.failed(report);
    if (names.empty()) return py::make_tuple(report, py::none());
    py::list decoded;
    for (const std::string_view name : names) {
        decoded.append(py::reinterpret_steal<py::object>(
            PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()), "replace")));
    }
    return py::make_tuple(report, py::tuple(decoded));
}

CallReport convertStreams(const py::object& from, const py::object& to, const CallRequest& asked) {
    const Request request = asked.core();
    check(request);
    const CallMemory memory;
    Stream input(from), output(to);
    CallReport report;
    {
        py::gil_scoped_release unlocked;
        QuietStages quiet;
        static_cast<RunReport&>(report) = convertRequest(request, input.reader(), output.writer(), *memory, quiet);
    }
    if (report.end == RunEnd::ReadFailed) input.failed(report);
    if (report.end == RunEnd::WriteFailed) output.failed(report);
    return report;
}

// Where a descriptor stands, or None for one that has no place (a pipe).
std::optional<std::int64_t> positionOf(int descriptor) {
    std::int64_t at = 0;
    if (!platform::BorrowedFile(descriptor).position(at)) return std::nullopt;
    return at;
}

// Moves a descriptor back to `at`: 0, or the system's error number.
int moveTo(int descriptor, std::int64_t at) {
    platform::BorrowedFile file(descriptor);
    return file.moveTo(at) ? 0 : file.error();
}

bool isSameFile(int descriptor, const std::string& name) {
    return platform::isSameFile(platform::BorrowedFile(descriptor), name);
}

}  // namespace
}  // namespace corvalen::python

PYBIND11_MODULE(_native, module) {
    using namespace corvalen;
    using python::CallReport;
    module.doc() = "The program's core over arrays and files: corvalen's public functions wrap these.";
    module.attr("__version__") = CORVALEN_VERSION;
    module.attr("MAX_POINTS") = kMaxPoints;
    module.attr("TOP_SUMMED_HZ") = kTopSummedFrequencyHz;
    module.attr("AMPLITUDE_FLOOR") = kAmplitudeFloor;

    python::bindKinds<RunEnd>(module, "RunEnd", "How a call ended.");
    python::bindKinds<WarningKind>(module, "WarningKind", "What a warning is about.");
    python::bindKinds<PointClass>(module, "PointClass", "Where a point read went.");
    python::bindKinds<Shortfall>(module, "Shortfall", "Why a result is empty or short.");
    python::bindKinds<ReadAs>(module, "ReadAs", "How a call reads its input.");
    python::bindKinds<TextEncoding>(module, "TextEncoding", "How a file's text is encoded.");
    python::bindKinds<ColumnSeparator>(module, "ColumnSeparator", "What separates a file's columns.");
    python::bindKinds<DecimalMark>(module, "DecimalMark", "A file's decimal mark.");
    python::bindKinds<DataLines>(module, "DataLines", "Whether a file's data lines are written one way.");
    python::bindKinds<ColumnPickReason>(module, "ColumnPickReason", "Whether a column asked for is read, or why not.");
    python::bindKinds<RequestProblem>(module, "RequestProblem", "What in a request can give no result.");

    module.def("failure_words", [](RunEnd end) { return std::string(failureWords(end)); }, py::arg("end"),
               "The program's words for a failure, which the file's name follows after ': '.");
    module.def("problem_words", [](RequestProblem problem) { return std::string(problemWords(problem)); },
               py::arg("problem"), "Why a request gives no result; empty for NONE.");
    module.def("pick_words", [](ColumnPickReason reason) { return std::string(pickWords(reason)); },
               py::arg("reason"), "Why a column asked for is not read; empty for PICKED.");

    py::class_<ExportFormat>(module, "ExportFormat", "How an export is written.")
        .def_readonly("encoding", &ExportFormat::encoding)
        .def_readonly("byte_order_mark", &ExportFormat::byteOrderMark)
        .def_readonly("separator", &ExportFormat::separator)
        .def_readonly("decimal_mark", &ExportFormat::decimalMark)
        .def_readonly("first_data_line", &ExportFormat::firstDataLine)
        .def_readonly("data_lines", &ExportFormat::dataLines)
        .def_readonly("columns", &ExportFormat::columns)
        .def_readonly("index_column", &ExportFormat::indexColumn)
        .def_readonly("magnitude_column", &ExportFormat::magnitudeColumn);
    py::class_<ColumnPick>(module, "ColumnPick", "The column asked for, and whether it is read.")
        .def_readonly("reason", &ColumnPick::reason)
        .def_readonly("column", &ColumnPick::column);
    py::class_<ColumnsBeyondPair>(module, "ColumnsBeyondPair",
                                  "Read as the program reads, data lines of more than two columns (0 for none).")
        .def_readonly("columns", &ColumnsBeyondPair::columns)
        .def_readonly("data_line", &ColumnsBeyondPair::dataLine);
    py::class_<python::CallReading>(module, "Reading", "How a call reads its input, and the column it picks.")
        .def(py::init([](ReadAs as, ColumnSeparator separator, DecimalMark decimalMark, std::string column) {
                 return python::CallReading{Reading{as, separator, decimalMark, {}}, std::move(column)};
             }),
             py::arg("read_as"), py::arg("separator") = ColumnSeparator::WhiteSpace,
             py::arg("decimal_mark") = DecimalMark::Point, py::arg("column") = "",
             "column: a magnitude column's header name or position (digits, counting every column from 0); "
             "empty for the first.")
        .def_property_readonly("read_as", [](const python::CallReading& r) { return r.reading.as; })
        .def_property_readonly("separator", [](const python::CallReading& r) { return r.reading.separator; })
        .def_property_readonly("decimal_mark", [](const python::CallReading& r) { return r.reading.decimalMark; })
        .def_readonly("column", &python::CallReading::column);
    py::class_<python::CallRequest>(module, "Request", "One call's request; each call checks it with the core's check.")
        .def(py::init([](const python::CallReading& reading, const py::object& headerLines, bool peak,
                         double resolution) {
                 return python::CallRequest{Request{reading.reading, python::headerLinesOf(headerLines),
                                                    peak ? AmplitudeFormat::Peak : AmplitudeFormat::Rms, resolution},
                                            reading.column};
             }),
             py::arg("reading"), py::arg("header_lines"), py::arg("peak"), py::arg("resolution"),
             "header_lines None leaves them to the file; resolution is not read by a reading alone.")
        .def_property_readonly("header_lines", [](const python::CallRequest& r) { return r.request.headerLines; })
        .def_property_readonly("resolution", [](const python::CallRequest& r) { return r.request.resolution; });

    py::class_<RunWarning>(module, "RunWarning",
                           "A warning: its kind, its line in the file (0 for arrays) and its point.")
        .def_readonly("kind", &RunWarning::kind)
        .def_readonly("line", &RunWarning::line)
        .def_readonly("point", &RunWarning::point)
        .def_property_readonly("sentence", &python::sentenceOf, "The program's sentence for it.");
    py::class_<ClassTally>(module, "ClassTally", "The points of one class and their energy.")
        .def_readonly("points", &ClassTally::points)
        .def_readonly("energy", &ClassTally::energy);
    py::class_<PointAccount>(module, "PointAccount", "Where every point read went, with its energy.")
        .def("__getitem__", [](const PointAccount& account, PointClass c) { return account[c]; },
             py::arg("point_class"))
        .def_property_readonly("points", &PointAccount::points, "The points of every class: the points read.")
        .def_property_readonly("energy", &PointAccount::energy, "The energy of every class: the energy read.");
    py::class_<StopLine>(module, "StopLine", "The line where reading stopped at text, and what it holds.")
        .def_property_readonly(
            "text", [](const StopLine& line) { return py::bytes(line.text().data(), line.text().size()); },
            "The line as read (the bytes at hand, cut to fit).")
        .def_readonly("holds", &StopLine::holds, "Recognition of that line alone.");
    py::class_<CallReport>(module, "RunReport",
                           "The core's report of a call, and the system's error number of a failed read or write.")
        .def_readonly("end", &RunReport::end)
        .def_readonly("error", &CallReport::error, "The system's error number of a failed read or write, or 0.")
        .def_readonly("points", &RunReport::points)
        .def_readonly("records", &RunReport::records)
        .def_readonly("last_band", &RunReport::lastBand)
        .def_readonly("read_as", &RunReport::readAs)
        .def_readonly("format", &RunReport::format)
        .def_readonly("header_lines", &RunReport::headerLines)
        .def_readonly("column_asked", &RunReport::columnAsked)
        .def_readonly("column_pick", &RunReport::columnPick)
        .def_readonly("paired_across", &RunReport::pairedAcross)
        .def_readonly("first_band_start_hz", &RunReport::firstBandStartHz)
        .def_readonly("grid_end_hz", &RunReport::gridEndHz)
        .def_readonly("bands_have_width", &RunReport::bandsHaveWidth)
        .def_readonly("last_point_hz", &RunReport::lastPointHz)
        .def_readonly("reaching_resolution_hz", &RunReport::reachingResolutionHz)
        .def_readonly("lowest_below_first_band_hz", &RunReport::lowestBelowFirstBandHz)
        .def_readonly("stop_point", &RunReport::stopPoint)
        .def_readonly("stop_point_hz", &RunReport::stopPointHz)
        .def_readonly("account", &RunReport::account)
        .def_property_readonly("warnings", [](const CallReport& report) {
            const auto list = report.warningList();
            return std::vector<RunWarning>(list.begin(), list.end());
        })
        .def_readonly("stop_line", &RunReport::stopLine)
        .def_property_readonly("verdict", [](const CallReport& report) {
            const auto kinds = report.shortfalls();
            return std::vector<Shortfall>(kinds.begin(), kinds.end());
        }, "Why the result is empty or short, in the order to tell it.");

    module.def("check", [](const python::CallRequest& request) { python::check(request.core()); }, py::arg("request"),
               "Raises ValueError with the core's reason when the request can give no result.");
    module.def("read_spectrum", &python::readSpectrumFrom, py::arg("source"), py::arg("request"),
               "(frequency, amplitude, report); the arrays are None when the read failed.");
    module.def("recognise", &python::recogniseSource, py::arg("source"),
               "The report of reading the first bytes, with how they are written as its format.");
    module.def("rebin", &python::rebinArrays, py::arg("frequency"), py::arg("amplitude"), py::arg("resolution"),
               "(centre, amplitude, report) of the bands that the report writes.");
    module.def("convert", &python::convertStreams, py::arg("input"), py::arg("output"), py::arg("request"),
               "The report of the conversion.");
    module.def("position", &python::positionOf, py::arg("descriptor"),
               "Where a descriptor stands, or None for one without a place (a pipe).");
    module.def("move_to", &python::moveTo, py::arg("descriptor"), py::arg("at"),
               "Moves a descriptor to `at`: 0, or the system's error number.");
    module.def("is_same_file", &python::isSameFile, py::arg("descriptor"), py::arg("name"),
               "Whether the path `name` names the file open in the descriptor, by its identity.");
}
