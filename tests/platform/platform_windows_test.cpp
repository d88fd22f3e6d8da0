// Tests what only Windows shows of the platform's files: text-mode line ends, names in the ANSI code page, file identity by any spelling, a full disk, and borrowed files.
//
// Run under Wine by the cross build. Names typed by a user reach the
// platform as bytes of the code page they were typed in; these tests have no
// console, so that is the ANSI code page, and the test builds its names with
// the system's own conversion rather than assuming one code page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace corvalen {
namespace {

using platform::File;
using testing::TempDir;

// The bytes of a wide name in the ANSI code page; empty when it cannot hold them.
std::string ansiName(const std::wstring& wide) {
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, &lossy);
    if (length <= 0 || lossy) return {};
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                        length, nullptr, &lossy);
    return bytes;
}

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Restores the working folder when the test ends, however it ends.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(before_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path before_;
};

// Every line feed becomes CR-LF and nothing else changes, also across the
// pieces in which the translation is written and for a CR already there.
TEST(PlatformWindows, TheOutputIsWrittenInTextMode) {
    struct Case {
        const char* name;
        std::string written;
        std::string onDisk;
    } cases[] = {
        {"records",           "\n \t     100.00 \t  1.0000e+000", "\r\n \t     100.00 \t  1.0000e+000"},
        {"line feeds only",   "\n\n\n",                          "\r\n\r\n\r\n"},
        {"CR before LF",      "a\r\nb",                          "a\r\r\nb"},
        {"other bytes",       std::string("\x1a\0\r\t\xff", 5),  std::string("\x1a\0\r\t\xff", 5)},
        {"many pieces",       std::string(100000, '\n') + "x",   [] {
             std::string lines;
             for (int i = 0; i < 100000; ++i) lines += "\r\n";
             return lines + "x";
         }()},
    };
    for (const Case& c : cases) {
        TempDir dir;
        File out = platform::openForWriting(dir.file("out.txt"));
        ASSERT_TRUE(out.isOpen()) << c.name;
        EXPECT_TRUE(out.writeAll(c.written.data(), c.written.size())) << c.name;
        EXPECT_TRUE(out.close()) << c.name;
        EXPECT_EQ(dir.read("out.txt"), c.onDisk) << c.name;
    }
}

TEST(PlatformWindows, EverySpellingAndEveryHardLinkOfTheInputIsTheSameFile) {
    TempDir dir;
    dir.write("in.txt", "data");
    dir.write("other.txt", "data");
    std::filesystem::create_hard_link(dir.file("in.txt"), dir.file("hard.txt"));
    std::filesystem::create_directory(dir.file("sub"));
    const WorkingFolder inside(dir.path());
    const File input = platform::openForReading("in.txt");
    ASSERT_TRUE(input.isOpen());
    struct Case {
        const char* name;
        std::string path;
        bool same;
    } cases[] = {
        {"the name",             "in.txt",                                     true},
        {"dot backslash",        ".\\in.txt",                                  true},
        {"dot slash",            "./in.txt",                                   true},
        {"upper case",           "IN.TXT",                                     true},
        {"mixed case",           "In.Txt",                                     true},
        {"through a folder",     "sub\\..\\in.txt",                            true},
        {"full path",            std::filesystem::absolute("in.txt").string(), true},
        {"hard link",            "hard.txt",                                   true},
        {"hard link upper case", "HARD.TXT",                                   true},
        {"another file",         "other.txt",                                  false},
        {"a missing file",       "missing.txt",                                false},
        {"the folder",           ".",                                          false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::isSameFile(input, c.path), c.same) << c.name;
}

// Should a spelling of the input escape the identity check, opening it for
// writing still fails, and the input keeps its bytes.
TEST(PlatformWindows, TheOpenInputCannotBeOpenedForWriting) {
    TempDir dir;
    dir.write("in.txt", "100 1\n");
    std::filesystem::create_hard_link(dir.file("in.txt"), dir.file("hard.txt"));
    File input = platform::openForReading(dir.file("in.txt"));
    ASSERT_TRUE(input.isOpen());
    EXPECT_FALSE(platform::openForWriting(dir.file("in.txt")).isOpen());
    EXPECT_FALSE(platform::openForWriting(dir.file("hard.txt")).isOpen());
    EXPECT_EQ(dir.read("in.txt"), "100 1\n");
    EXPECT_TRUE(input.close());
    EXPECT_TRUE(platform::openForWriting(dir.file("in.txt")).isOpen()) << "closed, it is an ordinary file again";
}

// Without a console, names come in the ANSI code page; letters outside ASCII
// must open the file of that name, for reading, for writing and for the
// identity check.
TEST(PlatformWindows, ANameOutsideAsciiOpensTheFileOfThatName) {
    const std::wstring wideName = L"spectre \u00e9t\u00e9 \u00c5.txt";
    const std::string typed = ansiName(wideName);
    if (typed.empty()) GTEST_SKIP() << "the ANSI code page has no such letters";
    TempDir dir;
    const std::filesystem::path folder(dir.path());
    std::ofstream(folder / wideName, std::ios::binary) << "12.5 3";
    const WorkingFolder inside(dir.path());

    File input = platform::openForReading(typed);
    ASSERT_TRUE(input.isOpen());
    char bytes[16];
    const ByteReader::Result got = input.readSome(bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, got.count), "12.5 3");
    EXPECT_TRUE(platform::isSameFile(input, typed));

    const std::string typedOutput = ansiName(L"r\u00e9sultat.txt");
    ASSERT_FALSE(typedOutput.empty());
    File output = platform::openForWriting(typedOutput);
    ASSERT_TRUE(output.isOpen());
    EXPECT_TRUE(output.close());
    EXPECT_TRUE(std::filesystem::exists(folder / L"r\u00e9sultat.txt"));
}

// A full disk fails the write, so that the run reports a lost output. Wine
// shows the system's full device as a file; Windows has no such file.
TEST(PlatformWindows, AFullDiskFailsTheWrite) {
    if (!underWine()) GTEST_SKIP() << "needs a device that is always full";
    File full = platform::openForWriting("Z:\\dev\\full");
    ASSERT_TRUE(full.isOpen());
    EXPECT_FALSE(full.writeAll("x\n", 2));
}

// A file opened by its C runtime number is read and written through the
// handle behind it, as bytes: a line feed stays one byte, whatever the
// program's own files do. The number stays its owner's to close.
TEST(PlatformWindows, ABorrowedDescriptorPassesBytesAsTheyStandAndStaysOpen) {
    TempDir dir;
    const int fd = _open(dir.file("data").c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    const std::string bytes("a\nb\r\n\x1a\0c", 8);
    {
        platform::BorrowedFile file(fd);
        EXPECT_TRUE(file.writeAll(bytes.data(), bytes.size()));
        EXPECT_EQ(file.error(), 0);
    }
    ASSERT_EQ(_lseek(fd, 0, SEEK_SET), 0) << "the number was closed with the borrowed file";
    {
        platform::BorrowedFile file(fd);
        char read[64];
        const ByteReader::Result got = file.readSome(read, sizeof read);
        ASSERT_FALSE(got.failed);
        EXPECT_EQ(std::string(read, got.count), bytes);
    }
    EXPECT_EQ(_close(fd), 0);
    EXPECT_EQ(dir.read("data"), bytes);
}

// The system's code of a failure is kept for the owner's report, also past a call that succeeds.
TEST(PlatformWindows, ABorrowedDescriptorKeepsTheSystemsCodeOfAFailure) {
    TempDir dir;
    dir.write("data", "x");
    const int fd = _open(dir.file("data").c_str(), _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0);
    {
        platform::BorrowedFile file(fd);
        EXPECT_FALSE(file.writeAll("y", 1));
        EXPECT_EQ(file.error(), static_cast<int>(ERROR_ACCESS_DENIED));
        char byte = 0;
        EXPECT_EQ(file.readSome(&byte, 1).count, 1u);
        EXPECT_EQ(file.error(), static_cast<int>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(_close(fd), 0);
}

// Under a build job there is no console, and the wait must not wait.
TEST(PlatformWindows, WithoutAConsoleTheKeyWaitEndsAtOnce) {
    const HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        CloseHandle(console);
        GTEST_SKIP() << "this test process has a console";
    }
    EXPECT_EQ(platform::waitForKey(), -1);
}

}  // namespace
}  // namespace corvalen
