// The operating-system seam on POSIX systems: descriptors, signals and the terminal's raw mode.
//
// Why the key wait is shaped so:
// - The terminal is opened by name (/dev/tty) so that the wait reads keys, not
//   the rest of an answer line that the dialogue already pulled into its
//   standard-input buffer.
// - Raw mode is entered with TCSANOW: a key typed while the calculation ran is
//   still queued on the terminal and must end the wait at once, which a flush
//   would prevent.
// - The saved settings live in globals because the signal handler needs them.
//   The ending signals are blocked while raw mode is switched on and off, so a
//   signal can never see half of that state; the handler itself only calls
//   async-signal-safe functions and then lets the signal end the process as it
//   would have without us.
#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/file_handles.h"
#include "platform/key_wait.h"

namespace corvalen::platform {
namespace {

int descriptorOf(Handle handle) { return static_cast<int>(handle); }

}  // namespace

// A call that a signal interrupts is made again: the program's stop and
// continue, and Python's handlers, which interrupt calls in every thread, are
// no failure of the file. A write may take only part of its bytes (a pipe, a
// signal in the middle), and the rest follows from where it stopped.
ByteReader::Result readHandle(Handle handle, char* into, std::size_t capacity, int& error) {
    for (;;) {
        const ssize_t got = ::read(descriptorOf(handle), into, capacity);
        if (got >= 0) return {static_cast<std::size_t>(got), false};
        if (errno != EINTR) {
            if (error == 0) error = errno;
            return {0, true};
        }
    }
}

bool writeBytes(Handle handle, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t put = ::write(descriptorOf(handle), data, size);
        if (put > 0) {
            data += put;
            size -= static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            if (error == 0) error = put < 0 ? errno : EIO;
            return false;
        }
    }
    return true;
}

// A line feed is this system's line end: text mode changes nothing.
bool writeText(Handle handle, const char* data, std::size_t size, int& error) {
    return writeBytes(handle, data, size, error);
}

// On Linux the descriptor is released even when close is interrupted, so it
// is never retried; an interruption is no proof of lost data.
bool closeHandle(Handle handle) { return ::close(descriptorOf(handle)) == 0 || errno == EINTR; }

Handle handleOfDescriptor(int descriptor) { return descriptor; }

Handle standardHandle(Standard stream) { return stream == Standard::kInput ? STDIN_FILENO : STDOUT_FILENO; }

// A folder opens for reading on this system but cannot be read as a spectrum,
// so it fails like a missing file.
File openForReading(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return File();
    File file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return File();
    return file;
}

File openForWriting(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? File() : File(fd);
}

// Any name of the same file (relative path, symbolic or hard link) is the
// same device and inode.
bool handleIsNamed(Handle handle, const std::string& name) {
    struct stat named {}, opened {};
    if (::stat(name.c_str(), &named) != 0 || ::fstat(descriptorOf(handle), &opened) != 0) return false;
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// A pipe, a socket or a terminal has no place: lseek refuses them (ESPIPE).
bool handlePosition(Handle handle, std::int64_t& at) {
    const off_t now = ::lseek(descriptorOf(handle), 0, SEEK_CUR);
    if (now < 0) return false;
    at = now;
    return true;
}

bool moveHandle(Handle handle, std::int64_t at, int& error) {
    if (::lseek(descriptorOf(handle), static_cast<off_t>(at), SEEK_SET) >= 0) return true;
    if (error == 0) error = errno;
    return false;
}

void* runMemory(std::size_t bytes) {
    // Aligned to a huge page and advised, ten megabytes come in five faults;
    // the advice is only advice, and where it is declined the memory works the same.
    // Whole huge pages only: a part of one would come in 4 KiB pieces.
    constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;
    const std::size_t wholePages = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    void* mapped = ::mmap(nullptr, wholePages + kHugePageBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(mapped);
    void* aligned = reinterpret_cast<void*>((address + kHugePageBytes - 1) & ~(kHugePageBytes - 1));
    ::madvise(aligned, wholePages, MADV_HUGEPAGE);
    return aligned;
}

void prepareProcess() {
    // A console that went away must not end the run before the output file is
    // complete; console write failures are simply not acted on. A file-size
    // limit must fail the write it stops (EFBIG), so that the run says the
    // output was not written, instead of killing the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// A terminal window is the shell's, and outlives the program.
bool failureNeedsKeyWait() { return false; }

// ---- the key wait ----

namespace {

// How long the next byte of a key's sequence may lag behind the one before.
// Long enough for a slow remote link, short enough that a lone Escape still
// feels immediate.
constexpr int kSequenceGapMs = 100;

int gTerminal = -1;
termios gSaved{};
termios gRaw{};
volatile sig_atomic_t gWaiting = 0;   // the wait wants raw mode whenever it has the terminal
volatile sig_atomic_t gRawModeOn = 0;  // raw mode is what the terminal has now

// Safe to call any number of times, and from the signal handlers.
void restoreTerminal() {
    if (gRawModeOn) {
        tcsetattr(gTerminal, TCSANOW, &gSaved);
        gRawModeOn = 0;
    }
}

// Only a foreground process may set the terminal; one continued in the
// background gets raw mode when it is brought back and continued again.
void enterRawMode() {
    if (gWaiting && !gRawModeOn && tcgetpgrp(gTerminal) == getpgrp() &&
        tcsetattr(gTerminal, TCSANOW, &gRaw) == 0) {
        gRawModeOn = 1;
    }
}

void takeDefaultAction(int signalNumber) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signalNumber, &byDefault, nullptr);
}

void onEndingSignal(int signalNumber) {
    restoreTerminal();
    takeDefaultAction(signalNumber);
    // The signal stays blocked while this handler runs; it is delivered again,
    // now with its default action, as soon as the handler returns.
    raise(signalNumber);
}

void onContinue(int) {
    const int savedErrno = errno;
    enterRawMode();
    errno = savedErrno;
}

// A stop leaves the terminal to the shell as it found it, and the process
// stops as it would have without the wait; continued, it waits on in raw
// mode. The stop is the default action, raised and let through here, so that
// nothing is lost; where the kernel discards it (a process group with no
// shell to continue it), the wait simply goes on.
void onStop(int signalNumber) {
    const int savedErrno = errno;
    restoreTerminal();
    struct sigaction ours {};
    sigaction(signalNumber, nullptr, &ours);
    takeDefaultAction(signalNumber);
    raise(signalNumber);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signalNumber);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until continued
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    sigaction(signalNumber, &ours, nullptr);
    enterRawMode();
    errno = savedErrno;
}

// Every signal whose handler touches the terminal's state: those whose
// default action ends the process, the stop from outside, and the continue.
struct HandledSignal {
    int number;
    void (*handler)(int);
};
constexpr HandledSignal kHandledSignals[] = {
    {SIGINT, onEndingSignal}, {SIGTERM, onEndingSignal}, {SIGHUP, onEndingSignal},
    {SIGQUIT, onEndingSignal}, {SIGTSTP, onStop},        {SIGCONT, onContinue},
};
constexpr int kHandledSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

sigset_t handledSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const HandledSignal& signal : kHandledSignals) sigaddset(&set, signal.number);
    return set;
}

termios rawSettings(const termios& cooked) {
    termios raw = cooked;
    // No break-to-SIGINT, no CR/NL translation, no 8th-bit stripping, no
    // XON/XOFF: Ctrl+S, Ctrl+Q and Enter must arrive as the bytes typed.
    raw.c_iflag &= ~tcflag_t{BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON};
    // No echo, no line editing, and Ctrl+C, Ctrl+\ or Ctrl+Z are keys rather
    // than signals; IEXTEN off leaves no system-specific input handling that
    // could swallow a key such as Ctrl+V.
    raw.c_lflag &= ~tcflag_t{ECHO | ECHONL | ICANON | ISIG | IEXTEN};
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Output processing stays as it was, so text written before and after the
    // wait looks the same.
    return raw;
}

// One byte from the terminal, waiting at most timeoutMs, or forever when it
// is negative. Returns -1 on timeout, end of input (hang-up) or read error.
// A signal handled meanwhile (a stop and a continue) only restarts the wait.
int readByte(int fd, int timeoutMs) {
    for (;;) {
        if (timeoutMs >= 0) {
            pollfd ready{fd, POLLIN, 0};
            const int polled = poll(&ready, 1, timeoutMs);
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return -1;
        }
        unsigned char byte = 0;
        const ssize_t got = read(fd, &byte, 1);
        if (got == 1) return byte;
        if (got < 0 && errno == EINTR) continue;
        return -1;
    }
}

// The first byte of one key, after all of the key's bytes have been read.
int readKey(int fd) {
    const int first = readByte(fd, -1);
    if (first < 0) return first;
    KeyDecoder decoder;
    for (bool more = decoder.start(first); more;) {
        const int next = readByte(fd, kSequenceGapMs);
        more = next >= 0 && decoder.take(next);
    }
    return first;
}

}  // namespace

int waitForKey() {
    const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    File terminal(fd);
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) return -1;
    // A job in the background is stopped here by the terminal, as by any
    // change of its settings, until it is brought to the foreground.
    tcsetattr(fd, TCSANOW, &saved);

    // The terminal's state changes only with every handled signal blocked.
    const sigset_t handled = handledSignalSet();
    sigset_t callerMask;
    sigprocmask(SIG_BLOCK, &handled, &callerMask);

    gTerminal = fd;
    gSaved = saved;
    gRaw = rawSettings(saved);
    struct sigaction previous[kHandledSignalCount];
    for (int i = 0; i < kHandledSignalCount; ++i) {
        sigaction(kHandledSignals[i].number, nullptr, &previous[i]);
        // An ignored signal would not have ended or stopped the program, so
        // it must not do so to the wait either.
        if (previous[i].sa_handler == SIG_IGN) continue;
        // Every handler runs with all the others blocked, so none of them can
        // see half of another's change to the terminal.
        struct sigaction ours {};
        ours.sa_handler = kHandledSignals[i].handler;
        ours.sa_mask = handled;
        sigaction(kHandledSignals[i].number, &ours, nullptr);
    }
    gWaiting = 1;
    enterRawMode();
    const bool rawModeSet = gRawModeOn != 0;
    sigprocmask(SIG_SETMASK, &callerMask, nullptr);

    const int key = rawModeSet ? readKey(fd) : -1;

    sigprocmask(SIG_BLOCK, &handled, nullptr);
    gWaiting = 0;
    restoreTerminal();
    for (int i = 0; i < kHandledSignalCount; ++i) sigaction(kHandledSignals[i].number, &previous[i], nullptr);
    gTerminal = -1;
    sigprocmask(SIG_SETMASK, &callerMask, nullptr);
    return key;
}

}  // namespace corvalen::platform
