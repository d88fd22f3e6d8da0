// File, BorrowedFile and the standard streams, for every platform, over the handle functions that each platform's file defines.
#include <cstddef>
#include <utility>

#include "platform/file_handles.h"
#include "platform/platform.h"

namespace corvalen::platform {

// The program's messages name no system error, so an owned file keeps none.
ByteReader::Result File::readSome(char* into, std::size_t capacity) {
    int unreported = 0;
    return readHandle(handle_, into, capacity, unreported);
}

// Only files opened for writing are written, and those are in text mode.
bool File::writeAll(const char* data, std::size_t size) {
    int unreported = 0;
    return writeText(handle_, data, size, unreported);
}

bool File::close() {
    if (handle_ == kNoHandle) return true;
    return closeHandle(std::exchange(handle_, kNoHandle));
}

BorrowedFile::BorrowedFile(int descriptor) : handle_(handleOfDescriptor(descriptor)) {}

ByteReader::Result BorrowedFile::readSome(char* into, std::size_t capacity) {
    return readHandle(handle_, into, capacity, error_);
}

// Bytes as they stand: the owner chose the file's mode, and a Python file
// opened in binary mode is written unchanged.
bool BorrowedFile::writeAll(const char* data, std::size_t size) {
    return writeBytes(handle_, data, size, error_);
}

bool BorrowedFile::position(std::int64_t& at) const { return handlePosition(handle_, at); }

bool BorrowedFile::moveTo(std::int64_t at) { return moveHandle(handle_, at, error_); }

bool isSameFile(const File& open, const std::string& name) {
    return open.isOpen() && handleIsNamed(open.handle_, name);
}

bool isSameFile(const BorrowedFile& open, const std::string& name) { return handleIsNamed(open.handle_, name); }

namespace {

// The process's, not this program's: never closed here, and its handle is
// asked for at every call (see standardHandle). No error is kept: the
// console's failures are not acted on. Standard output is in text mode, like
// the output file.
class StandardStream final : public ByteReader, public ByteWriter {
public:
    explicit StandardStream(Standard stream) : stream_(stream) {}

    Result readSome(char* into, std::size_t capacity) override {
        int unreported = 0;
        return readHandle(standardHandle(stream_), into, capacity, unreported);
    }
    bool writeAll(const char* data, std::size_t size) override {
        int unreported = 0;
        return writeText(standardHandle(stream_), data, size, unreported);
    }

private:
    Standard stream_;
};

StandardStream gStandardInput(Standard::kInput);
StandardStream gStandardOutput(Standard::kOutput);

}  // namespace

ByteReader& standardInput() { return gStandardInput; }
ByteWriter& standardOutput() { return gStandardOutput; }

}  // namespace corvalen::platform
