// The few things about an open file that each platform does its own way, below File, BorrowedFile and the standard streams.
//
// File, BorrowedFile and the standard streams (platform.h) are written once,
// in files.cpp, over these functions; each platform's file
// (platform_posix.cpp, platform_windows.cpp) defines them with its system's
// calls, and the build links one. So the rules of the file types (who keeps an error number, which
// files are written in text mode) are stated once, and each system's own
// (a call that a signal interrupts, a pipe whose writer has gone, the line
// end) once too. Private to platform/: the rest of the code reaches files
// only through platform.h.
//
// A handle is what File holds: a descriptor or a system handle, whatever the
// platform's files are. Every read and write of every file passes here. A
// failure puts the system's number in `error`, unless an earlier failure's is
// already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rebin/byte_stream.h"

namespace corvalen::platform {

using Handle = std::intptr_t;

// Reads up to `capacity` bytes, as they stand.
ByteReader::Result readHandle(Handle handle, char* into, std::size_t capacity, int& error);

// Writes all `size` bytes as they stand; false once the system refused some.
bool writeBytes(Handle handle, const char* data, std::size_t size, int& error);

// Writes all `size` bytes in text mode: each line feed as the platform's line end.
bool writeText(Handle handle, const char* data, std::size_t size, int& error);

// Closes the handle, which is then gone whatever the result; false when the
// system reports a failure.
bool closeHandle(Handle handle);

// Where the handle's next read or write takes place, in bytes from the
// file's start; false for a file without such a place (a pipe, a terminal).
bool handlePosition(Handle handle, std::int64_t& at);

// Moves the handle's place to `at` bytes from the file's start.
bool moveHandle(Handle handle, std::int64_t at, int& error);

// Whether `name` names the file open in `handle`, by the file's identity.
bool handleIsNamed(Handle handle, const std::string& name);

// The handle behind the number by which the C runtime knows a file.
Handle handleOfDescriptor(int descriptor);

// The handle of the process's standard input or output, which it does not
// own, as the system has it now.
enum class Standard { kInput, kOutput };
Handle standardHandle(Standard stream);

}  // namespace corvalen::platform
