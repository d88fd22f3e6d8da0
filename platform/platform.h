// The one seam between the operating system and the program and Python package: files, standard streams, signals, the console's keyboard.
//
// Everything the program and the package ask of the system passes through the
// functions and the file types declared here, and each platform implements
// them in a file of its own (platform_posix.cpp, platform_windows.cpp); the
// build picks one. The file types and the standard streams are written once
// (files.cpp), over the few handle functions that each of those files
// defines (file_handles.h). So the rest of the code has no system headers and no
// conditional code, a port is one new file, and each system's own rules (a
// call that a signal interrupts, a write that takes only part of its bytes)
// are followed in one place.
//
// File is the single owner of an open file: move-only, closed exactly once,
// and its close() reports what the system says, because a failed close of the
// output can mean data that never reached the disk. BorrowedFile reads and
// writes a file that another owner opened and closes (Python's file objects).
#pragma once

#include <cstdint>
#include <string>

#include "rebin/byte_stream.h"

namespace corvalen::platform {

class File final : public ByteReader, public ByteWriter {
public:
    File() = default;
    File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
    // Closes the file held here first: it has no other owner.
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.handle_;
            other.handle_ = kNoHandle;
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    // A file still open here is closed; a failure then has nowhere to go, so
    // a file whose contents matter is closed with close() first.
    ~File() { close(); }

    bool isOpen() const { return handle_ != kNoHandle; }

    Result readSome(char* into, std::size_t capacity) override;
    bool writeAll(const char* data, std::size_t size) override;

    // Closes the file; false when the system reports a failure. Closing a
    // file that is not open does nothing and succeeds.
    bool close();

private:
    // A descriptor or a system handle, whatever the platform's files are.
    using Handle = std::intptr_t;
    static constexpr Handle kNoHandle = -1;
    explicit File(Handle handle) : handle_(handle) {}

    friend File openForReading(const std::string& name);
    friend File openForWriting(const std::string& name);
    friend bool isSameFile(const File& open, const std::string& name);
    friend bool handleIsNamed(Handle handle, const std::string& name);  // owns the named file it opens
    friend int waitForKey();

    Handle handle_ = kNoHandle;
};

// A file that its owner opened, and closes, read and written here by the
// number by which the C runtime knows it (Python's fileno()): the package
// lets Python open and close its files, so that opening fails with Python's
// own exception, and converts with the interpreter's lock released, when
// Python's file objects cannot be used. Bytes pass as they stand, both ways.
// The system's number of the first failure is kept for the owner's report
// (errno on POSIX, GetLastError()'s code on Windows).
class BorrowedFile final : public ByteReader, public ByteWriter {
public:
    explicit BorrowedFile(int descriptor);

    Result readSome(char* into, std::size_t capacity) override;
    bool writeAll(const char* data, std::size_t size) override;

    // Where the next read or write takes place, in bytes from the file's
    // start; false for a file that has no such place (a pipe, a terminal),
    // which can only be read on. A caller that must leave the file where it
    // found it asks before it reads.
    bool position(std::int64_t& at) const;
    // Moves the place to `at`; false, with the error kept, when the system refuses.
    bool moveTo(std::int64_t at);

    // The system's error number of the first failed read, write or move, or 0.
    int error() const { return error_; }

private:
    friend bool isSameFile(const BorrowedFile& open, const std::string& name);

    std::intptr_t handle_;
    int error_ = 0;
};

// Opens a file for reading, as bytes without any translation. A folder does
// not open. Not open on failure.
File openForReading(const std::string& name);

// Opens a file for writing in text mode, created or truncated: line feeds
// become the platform's line ends. Not open on failure.
File openForWriting(const std::string& name);

// Whether `name` names the file that is open in `open` (another spelling of
// its path, a link), decided by the file's identity, not by its name: the
// program's own input, or one that Python opened.
bool isSameFile(const File& open, const std::string& name);
bool isSameFile(const BorrowedFile& open, const std::string& name);

// The process's standard streams, which it does not own and never closes.
// Standard output is in text mode, like the output file.
ByteReader& standardInput();
ByteWriter& standardOutput();

// Zero-filled memory of at least `bytes` for the run's tables and buffers,
// got once before the run and kept until the process ends; null when the
// system has none. Where the system allows, it is backed by large pages: a
// full run touches ten megabytes of tables, and faulting them in 4 KiB at a
// time can cost as long as the whole conversion.
void* runMemory(std::size_t bytes);

// Made once at the start: a console or pipe that went away, or a file-size
// limit, must fail the write concerned rather than end the process.
void prepareProcess();

// Whether a failed run must wait for a key before it ends, because its
// console window closes with the program (see failureWaitsForKey). Never on
// a system whose terminals outlive the programs run in them.
bool failureNeedsKeyWait();

// Waits for one key press on the console itself, not on standard input, and
// returns its first byte (0..255), or -1 at once when there is no console. A
// console that reports keys rather than bytes (Windows) gives a code above
// 255 for a key that types no character, such as an arrow.
// The console is left as it was found, on every way out.
int waitForKey();

}  // namespace corvalen::platform
