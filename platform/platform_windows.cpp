// The operating-system seam on Windows: file handles, text-mode line ends, names as typed, file identity and the console's key events.
//
// Why it is shaped so:
// - Files and standard streams use the system's handle functions, not the C
//   runtime's; a borrowed file too, through the handle behind its number.
//   Reading is then plainly binary: CR-LF, 0x1A and NUL bytes reach the
//   reader as they stand, as on POSIX. Writing the output and the console is
//   text mode done here, in one place: every line feed becomes CR-LF, which
//   is all that text mode ever changes on the way out, and each WriteFile's
//   failure (a full disk) is seen by the caller instead of being lost in a
//   runtime buffer.
// - A typed name arrives as bytes in the console's input code page, or in the
//   system's ANSI code page when the answers come from a pipe or a file. The
//   narrow file functions would always take the ANSI code page, which at a
//   console is the wrong one for every letter outside ASCII; so the name is
//   converted with the code page it was typed in and opened by its wide form.
// - Whether the output names the input is decided by identity: the volume's
//   serial number and the file index, which every spelling of a path (case,
//   ".\", a full path) and every hard link share. The input is also opened
//   without write sharing, so that a way of naming it that identity misses
//   still cannot open it for writing and empty it.
// - The key wait reads the console's own input (CONIN$), one event at a time,
//   so that no event after the key is taken from whoever reads the console
//   next; it never flushes, because a key typed during the calculation counts.
//   Processed input is off for the wait so that Ctrl+C is a key, and
//   virtual-terminal input is off so that an arrow is one event and not an
//   escape sequence whose tail would be left behind. A control handler puts
//   the mode back when Ctrl+Break or the closing of the console ends the
//   process in the middle of the wait.
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>

#include "platform/file_handles.h"
#include "platform/key_wait.h"

namespace corvalen::platform {
namespace {

HANDLE handleOf(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle valueOf(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

// The largest piece handed to one ReadFile or WriteFile, whose counts are 32 bits.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

}  // namespace

ByteReader::Result readHandle(Handle handle, char* into, std::size_t capacity, int& error) {
    const auto asked = static_cast<DWORD>(std::min(capacity, kLargestCall));
    DWORD got = 0;
    if (ReadFile(handleOf(handle), into, asked, &got, nullptr)) return {got, false};
    // A pipe whose writer has gone has ended, as a POSIX pipe ends.
    const DWORD failure = GetLastError();
    if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return {0, false};
    if (error == 0) error = static_cast<int>(failure);
    return {0, true};
}

// A write may take only part of its bytes, and the rest follows from where
// it stopped.
bool writeBytes(Handle handle, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const auto asked = static_cast<DWORD>(std::min(size, kLargestCall));
        DWORD put = 0;
        const BOOL written = WriteFile(handleOf(handle), data, asked, &put, nullptr);
        if (!written || put == 0) {
            if (error == 0) error = static_cast<int>(written ? DWORD{ERROR_WRITE_FAULT} : GetLastError());
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

// Text mode: each line feed as CR-LF, every other byte unchanged.
bool writeText(Handle handle, const char* data, std::size_t size, int& error) {
    char translated[16384];
    std::size_t used = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') translated[used++] = '\r';
        translated[used++] = data[i];
        if (used >= sizeof translated - 1) {
            if (!writeBytes(handle, translated, used, error)) return false;
            used = 0;
        }
    }
    return writeBytes(handle, translated, used, error);
}

bool closeHandle(Handle handle) { return CloseHandle(handleOf(handle)) != 0; }

// The C runtime's number stands for a system handle, which is used as it is;
// an unknown number gives no handle, and every call on it fails.
Handle handleOfDescriptor(int descriptor) { return _get_osfhandle(descriptor); }

// Asked of the system at every call: the handle is the system's, and may be
// absent.
Handle standardHandle(Standard stream) {
    return valueOf(GetStdHandle(stream == Standard::kInput ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE));
}

namespace {

// The code page of the bytes the user typed: standard input is where every
// name comes from.
UINT typedCodePage() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) ? GetConsoleCP() : CP_ACP;
}

// The wide form of a typed name; empty when the bytes are no text in their
// code page, or hold a NUL, which would end the name early and name another file.
std::wstring wideName(const std::string& name) {
    if (name.empty() || name.size() > INT_MAX || name.find('\0') != std::string::npos) return {};
    const UINT codePage = typedCodePage();
    const int bytes = static_cast<int>(name.size());
    DWORD flags = MB_ERR_INVALID_CHARS;
    int length = MultiByteToWideChar(codePage, flags, name.data(), bytes, nullptr, 0);
    if (length <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;  // code pages that cannot check their bytes refuse the flag
        length = MultiByteToWideChar(codePage, flags, name.data(), bytes, nullptr, 0);
    }
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, flags, name.data(), bytes, wide.data(), length) != length) return {};
    return wide;
}

bool identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileInformationByHandle(handle, &info) != 0;
}

}  // namespace

File openForReading(const std::string& name) {
    const std::wstring wide = wideName(name);
    if (wide.empty()) return File();
    File file(valueOf(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)));
    // A folder does not open without a flag asked for here, but a file
    // system may think otherwise; a folder is no spectrum either way.
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.isOpen() && identityOf(handleOf(file.handle_), info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return File();
    }
    return file;
}

File openForWriting(const std::string& name) {
    const std::wstring wide = wideName(name);
    if (wide.empty()) return File();
    return File(valueOf(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// The named file is opened for no access at all, which every sharing mode
// allows; a folder opens too, and is then simply another file.
bool handleIsNamed(Handle handle, const std::string& name) {
    BY_HANDLE_FILE_INFORMATION opened{}, named{};
    if (!identityOf(handleOf(handle), opened)) return false;
    const std::wstring wide = wideName(name);
    if (wide.empty()) return false;
    const File other(valueOf(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    if (!other.isOpen() || !identityOf(handleOf(other.handle_), named)) return false;
    return opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           opened.nFileIndexHigh == named.nFileIndexHigh && opened.nFileIndexLow == named.nFileIndexLow;
}

// Only a file on a disk has a place; the pointer functions would answer
// for a pipe or a console too, with a place that means nothing.
bool handlePosition(Handle handle, std::int64_t& at) {
    LARGE_INTEGER now{};
    if (GetFileType(handleOf(handle)) != FILE_TYPE_DISK ||
        !SetFilePointerEx(handleOf(handle), LARGE_INTEGER{}, &now, FILE_CURRENT)) {
        return false;
    }
    at = now.QuadPart;
    return true;
}

bool moveHandle(Handle handle, std::int64_t at, int& error) {
    LARGE_INTEGER to{};
    to.QuadPart = at;
    if (SetFilePointerEx(handleOf(handle), to, nullptr, FILE_BEGIN)) return true;
    if (error == 0) error = static_cast<int>(GetLastError());
    return false;
}

// Committed memory comes zero-filled. Large pages need a privilege that a
// user's account does not have, so the run's memory uses ordinary pages.
void* runMemory(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// A name on a drive without a disk must fail to open like a missing file,
// not stop the run with a message box that nobody may be there to answer.
// A closed pipe needs nothing here: its write fails, it ends nothing.
void prepareProcess() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

// The count of processes attached to the console, which the call gives even
// when the list it fills is too short for them; 0 without a console.
bool failureNeedsKeyWait() {
    DWORD processes[4];
    return failureWaitsForKey(GetConsoleProcessList(processes, 4));
}

// ---- the key wait ----

namespace {

// The console whose mode the wait changed, while it is changed, and its mode
// before. The control handler runs on a thread of its own, so whoever takes
// the handle out of gChangedConsole restores the mode, and only once.
std::atomic<HANDLE> gChangedConsole{nullptr};
DWORD gSavedMode = 0;

void restoreConsoleMode() {
    const HANDLE console = gChangedConsole.exchange(nullptr);
    if (console != nullptr) SetConsoleMode(console, gSavedMode);
}

// Ctrl+Break, the closing of the console, a log-off or a shutdown: the mode
// goes back, and the system then ends the process as it would have.
BOOL WINAPI onConsoleEnding(DWORD) {
    restoreConsoleMode();
    return FALSE;
}

// The character's first byte in the console's input code page, as a program
// reading the console as bytes would have got it.
int firstByteOf(const ConsoleKeyEvent& key) {
    const wchar_t character = static_cast<wchar_t>(key.character);
    char bytes[8];
    const int length =
        WideCharToMultiByte(GetConsoleCP(), 0, &character, 1, bytes, sizeof bytes, nullptr, nullptr);
    return length > 0 ? static_cast<unsigned char>(bytes[0]) : codeOfKeyWithoutCharacter(key.virtualKey);
}

// The code of the next key press, or -1 when the console cannot be read.
int readKeyPress(HANDLE console) {
    for (;;) {
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputW(console, &record, 1, &got)) return -1;
        if (got != 1 || record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        const ConsoleKeyEvent key{event.bKeyDown != FALSE, event.wVirtualKeyCode,
                                  static_cast<char16_t>(event.uChar.UnicodeChar)};
        if (!endsKeyWait(key)) continue;
        return key.character != 0 ? firstByteOf(key) : codeOfKeyWithoutCharacter(key.virtualKey);
    }
}

}  // namespace

// Without a console (standard input redirected and none attached, as in a
// service or a build job) CONIN$ does not open, whatever standard input is.
int waitForKey() {
    const File console(valueOf(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                           nullptr)));
    if (!console.isOpen()) return -1;
    const HANDLE handle = handleOf(console.handle_);
    DWORD saved = 0;
    if (!GetConsoleMode(handle, &saved)) return -1;

    gSavedMode = saved;
    gChangedConsole.store(handle);
    SetConsoleCtrlHandler(onConsoleEnding, TRUE);
    const DWORD keysOnly = saved & ~DWORD{ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT};
    const int key = SetConsoleMode(handle, keysOnly) ? readKeyPress(handle) : -1;
    restoreConsoleMode();
    SetConsoleCtrlHandler(onConsoleEnding, FALSE);
    return key;
}

}  // namespace corvalen::platform
