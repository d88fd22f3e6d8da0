// Checks that reading (of exports too), gridding, summing and reporting allocate nothing: the tables are made once, before the run.
//
// It counts every allocation of its executable by replacing the global
// operator new, so it has an executable of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "rebin/band_grid.h"
#include "rebin/band_report.h"
#include "rebin/byte_sink.h"
#include "rebin/conversion.h"
#include "rebin/export_columns.h"
#include "rebin/export_format.h"
#include "rebin/plain_text_reader.h"
#include "rebin/spectrum_reader.h"
#include "support/memory_file.h"
#include "support/utf16_text.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// g++ sees the malloc inside the replaced operator new and the free inside
// the replaced operator delete, and takes them for a mismatched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every allocation of the test binary passes through here and is counted.
void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace corvalen {
namespace {

// Takes the report's bytes without keeping them, so that writing allocates nothing here either.
class CountingWriter final : public ByteWriter {
public:
    bool writeAll(const char*, std::size_t size) override {
        bytes += size;
        return true;
    }
    std::size_t bytes = 0;
};

TEST(NoAllocation, TheWholeConversionAllocatesNothing) {
    // Numbers of every kind: short, long enough for the slow conversion,
    // and amplitudes that take the formatter's slow path.
    std::string text = "header line\n";
    for (int i = 1; i <= 20000; ++i) {
        text += std::to_string(i * 0.25) + " " + std::to_string(i % 7) + "e-" +
                std::to_string(i % 300) + "\n";
    }
    text += "20000.5 1." + std::string(900, '3') + "\nEND\n";
    auto spectrum = std::make_unique<InputSpectrum>();
    auto bands = std::make_unique<BandTable>();
    testing::MemoryFile input(text);
    CountingWriter fileWriter, consoleWriter;
    char inputBuffer[4096], fileBuffer[4096];

    const long before = gAllocations.load();
    ByteSource in(input, inputBuffer, sizeof inputBuffer);
    skipHeaderLines(in, 1);
    RunReport report = readSpectrum(in, AmplitudeFormat::Peak, *spectrum);
    buildBandGrid(0.5, *bands);
    sumBandEnergy(*spectrum, *bands, report);
    ByteSink file(fileWriter, fileBuffer, sizeof fileBuffer);
    file.echoTo(consoleWriter);
    writeBandReport(*spectrum, *bands, file, report);
    judge(report);
    file.flush();
    const long after = gAllocations.load();

    EXPECT_EQ(after - before, 0);
    // The run really did the work it was meant to measure.
    EXPECT_EQ(spectrum->count, 20001);
    EXPECT_EQ(report.reading, ReadEnd::NonNumericText);
    EXPECT_EQ(report.account.points(), 20001);
    EXPECT_GT(fileWriter.bytes, 0u);
    EXPECT_EQ(consoleWriter.bytes, fileWriter.bytes);
}

// A request for an export is recognised and read plainly, its sample first,
// in the conversion's own memory: UTF-16 with decimal commas, cut into
// small reads, through the grid, the sums and the records.
TEST(NoAllocation, ConvertingAnExportAllocatesNothing) {
    std::string text = "Frequenz;Amplitude \xE2\x82\xAC\n";
    for (int i = 1; i <= 5000; ++i) text += std::to_string(i) + ",25;" + std::to_string(i % 9) + ",5e-3\n";
    testing::MemoryFile input(testing::utf16(text, testing::ByteOrder::Little, true));
    input.limitReadsTo(1000);
    CountingWriter output;
    auto memory = std::make_unique<ConversionMemory>();
    Request request;
    request.reading.as = ReadAs::Recognised;
    request.headerLines = kHeaderLinesAboveData;
    request.resolution = 10.0;
    QuietStages quiet;

    const long before = gAllocations.load();
    const RunReport report = convertRequest(request, input, output, *memory, quiet);
    const long after = gAllocations.load();

    EXPECT_EQ(after - before, 0);
    EXPECT_EQ(report.format.separator, ColumnSeparator::Semicolon);
    EXPECT_EQ(report.headerLines, 1);
    EXPECT_EQ(memory->spectrum.count, 5000);
    EXPECT_EQ(memory->spectrum.frequency[4999], 5000.25);
    EXPECT_EQ(report.reading, ReadEnd::EndOfFile);
    EXPECT_EQ(report.records, 500);
    EXPECT_GT(output.bytes, 0u);
}

// An export of several columns: its names, a pick by name and the plain
// reading of the column picked, all in the caller's storage.
TEST(NoAllocation, PickingAColumnAllocatesNothing) {
    std::string text = ";Frequenz;Kanal 1;Kanal 2\n";
    for (int i = 0; i < 5000; ++i) text += std::to_string(i) + ";" + std::to_string(i + 1) + ",5;1,5e-3;" + std::to_string(i % 9) + "\n";
    testing::MemoryFile input(text);
    input.limitReadsTo(1000);
    auto spectrum = std::make_unique<InputSpectrum>();
    auto sampleStorage = std::make_unique<char[]>(kExportSampleBytes);
    auto namesText = std::make_unique<char[]>(kColumnNamesBytes);
    std::string_view names[4];
    char scratch[4096], inputBuffer[4096];

    const long before = gAllocations.load();
    const ExportSample sample = readExportSample(input, sampleStorage.get(), kExportSampleBytes);
    ExportFormat format = recogniseExport(sample.bytes, sample.wholeFile);
    const std::size_t named = columnNames(sample.bytes, format, names, 4, namesText.get(), kColumnNamesBytes);
    const ColumnPick pick = pickColumn(sample.bytes, format, "kanal 2");
    format.magnitudeColumn = pick.column;
    PlainTextReader plain(input, format, scratch, sizeof scratch, sample);
    ByteSource in(plain, inputBuffer, sizeof inputBuffer);
    skipHeaderLines(in, static_cast<std::int32_t>(format.firstDataLine));
    const RunReport outcome = readSpectrum(in, AmplitudeFormat::Rms, *spectrum);
    const long after = gAllocations.load();

    EXPECT_EQ(after - before, 0);
    EXPECT_EQ(named, 4u);
    EXPECT_EQ(names[3], "Kanal 2");
    EXPECT_EQ(pick.reason, ColumnPickReason::Picked);
    EXPECT_EQ(spectrum->count, 5000);
    EXPECT_EQ(spectrum->frequency[4999], 5000.5);
    EXPECT_EQ(spectrum->amplitude[4999], 4999 % 9);
    EXPECT_EQ(outcome.reading, ReadEnd::EndOfFile);
}

}  // namespace
}  // namespace corvalen
