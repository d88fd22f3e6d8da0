// Tests that numbers convert the same when the global C locale writes decimals with a comma.
//
// The C library's own conversions read the decimal point of the global
// locale, so a program that embeds the scanner and calls setlocale for a
// German user would read "3.14159" as 3 through them. The numbers below have
// more than 19 significant digits or a large exponent, so each one takes the
// exact path of the conversion, which must owe nothing to the C library.
//
// Most build machines have only the C and POSIX locales generated. The test
// then compiles de_DE from the system's locale sources (Debian's `locales`
// package: localedef and /usr/share/i18n/locales) into a temporary folder and
// points LOCPATH there, which needs no root. Without those sources it is
// skipped, and says why.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "numtext/number_scan.h"
#include "support/memory_source.h"

extern char** environ;

namespace corvalen {
namespace {

using testing::MemorySource;

// Sets the global C locale to one whose decimal point is a comma for as long
// as it lives, and puts back the locale and LOCPATH it found.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        savedLocale_ = std::setlocale(LC_ALL, nullptr);
        if (const char* path = std::getenv("LOCPATH")) savedLocalePath_ = path;
    }
    ~CommaDecimalLocale() {
        if (savedLocalePath_) {
            setenv("LOCPATH", savedLocalePath_->c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
        std::setlocale(LC_ALL, savedLocale_.c_str());
        std::error_code ignored;
        if (!generatedFolder_.empty()) std::filesystem::remove_all(generatedFolder_, ignored);
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // Empty when the locale is in force, otherwise why it could not be had.
    std::string enter() {
        for (const char* installed : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, installed) != nullptr && decimalPointIsComma()) return "";
        }
        const std::string failure = generate();
        if (!failure.empty()) return failure;
        setenv("LOCPATH", generatedFolder_.c_str(), 1);
        if (std::setlocale(LC_ALL, kGeneratedName) == nullptr) {
            return "setlocale refused the de_DE locale generated in " + generatedFolder_.string();
        }
        if (!decimalPointIsComma()) return "the generated de_DE locale has no decimal comma";
        return "";
    }

private:
    // The ISO-8859-1 character map compiles several times faster than UTF-8,
    // and the decimal point does not depend on it.
    static constexpr const char* kGeneratedName = "de_DE.ISO-8859-1";

    static bool decimalPointIsComma() {
        return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }

    std::string generate() {
        std::string folder = (std::filesystem::temp_directory_path() / "corvalen-locale-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) return "no temporary folder for the locale";
        generatedFolder_ = folder;
        const std::string target = folder + "/" + kGeneratedName;
        const char* arguments[] = {"localedef", "-i", "de_DE", "-f", "ISO-8859-1", target.c_str(), nullptr};

        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawnError = posix_spawnp(&child, "localedef", &quiet, nullptr,
                                            const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawnError != 0) {
            return "localedef cannot be run (" + std::string(std::strerror(spawnError)) +
                   "); install the locales package";
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "localedef did not finish";
        // localedef may warn and still write the locale; whether setlocale
        // takes it is what counts, so only a missing result is a failure.
        if (!std::filesystem::exists(target + "/LC_NUMERIC")) {
            return "localedef could not compile de_DE (exit status " + std::to_string(WEXITSTATUS(status)) +
                   "); install the locales package";
        }
        return "";
    }

    std::string savedLocale_;
    std::optional<std::string> savedLocalePath_;
    std::filesystem::path generatedFolder_;
};

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

std::optional<double> convert(const std::string& text) {
    MemorySource in{text};
    ScannedNumber number;
    scanNumber(in, number);
    if (number.reason != ScanReason::Ok || in.position != text.size()) return std::nullopt;
    return toDouble(number);
}

TEST(NumberScanLocale, LongNumbersConvertTheSameUnderADecimalComma) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        double value;
    };
    // Each value is the compiler's reading of the same digits.
    const Case cases[] = {
        // text                                             value
        {"3.14159265358979323846264338327950288",           3.14159265358979323846264338327950288},
        {"-2.71828182845904523536028747135266250e-5",       -2.71828182845904523536028747135266250e-5},
        {"12345678901234567890.5",                          12345678901234567890.5},
        {"0.1000000000000000055511151231257827",            0.1000000000000000055511151231257827},
        {"1.5e300",                                         1.5e300},
        {"2.5e-310",                                        2.5e-310},  // a subnormal
        {"9007199254740993." + std::string(900, '0') + "1", 9007199254740994.0},
        {"1.7976931348623159e308",                          kInf},
        {"-2e-324",                                         -0.0},
    };

    CommaDecimalLocale locale;
    const std::string failure = locale.enter();
    if (!failure.empty()) GTEST_SKIP() << "no locale with a decimal comma: " << failure;
    // The C library now stops at the full stop; the conversion must not.
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);

    for (const Case& c : cases) {
        const std::optional<double> value = convert(c.text);
        ASSERT_TRUE(value.has_value()) << c.text.substr(0, 40);
        EXPECT_EQ(bitsOf(*value), bitsOf(c.value))
            << c.text.substr(0, 40) << " read as " << *value << " instead of " << c.value;
    }
}

}  // namespace
}  // namespace corvalen
