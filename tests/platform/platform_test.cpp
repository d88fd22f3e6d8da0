// Tests the platform's files as the program uses them: what opens, bytes read as they stand, one owner per open file, file identity, and the run's memory.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <type_traits>

#include "rebin/byte_source.h"
#include "support/temp_dir.h"

namespace corvalen {
namespace {

using platform::File;
using testing::TempDir;

// These checks fail the build, not a run, if File ever gains a copy or a move that may throw.
static_assert(!std::is_copy_constructible_v<File> && !std::is_copy_assignable_v<File>,
              "a file has one owner");
static_assert(std::is_nothrow_move_constructible_v<File> && std::is_nothrow_move_assignable_v<File>);

// Reads until a read returns no bytes; the 7-byte chunk makes most files take several reads, e.g.
// 18 bytes come as 7, 7, 4 and then 0. A failed read is reported but still ends the loop only when
// its count is zero.
std::string readAll(File& file) {
    std::string bytes;
    char chunk[7];
    for (;;) {
        const ByteReader::Result got = file.readSome(chunk, sizeof chunk);
        EXPECT_FALSE(got.failed);
        if (got.count == 0) return bytes;
        bytes.append(chunk, got.count);
    }
}

TEST(PlatformFiles, WhatOpensForReading) {
    TempDir dir;
    dir.write("in.txt", "x");
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        const char* name;
        std::string path;
        bool opens;
    } cases[] = {
        {"a file",          dir.file("in.txt"),           true},
        {"a missing file",  dir.file("missing.txt"),      false},
        {"a folder",        dir.file("folder"),           false},
        {"an empty name",   "",                           false},
        {"inside a file",   dir.file("in.txt/x"),         false},
    };
    // Each opened file is a temporary, so it closes again at the end of its own check, before the
    // next case opens.
    for (const Case& c : cases) EXPECT_EQ(platform::openForReading(c.path).isOpen(), c.opens) << c.name;
}

TEST(PlatformFiles, ReadsBytesAsTheyStand) {
    TempDir dir;
    // The explicit length keeps the bytes after the embedded NUL, which a plain literal
    // constructor would cut off.
    const std::string bytes("1 2\r\n3\t4\n\x1a\0 tail\r", 18);
    dir.write("in.txt", bytes);
    File file = platform::openForReading(dir.file("in.txt"));
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(readAll(file), bytes);
    EXPECT_TRUE(file.close());
}

TEST(PlatformFiles, WritingCreatesOrTruncates) {
    TempDir dir;
    dir.write("old.txt", "a much longer old content");
    // The new name checks creation; the old name checks truncation, since "abc" over the longer
    // old text would leave its tail if the file were not emptied first.
    for (const char* name : {"new.txt", "old.txt"}) {
        File file = platform::openForWriting(dir.file(name));
        ASSERT_TRUE(file.isOpen()) << name;
        EXPECT_TRUE(file.writeAll("abc", 3)) << name;
        EXPECT_TRUE(file.close()) << name;
        EXPECT_EQ(dir.read(name), "abc") << name;
    }
    // A missing parent folder is not created, so the open fails.
    EXPECT_FALSE(platform::openForWriting(dir.file("no/such/folder.txt")).isOpen());
}

// A handle that has been moved from, or closed, must never close again: its
// descriptor number may by then belong to another open file.
TEST(PlatformFiles, AMovedOrClosedFileIsNeverClosedTwice) {
    TempDir dir;
    dir.write("a.txt", "first");
    dir.write("b.txt", "second");
    File original = platform::openForReading(dir.file("a.txt"));
    File owner = std::move(original);
    EXPECT_FALSE(original.isOpen());
    EXPECT_TRUE(owner.close());
    EXPECT_FALSE(owner.isOpen());

    File other = platform::openForReading(dir.file("b.txt"));  // likely the number just freed
    ASSERT_TRUE(other.isOpen());
    // Both closes report success while doing nothing, so the open file "other" must keep its
    // descriptor, whatever number it got.
    EXPECT_TRUE(original.close()) << "closing a moved-from handle does nothing";
    EXPECT_TRUE(owner.close()) << "closing twice does nothing";
    { File gone = std::move(owner); }
    owner = std::move(original);
    EXPECT_EQ(readAll(other), "second") << "another handle closed this file";
}

TEST(PlatformFiles, MoveAssignmentClosesWhatItReplaces) {
    TempDir dir;
    dir.write("a.txt", "a");
    File target = platform::openForWriting(dir.file("out.txt"));
    ASSERT_TRUE(target.writeAll("kept", 4));
    // The replaced file is closed, and "kept" on disk shows its write had reached the file by
    // then.
    target = platform::openForReading(dir.file("a.txt"));
    EXPECT_EQ(readAll(target), "a");
    EXPECT_EQ(dir.read("out.txt"), "kept");
}

TEST(PlatformFiles, TheSameFileByAnyNameButNotAnother) {
    TempDir dir;
    dir.write("in.txt", "data");
    dir.write("other.txt", "data");
    std::filesystem::create_hard_link(dir.file("in.txt"), dir.file("hard.txt"));
    std::filesystem::create_directory(dir.file("sub"));
    const File input = platform::openForReading(dir.file("in.txt"));
    ASSERT_TRUE(input.isOpen());
    struct Case {
        const char* name;
        std::string path;
        bool same;
    } cases[] = {
        {"the name",          dir.file("in.txt"),                   true},
        {"through a folder",  dir.file("sub/../in.txt"),            true},
        {"a hard link",       dir.file("hard.txt"),                 true},
        {"another file",      dir.file("other.txt"),                false},
        {"a missing file",    dir.file("missing.txt"),              false},
        {"the folder",        dir.path(),                           false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::isSameFile(input, c.path), c.same) << c.name;
    // A default-built File holds no file, so it matches no path.
    EXPECT_FALSE(platform::isSameFile(File(), dir.file("in.txt"))) << "a closed file is no file";
}

// The run places its tables and buffers in this memory as it comes, so
// every byte of it must be zero, to the last.
TEST(PlatformMemory, RunMemoryComesZeroFilled) {
    // Ten mebibytes plus 7, so that the last bytes lie past any round size and a zeroing that
    // stops at one would miss them.
    constexpr std::size_t kBytes = (std::size_t{10} << 20) + 7;
    const auto* bytes = static_cast<const unsigned char*>(platform::runMemory(kBytes));
    ASSERT_NE(bytes, nullptr);
    // The count of zero bytes equals the size only when every byte, including the last, is zero.
    EXPECT_EQ(static_cast<std::size_t>(std::count(bytes, bytes + kBytes, 0)), kBytes);
}

}  // namespace
}  // namespace corvalen
