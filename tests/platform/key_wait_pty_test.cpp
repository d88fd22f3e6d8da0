// Tests the final key wait on a pseudo-terminal, with the wait alone and with the whole program, whose every question must be on the screen before it reads the answer.
//
// A person at a console is played by writing to the terminal's keyboard side:
// keys arrive as the bytes a terminal sends, typed-ahead text sits in the
// terminal's line buffer, and signals come from outside. What is checked is
// only what that person would notice: whether each question is on the
// screen before the program waits for its answer, whether it waits, which key
// ended it, whether any bytes of the key are left for the shell, and whether
// the terminal behaves as before once the program is gone.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/pty_session.h"

namespace corvalen {
namespace {

using pty::PtySession;
using std::chrono::milliseconds;

constexpr milliseconds kStartLimit{5000};
constexpr milliseconds kEndLimit{5000};
// How long a wait must last without a key to count as waiting.
constexpr milliseconds kPatience{300};

void expectSettingsRestored(const PtySession& session) {
    const std::optional<termios> after = session.settings();
    ASSERT_TRUE(after.has_value()) << "terminal settings unreadable";
    EXPECT_TRUE(pty::sameSettings(session.initialSettings(), *after))
        << "terminal left changed: c_lflag " << std::hex << session.initialSettings().c_lflag
        << " -> " << after->c_lflag << ", c_iflag " << session.initialSettings().c_iflag << " -> "
        << after->c_iflag;
}

// Starts the driver and returns once it is waiting in raw mode.
void startWaitingDriver(PtySession& session) {
    ASSERT_TRUE(session.start({KEY_WAIT_DRIVER})) << "could not start " << KEY_WAIT_DRIVER;
    ASSERT_TRUE(session.waitForOutput("ready", kStartLimit)) << pty::visible(session.output());
    ASSERT_TRUE(session.waitForRawMode(kStartLimit)) << "the wait never switched to raw mode";
}

TEST(KeyWaitDriver, WaitsForAKeyWithoutEchoingIt) {
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(startWaitingDriver(session));

    EXPECT_FALSE(session.waitForExit(kPatience)) << "the wait ended without a key";
    ASSERT_TRUE(session.type("x"));
    const std::optional<int> status = session.waitForExit(kEndLimit);
    ASSERT_TRUE(status) << "a key did not end the wait";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << pty::describeStatus(*status);
    EXPECT_EQ(session.output(), "ready\r\nkey 120\r\n") << "the key was echoed or misreported";
    expectSettingsRestored(session);
}

// Standard input is the dialogue's, not the wait's: even when it is not the
// terminal at all, the wait reads the keyboard.
TEST(KeyWaitDriver, ReadsTheTerminalNotStandardInput) {
    PtySession session;
    ASSERT_TRUE(session.start({KEY_WAIT_DRIVER}, "/dev/null"));
    ASSERT_TRUE(session.waitForOutput("ready", kStartLimit)) << pty::visible(session.output());
    ASSERT_TRUE(session.waitForRawMode(kStartLimit)) << pty::visible(session.output());

    EXPECT_FALSE(session.waitForExit(kPatience)) << pty::visible(session.output());
    ASSERT_TRUE(session.type("t"));
    const std::optional<int> status = session.waitForExit(kEndLimit);
    ASSERT_TRUE(status) << "a key did not end the wait";
    EXPECT_NE(session.output().find("key 116\r\n"), std::string::npos) << pty::visible(session.output());
}

struct KeyCase {
    const char* name;
    std::string bytes;
    int code;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KeyCase& key, std::ostream* out) { *out << key.name; }

class KeyWaitKeys : public testing::TestWithParam<KeyCase> {};

// Each key must end the wait by itself, be reported by its first byte, and
// leave nothing of its byte sequence behind on the terminal.
TEST_P(KeyWaitKeys, OneKeyEndsTheWaitAndIsConsumedWhole) {
    const KeyCase& key = GetParam();
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(startWaitingDriver(session));

    ASSERT_TRUE(session.type(key.bytes));
    const std::optional<int> status = session.waitForExit(kEndLimit);
    ASSERT_TRUE(status) << "the key did not end the wait";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << pty::describeStatus(*status);
    EXPECT_NE(session.output().find("key " + std::to_string(key.code) + "\r\n"), std::string::npos)
        << pty::visible(session.output());
    expectSettingsRestored(session);
    EXPECT_EQ(pty::visible(session.unreadInput()), "") << "left for the shell to read";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyWaitKeys,
    testing::Values(KeyCase{"Letter", "x", 'x'},
                    // Enter sends CR; it must neither be turned into NL nor wait for a line.
                    KeyCase{"Enter", "\r", 13},
                    KeyCase{"LoneEscape", "\x1b", 27},
                    // Control keys that the terminal would otherwise turn into
                    // signals or flow control.
                    KeyCase{"CtrlC", "\x03", 3},
                    KeyCase{"CtrlBackslash", "\x1c", 28},
                    KeyCase{"CtrlS", "\x13", 19},
                    // Ctrl+Z at a raw terminal is a key, not a stop.
                    KeyCase{"CtrlZ", "\x1a", 26},
                    KeyCase{"ArrowUp", "\x1b[A", 27},
                    KeyCase{"CtrlArrowUp", "\x1b[1;5A", 27},
                    KeyCase{"F1", "\x1bOP", 27},
                    KeyCase{"F5", "\x1b[15~", 27},
                    KeyCase{"LinuxConsoleF1", "\x1b[[A", 27},
                    KeyCase{"PageUp", "\x1b[5~", 27},
                    KeyCase{"AltX", "\x1bx", 27},
                    KeyCase{"AltArrowUp", "\x1b\x1b[A", 27},
                    KeyCase{"EAcute", "\xc3\xa9", 0xC3},
                    KeyCase{"Euro", "\xe2\x82\xac", 0xE2}),
    [](const testing::TestParamInfo<KeyCase>& key) { return std::string(key.param.name); });

// A key typed while the program was still busy is already queued on the
// terminal when the wait starts, and must end it at once.
TEST(KeyWaitDriver, KeyTypedBeforeTheWaitEndsItAtOnce) {
    PtySession session;
    ASSERT_TRUE(session.open());
    ASSERT_TRUE(session.type("k"));
    ASSERT_TRUE(session.start({KEY_WAIT_DRIVER})) << "could not start " << KEY_WAIT_DRIVER;

    const std::optional<int> status = session.waitForExit(kEndLimit);
    ASSERT_TRUE(status) << "a key typed ahead was discarded or ignored";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << pty::describeStatus(*status);
    EXPECT_NE(session.output().find("key 107\r\n"), std::string::npos) << pty::visible(session.output());
    expectSettingsRestored(session);
}

struct SignalCase {
    int number;
    bool ignoredAtStart;  // as the program was started, e.g. SIGHUP under nohup
};

void PrintTo(const SignalCase& row, std::ostream* out) {
    *out << sigabbrev_np(row.number) << (row.ignoredAtStart ? " ignored at start" : "");
}

class KeyWaitSignals : public testing::TestWithParam<SignalCase> {};

// A signal during the wait does what it would have done without the wait: one
// that ends the program ends it, and the terminal is usable again afterwards;
// one the program was started with ignored changes nothing, and a key still
// ends the wait.
TEST_P(KeyWaitSignals, ASignalDoesWhatItWouldWithoutTheWait) {
    const SignalCase& row = GetParam();
    PtySession session;
    if (row.ignoredAtStart) session.leaveIgnored(row.number);
    ASSERT_NO_FATAL_FAILURE(startWaitingDriver(session));

    ASSERT_EQ(kill(session.pid(), row.number), 0);
    if (row.ignoredAtStart) {
        EXPECT_FALSE(session.waitForExit(kPatience)) << "a signal ignored at start ended the wait";
        ASSERT_TRUE(session.type("x"));
    }
    const std::optional<int> status = session.waitForExit(kEndLimit);
    ASSERT_TRUE(status) << (row.ignoredAtStart ? "a key did not end the wait" : "the signal did not end the wait");
    if (row.ignoredAtStart) {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << pty::describeStatus(*status);
        EXPECT_EQ(session.output(), "ready\r\nkey 120\r\n") << "the key was echoed or misreported";
    } else {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == row.number) << pty::describeStatus(*status);
    }
    expectSettingsRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, KeyWaitSignals,
                         testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGINT, false},
                                         SignalCase{SIGHUP, false}, SignalCase{SIGQUIT, false},
                                         // nohup; a background job of a shell without job control
                                         SignalCase{SIGHUP, true}, SignalCase{SIGINT, true},
                                         SignalCase{SIGQUIT, true}),
                         [](const testing::TestParamInfo<SignalCase>& row) {
                             return std::string(sigabbrev_np(row.param.number)) +
                                    (row.param.ignoredAtStart ? "IgnoredAtStart" : "");
                         });

// How a stopped job is continued: where it was (kill -CONT, a multiplexer),
// or by `bg` and later `fg` from its shell.
enum class Continued { InTheForeground, InTheBackgroundThenForeground };

// A stop from outside (kill -TSTP, a job-control shell, a terminal
// multiplexer) must give the shell a usable terminal while the program is
// stopped, and the wait must go on in raw mode once it is continued in the
// foreground, however long it spent in the background before.
void stopAndContinueTheWait(PtySession& session, Continued how = Continued::InTheForeground) {
    ASSERT_TRUE(session.waitForRawMode(kStartLimit)) << "the wait never switched to raw mode";
    ASSERT_EQ(kill(session.jobPid(), SIGTSTP), 0);
    ASSERT_EQ(session.waitForJobStop(kEndLimit), SIGTSTP) << "SIGTSTP did not stop the program";
    ASSERT_NO_FATAL_FAILURE(expectSettingsRestored(session)) << "stopped with the terminal in raw mode";
    if (how == Continued::InTheBackgroundThenForeground) {
        // In the background the wait reads the terminal and is stopped for
        // that, as every background job that reads its terminal is: so the
        // continue has been seen there before the job is brought back.
        ASSERT_TRUE(session.continueInBackground());
        ASSERT_EQ(session.waitForJobStop(kEndLimit), SIGTTIN) << "the wait did not stop in the background";
        ASSERT_NO_FATAL_FAILURE(expectSettingsRestored(session)) << "changed the terminal from the background";
        ASSERT_TRUE(session.bringToForeground());
    } else {
        ASSERT_EQ(kill(session.jobPid(), SIGCONT), 0);
    }
    ASSERT_TRUE(session.waitForRawMode(kEndLimit)) << "raw mode did not come back after the continue";
    EXPECT_FALSE(session.waitForExit(kPatience)) << "the wait ended without a key";
}

void PrintTo(Continued how, std::ostream* out) {
    *out << (how == Continued::InTheForeground ? "continued in the foreground"
                                               : "continued in the background, then brought to the foreground");
}

class KeyWaitJobControl : public testing::TestWithParam<Continued> {};

TEST_P(KeyWaitJobControl, AStopLeavesTheTerminalUsableAndAContinueWaitsOn) {
    PtySession session;
    ASSERT_TRUE(session.startAsForegroundJob({KEY_WAIT_DRIVER})) << "could not start " << KEY_WAIT_DRIVER;
    ASSERT_TRUE(session.waitForOutput("ready", kStartLimit)) << pty::visible(session.output());
    ASSERT_NO_FATAL_FAILURE(stopAndContinueTheWait(session, GetParam()));
    // One key, without Enter: the terminal is raw again, not only said to be.
    ASSERT_TRUE(session.type("x"));
    const std::optional<int> status = session.waitForExit(kEndLimit);
    ASSERT_TRUE(status) << "a key did not end the continued wait";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << pty::describeStatus(*status);
    EXPECT_NE(session.output().find("key 120\r\n"), std::string::npos) << pty::visible(session.output());
    expectSettingsRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Continues, KeyWaitJobControl,
                         testing::Values(Continued::InTheForeground, Continued::InTheBackgroundThenForeground),
                         [](const testing::TestParamInfo<Continued>& how) {
                             return std::string(how.param == Continued::InTheForeground
                                                    ? "InTheForeground"
                                                    : "InTheBackgroundThenForeground");
                         });

// Under a service or CI there is no terminal: the wait must not block.
TEST(KeyWaitDriver, WithoutATerminalReturnsAtOnce) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const auto started = pty::Clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        pty::resetChildSignals();
        execl(KEY_WAIT_DRIVER, KEY_WAIT_DRIVER, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);

    std::string printed;
    const auto deadline = started + kEndLimit;
    pollfd ready{pipeEnds[0], POLLIN, 0};
    while (pty::Clock::now() < deadline && poll(&ready, 1, 50) >= 0) {
        if (ready.revents == 0) continue;
        char chunk[256];
        const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
        if (got <= 0) break;
        printed.append(chunk, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(child, &status, WNOHANG)) == 0 && pty::Clock::now() < deadline) {
        poll(nullptr, 0, 5);
    }
    if (reaped != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the wait blocked without a terminal; printed: " << pty::visible(printed);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << pty::describeStatus(status);
    EXPECT_EQ(printed, "ready\nkey -1\n");
}

// The whole program, answered as a person answers it: each answer typed once
// its question is on the screen.
class CorvalenAtConsole : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvalen-keywait-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        input_ = dir_ / "spectrum.txt";
        output_ = dir_ / "bands.txt";
        std::ofstream(input_) << "100 1\n200 2\n";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Starts the program and answers each question once it is on the screen,
    // so a question that the program did not show before reading its answer
    // is never answered. Answers: input file, 0 header lines, RMS amplitudes,
    // 100 Hz bands, and `lastLine` after the output file's question. Returns
    // once the calculation is reported complete and the key wait has begun.
    void startAndAnswer(PtySession& session, const std::string& lastLine, bool asForegroundJob = false) {
        const bool started = asForegroundJob ? session.startAsForegroundJob({CORVALEN_BINARY})
                                             : session.start({CORVALEN_BINARY});
        ASSERT_TRUE(started) << "could not start " << CORVALEN_BINARY;
        // The terminal shows each line feed as CR LF.
        const std::pair<const char*, std::string> dialogue[] = {
            {"\r\n Please enter the input filename. \r\n", input_.string() + "\n"},
            {"\r\n Enter the number of input file header lines to skip. \r\n", "0\n"},
            {"\r\n Enter input amplitude format:  1=peak  2= RMS \r\n", "2\n"},
            {"\r\n Enter output resolution (Hz) \r\n", "100\n"},
            {"\r\n Enter output filename\r\n", lastLine},
        };
        for (const auto& [question, answer] : dialogue) {
            ASSERT_TRUE(session.answerWhenAsked(question, answer, kStartLimit))
                << "not shown before its answer was read: " << pty::visible(question)
                << "\nshown: " << pty::visible(session.output());
        }
        ASSERT_TRUE(session.waitForOutput("Press any key to exit.", milliseconds(10000)))
            << pty::visible(session.output());
    }

    void expectEndsWithStatusZero(PtySession& session) {
        const std::optional<int> status = session.waitForExit(kEndLimit);
        ASSERT_TRUE(status) << "the key wait did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << pty::describeStatus(*status);
        expectSettingsRestored(session);
    }

    std::filesystem::path dir_;
    std::filesystem::path input_;
    std::filesystem::path output_;
};

TEST_F(CorvalenAtConsole, WaitsAfterTheCalculationUntilAKey) {
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(startAndAnswer(session, output_.string() + "\n"));
    ASSERT_TRUE(session.waitForRawMode(kStartLimit));

    EXPECT_FALSE(session.waitForExit(kPatience)) << "the program ended without a key";
    ASSERT_TRUE(session.type("x"));
    ASSERT_NO_FATAL_FAILURE(expectEndsWithStatusZero(session));
    EXPECT_EQ(pty::visible(session.unreadInput()), "");
}

TEST_F(CorvalenAtConsole, RestOfTheLastAnswerLineIsNotAKey) {
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(startAndAnswer(session, output_.string() + " extra words\n"));
    ASSERT_TRUE(session.waitForRawMode(kStartLimit));

    EXPECT_FALSE(session.waitForExit(kPatience)) << "the rest of the answer line ended the wait";
    ASSERT_TRUE(session.type("\r"));
    ASSERT_NO_FATAL_FAILURE(expectEndsWithStatusZero(session));
}

TEST_F(CorvalenAtConsole, KeyTypedRightAfterTheLastAnswerEndsTheWait) {
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(startAndAnswer(session, output_.string() + "\nx"));
    ASSERT_NO_FATAL_FAILURE(expectEndsWithStatusZero(session));
    EXPECT_EQ(pty::visible(session.unreadInput()), "");
}

// As a job of an interactive shell: stopped during the wait, the program
// leaves the shell a usable terminal, and continued, it waits on for a key.
TEST_F(CorvalenAtConsole, AStopDuringTheWaitLeavesTheTerminalUsable) {
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(startAndAnswer(session, output_.string() + "\n", true));
    ASSERT_NO_FATAL_FAILURE(stopAndContinueTheWait(session));
    ASSERT_TRUE(session.type("q"));
    ASSERT_NO_FATAL_FAILURE(expectEndsWithStatusZero(session));
}

// A terminal's window is the shell's and outlives the program: a failure is
// shown and ends the run at once, as a script at a terminal expects.
TEST_F(CorvalenAtConsole, AFailureEndsAtOnceWithoutAKeyWait) {
    PtySession session;
    ASSERT_TRUE(session.start({CORVALEN_BINARY})) << "could not start " << CORVALEN_BINARY;
    const std::string missing = (dir_ / "missing.txt").string();
    ASSERT_TRUE(session.answerWhenAsked("\r\n Please enter the input filename. \r\n", missing + "\n", kStartLimit))
        << pty::visible(session.output());
    const std::optional<int> status = session.waitForExit(kEndLimit);
    ASSERT_TRUE(status) << "the failure waited: " << pty::visible(session.output());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << pty::describeStatus(*status);
    EXPECT_TRUE(session.waitForOutput(" Failed to open file: " + missing + " \r\n", kEndLimit))
        << pty::visible(session.output());
    EXPECT_EQ(session.output().find("Press any key"), std::string::npos) << pty::visible(session.output());
    expectSettingsRestored(session);
}

TEST_F(CorvalenAtConsole, TerminationDuringTheWaitRestoresTheTerminal) {
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(startAndAnswer(session, output_.string() + "\n"));
    ASSERT_TRUE(session.waitForRawMode(kStartLimit));

    ASSERT_EQ(kill(session.pid(), SIGTERM), 0);
    const std::optional<int> status = session.waitForExit(kEndLimit);
    ASSERT_TRUE(status) << "SIGTERM did not end the program";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << pty::describeStatus(*status);
    expectSettingsRestored(session);
}

}  // namespace
}  // namespace corvalen
