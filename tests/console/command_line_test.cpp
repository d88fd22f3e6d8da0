// Tests which command lines start the dialogue and which are answered with the usage or the version, and what those answers say.
//
// The rule is narrow on purpose: only a first argument of exactly --help or
// --version is a request, so that anything a script passed before keeps
// starting the dialogue. The table holds the near misses that a looser
// comparison (a prefix, a case-blind match, a search of every argument) would
// get wrong.
#include "console/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/memory_file.h"

namespace corvalen {
namespace {

Request requestFor(std::vector<const char*> arguments) {
    return requestFromArguments(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, WhichArgumentsAreRequests) {
    struct Case {
        std::vector<const char*> arguments;
        Request expected;
    } cases[] = {
        {{"corvalen"},                           Request::Dialogue},
        {{"corvalen", "--help"},                 Request::Help},
        {{"corvalen", "--version"},              Request::Version},
        {{"/usr/bin/corvalen", "--version"},     Request::Version},
        {{"corvalen", "--help", "--version"},    Request::Help},
        {{"corvalen", "--version", "--help"},    Request::Version},
        {{"corvalen", "--help", "spectrum.txt"}, Request::Help},
        {{"corvalen", "spectrum.txt"},           Request::Dialogue},
        {{"corvalen", "foo", "--help"},          Request::Dialogue},
        {{"corvalen", "foo", "--version"},       Request::Dialogue},
        {{"corvalen", ""},                       Request::Dialogue},
        {{"corvalen", "-h"},                     Request::Dialogue},
        {{"corvalen", "-v"},                     Request::Dialogue},
        {{"corvalen", "--HELP"},                 Request::Dialogue},
        {{"corvalen", "--hel"},                  Request::Dialogue},
        {{"corvalen", "--helpme"},               Request::Dialogue},
        {{"corvalen", "--version=1"},            Request::Dialogue},
        {{"corvalen", "-version"},               Request::Dialogue},
        {{"corvalen", " --help"},                Request::Dialogue},
        {{"--help"},                             Request::Dialogue},  // the program's own name
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* argument : c.arguments) line += std::string("[") + argument + "]";
        EXPECT_EQ(requestFor(c.arguments), c.expected) << line;
    }
}

TEST(CommandLine, NoArgumentVectorAtAll) {
    // A program can be started with argc 0; then there is nothing to ask for.
    EXPECT_EQ(requestFromArguments(0, nullptr), Request::Dialogue);
    const char* const onlyEnd[] = {nullptr};
    EXPECT_EQ(requestFromArguments(0, onlyEnd), Request::Dialogue);
}

std::string answer(Request request, int& status) {
    testing::MemoryFile out;
    status = answerRequest(request, out);
    return out.contents();
}

// "1.1.0": three runs of digits joined by single full stops.
bool isThreeNumbers(std::string_view version) {
    int numbers = 0;
    while (true) {
        std::size_t digits = 0;
        while (digits < version.size() && version[digits] >= '0' && version[digits] <= '9') ++digits;
        if (digits == 0) return false;
        ++numbers;
        version.remove_prefix(digits);
        if (version.empty()) return numbers == 3;
        if (version.front() != '.') return false;
        version.remove_prefix(1);
    }
}

TEST(CommandLine, TheVersionIsOneLineWithThreeNumbers) {
    // Which version it is, the end-to-end test and the package check compare
    // with the project() line; here, its shape and the line around it.
    const std::string version(programVersion());
    EXPECT_TRUE(isThreeNumbers(version)) << version;
    for (const char* wrong : {"", "1.1", "1.1.0.0", "1..0", "1.1.", ".1.1", "1.1.0-rc1", "v1.1.0"}) {
        EXPECT_FALSE(isThreeNumbers(wrong)) << wrong;  // the check itself tells a wrong shape
    }
    int status = -1;
    EXPECT_EQ(answer(Request::Version, status), "corvalen " + version + "\n");
    EXPECT_EQ(status, 0);
}

TEST(CommandLine, TheUsageSaysWhatThePersonNeeds) {
    int status = -1;
    const std::string usage = answer(Request::Help, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(usage.rfind("Usage: corvalen [--help | --version]\n", 0), 0u) << usage;
    for (const char* needed : {"five questions", "piped", "--help", "--version", "ignored", "man corvalen",
                               "README.txt"}) {
        EXPECT_NE(usage.find(needed), std::string::npos) << "the usage does not mention " << needed;
    }
    // It is not the dialogue, and it reads on an 80-column terminal.
    EXPECT_EQ(usage.find("Please enter"), std::string::npos);
    ASSERT_FALSE(usage.empty());
    EXPECT_EQ(usage.back(), '\n');
    std::string_view rest = usage;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        EXPECT_LE(line.size(), 79u) << line;
        EXPECT_EQ(line.find('\t'), std::string_view::npos) << line;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
    // A closed or full standard output must not end with status 0.
    for (const Request request : {Request::Help, Request::Version}) {
        for (const std::size_t room : {std::size_t{0}, std::size_t{5}}) {
            testing::MemoryFile out;
            out.failWritesBeyond(room);
            EXPECT_EQ(answerRequest(request, out), 1)
                << (request == Request::Help ? "--help" : "--version") << " with room for " << room;
        }
    }
}

}  // namespace
}  // namespace corvalen
