// Tests what only a POSIX system can show of the platform's files: a pipe read in pieces, a full disk, symbolic links, descriptors freed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "console/platform.h"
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

TEST(PlatformPosix, ASymbolicLinkNamesTheFileItPointsTo) {
    TempDir dir;
    dir.write("in.txt", "data");
    std::filesystem::create_symlink("in.txt", dir.file("link.txt"));
    const platform::File input = platform::openForReading(dir.file("in.txt"));
    EXPECT_TRUE(platform::isSameFile(input, dir.file("link.txt")));
}

}  // namespace
}  // namespace corvalen
