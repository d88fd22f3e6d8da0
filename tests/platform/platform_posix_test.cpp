// Tests what only a POSIX system can show of the platform's files: a pipe read and written in pieces, a full disk, symbolic links, descriptors freed and borrowed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "rebin/byte_source.h"
#include "support/temp_dir.h"

namespace corvalen {
namespace {

using testing::TempDir;

// A real stream that delivers its bytes a few at a time: every piece is
// read, in order, and the end of the writer is the end of the file.
TEST(PlatformPosix, ReadsANamedPipeAcrossShortReads) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += std::to_string(i * 7) + (i % 3 == 0 ? "\r\n" : "\t");
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        platform::File end = platform::openForWriting(fifo);
        for (std::size_t at = 0; at < text.size(); at += 3) {
            end.writeAll(text.data() + at, std::min<std::size_t>(3, text.size() - at));
            if (at % 300 == 0) std::this_thread::yield();
        }
    });
    platform::File pipe = platform::openForReading(fifo);
    ASSERT_TRUE(pipe.isOpen());
    char storage[5];
    ByteSource in(pipe, storage, sizeof storage);
    std::string read;
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        read += static_cast<char>(c);
        in.advance();
    }
    writer.join();
    EXPECT_EQ(read, text);
    EXPECT_FALSE(in.failed());
}

std::atomic<int> gInterruptions{0};
void countInterruption(int) { gInterruptions.fetch_add(1); }

// While it lives, SIGUSR1 is counted, and without SA_RESTART, so that it
// ends a blocked read() or write() with EINTR; the handler before comes back.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction interrupt {};
        interrupt.sa_handler = countInterruption;
        sigemptyset(&interrupt.sa_mask);
        interrupt.sa_flags = 0;
        installed_ = sigaction(SIGUSR1, &interrupt, &previous_) == 0;
        gInterruptions = 0;
    }
    ~InterruptingSignal() {
        if (installed_) sigaction(SIGUSR1, &previous_, nullptr);
    }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

    bool installed() const { return installed_; }

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

// A pipe with a slow reader takes a large write in pieces, and a signal whose
// handler does not restart the call cuts the write short wherever it stands:
// write() then returns the bytes it took, or fails with EINTR when it took
// none. Either way the rest must follow from the right place, so every byte
// is checked; the bytes never repeat, so a piece written twice or skipped shows.
TEST(PlatformPosix, AWriteCutShortBySignalsGoesOnWhereItStopped) {
    std::string data(2 << 20, '\0');
    std::uint32_t state = 12345;
    for (char& byte : data) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    const InterruptingSignal interrupting;
    ASSERT_TRUE(interrupting.installed());

    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened without waiting for a writer, then read with waiting.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
    std::atomic<bool> writing{true};
    bool written = false;
    std::thread writer([&] {
        platform::File end = platform::openForWriting(fifo);
        written = end.writeAll(data.data(), data.size()) && end.close();
        writing = false;
    });
#ifdef F_SETPIPE_SZ
    fcntl(reader, F_SETPIPE_SZ, 4096);  // the smallest pipe: many pieces
#endif
    std::string received;
    char chunk[4096];
    for (;;) {
        // The writer has filled the pipe meanwhile and is blocked in write().
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (writing) pthread_kill(writer.native_handle(), SIGUSR1);
        const ssize_t got = ::read(reader, chunk, sizeof chunk);
        if (got < 0) break;
        if (got == 0) {
            if (!writing) break;  // a pipe without a writer reads as ended: also before it opens
            continue;
        }
        received.append(chunk, static_cast<std::size_t>(got));
    }
    writer.join();
    ::close(reader);

    EXPECT_TRUE(written);
    EXPECT_GT(gInterruptions.load(), 100) << "the write was not interrupted";
    ASSERT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data) << "the bytes differ first at offset "
                                  << std::mismatch(data.begin(), data.end(), received.begin()).first - data.begin();
}

TEST(PlatformPosix, AFullDiskFailsTheWrite) {
    platform::File full = platform::openForWriting("/dev/full");
    ASSERT_TRUE(full.isOpen());
    EXPECT_FALSE(full.writeAll("x", 1));
}

TEST(PlatformPosix, AFailedReadIsAFailureNotTheEnd) {
    // This process's memory opens as a file, and its first read, at address
    // 0, fails: that page is never mapped.
    platform::File memory = platform::openForReading("/proc/self/mem");
    ASSERT_TRUE(memory.isOpen());
    char byte;
    const ByteReader::Result got = memory.readSome(&byte, 1);
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.count, 0u);
}

// The descriptor the next open gets: the lowest one free, as POSIX requires.
int lowestFreeDescriptor() {
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0) ::close(probe);
    return probe;
}

// A file replaced by a move assignment is closed, not only forgotten: a write
// to it reaches the file either way, but a leaked descriptor shows as a
// number that stays taken.
TEST(PlatformPosix, MoveAssignmentFreesTheDescriptorItReplaces) {
    TempDir dir;
    dir.write("a.txt", "a");
    const int freeBefore = lowestFreeDescriptor();
    ASSERT_GE(freeBefore, 0);
    platform::File target = platform::openForWriting(dir.file("out.txt"));
    ASSERT_TRUE(target.isOpen());
    ASSERT_NE(lowestFreeDescriptor(), freeBefore) << "the file did not take the lowest free descriptor";

    target = platform::openForReading(dir.file("a.txt"));
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore) << "the replaced file's descriptor is still open";
    char byte = 0;
    EXPECT_EQ(target.readSome(&byte, 1).count, 1u) << "the file moved in does not read";
    EXPECT_EQ(byte, 'a');
}

// Python's signal handlers interrupt a read that waits, in whichever thread
// it waits: the read must wait on for its bytes, not fail.
TEST(PlatformPosix, AReadInterruptedBySignalsWaitsOnForItsBytes) {
    const InterruptingSignal interrupting;
    ASSERT_TRUE(interrupting.installed());
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);

    platform::BorrowedFile pipe(ends[0]);
    char byte = 0;
    ByteReader::Result got{0, true};
    std::thread reader([&] { got = pipe.readSome(&byte, 1); });
    constexpr int kSignals = 20;
    for (int i = 0; i < kSignals; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 20 : 1));  // the reader waits meanwhile
        pthread_kill(reader.native_handle(), SIGUSR1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool written = ::write(ends[1], "x", 1) == 1;
    reader.join();
    ::close(ends[0]);
    ::close(ends[1]);

    ASSERT_TRUE(written);
    EXPECT_GT(gInterruptions.load(), 0) << "no signal arrived";  // signals sent while one is pending merge
    EXPECT_FALSE(got.failed) << "an interruption was taken for a failure";
    EXPECT_EQ(got.count, 1u);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(pipe.error(), 0);
}

// A descriptor that Python opened is Python's to close: after the borrowed
// file is gone it still reads and writes, and its owner's close succeeds.
TEST(PlatformPosix, ABorrowedDescriptorPassesBytesAsTheyStandAndStaysOpen) {
    TempDir dir;
    const int fd = ::open(dir.file("data").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string bytes("1 2\r\n3\t4\n\x1a\0 tail\r", 18);
    {
        platform::BorrowedFile file(fd);
        EXPECT_TRUE(file.writeAll(bytes.data(), bytes.size()));
        EXPECT_EQ(file.error(), 0);
    }
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0) << "the descriptor was closed with the borrowed file";
    {
        platform::BorrowedFile file(fd);
        char read[64];
        const ByteReader::Result got = file.readSome(read, sizeof read);
        ASSERT_FALSE(got.failed);
        EXPECT_EQ(std::string(read, got.count), bytes);
    }
    EXPECT_EQ(::close(fd), 0);
    EXPECT_EQ(dir.read("data"), bytes);
}

// The system's number of a failure is kept for the owner's exception: the
// first one, also when the calls after it fail for another reason.
TEST(PlatformPosix, ABorrowedDescriptorKeepsTheNumberOfItsFirstFailure) {
    struct Case {
        const char* name;
        const char* path;
        int flags;
        bool writeFirst;  // the failing call is a write, then a read; else the other way round
        int error;
    } cases[] = {
        {"a full disk",                "/dev/full",      O_WRONLY, true,  ENOSPC},
        {"an unreadable file",         "/proc/self/mem", O_RDONLY, false, EIO},
        {"reading a write-only file",  "/dev/null",      O_WRONLY, false, EBADF},
        {"writing a read-only file",   "/dev/null",      O_RDONLY, true,  EBADF},
    };
    for (const Case& c : cases) {
        const int fd = ::open(c.path, c.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0) << c.name;
        platform::BorrowedFile file(fd);
        char byte = 'x';
        if (c.writeFirst) {
            EXPECT_FALSE(file.writeAll(&byte, 1)) << c.name;
            file.readSome(&byte, 1);
        } else {
            EXPECT_TRUE(file.readSome(&byte, 1).failed) << c.name;
            file.writeAll(&byte, 1);
        }
        EXPECT_EQ(file.error(), c.error) << c.name;
        EXPECT_EQ(::close(fd), 0) << c.name;
    }
}

// The package puts a descriptor back where it found it after reading its
// first bytes, and refuses one that has no place before reading anything.
TEST(PlatformPosix, ABorrowedDescriptorTellsItsPlaceAndMovesBackToIt) {
    TempDir dir;
    dir.write("in.txt", "0123456789");
    const int fd = ::open(dir.file("in.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
    platform::BorrowedFile file(fd);
    std::int64_t at = -1;
    ASSERT_TRUE(file.position(at));
    EXPECT_EQ(at, 3);
    char read[4];
    ASSERT_EQ(file.readSome(read, sizeof read).count, 4u);
    ASSERT_TRUE(file.moveTo(at));
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
    EXPECT_TRUE(platform::isSameFile(file, dir.file("in.txt")));
    EXPECT_FALSE(platform::isSameFile(file, dir.path()));
    EXPECT_EQ(file.error(), 0);
    EXPECT_EQ(::close(fd), 0);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    platform::BorrowedFile pipe(ends[0]);
    EXPECT_FALSE(pipe.position(at)) << "a pipe has no place to go back to";
    EXPECT_FALSE(pipe.moveTo(0));
    EXPECT_EQ(pipe.error(), ESPIPE);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(PlatformPosix, ASymbolicLinkNamesTheFileItPointsTo) {
    TempDir dir;
    dir.write("in.txt", "data");
    std::filesystem::create_symlink("in.txt", dir.file("link.txt"));
    const platform::File input = platform::openForReading(dir.file("in.txt"));
    EXPECT_TRUE(platform::isSameFile(input, dir.file("link.txt")));
}

}  // namespace
}  // namespace corvalen
