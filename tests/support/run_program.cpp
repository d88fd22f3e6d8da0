// Process and pipe plumbing for the end-to-end tests.
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace corvalen::testing {
namespace {

// Returned value-initialised, with pid -1, when the pipes cannot be made; both callers test pid
// for that.
struct StartedProgram {
    pid_t pid = -1;
    int input = -1;   // the program's standard input, to write to
    int output = -1;  // its standard output, to read from
};

// A negative size leaves the limit as it is and counts as success. Otherwise the soft and the hard
// limit are both set to the size.
bool setLimit(int resource, long long bytes) {
    if (bytes < 0) return true;
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(resource, &limit) == 0;
}

StartedProgram startProgram(const std::string& workDir, const ProgramLimits& limits,
                            const std::vector<std::string>& arguments) {
    // Built before the fork: the child only calls what is safe there.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("corvalen"));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) return {};
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // setsid puts the child in a new session of its own, apart from the test's controlling
        // terminal.
        setsid();
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        // Every pipe end is closed after dup2, so only standard input and output remain. A kept
        // write end of toChild would keep the child from ever seeing the end of its input.
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        // Any failure before the exec, or of the exec itself, exits with 127.
        if (chdir(workDir.c_str()) != 0) _exit(127);
        // The limits are set after the fork, so they bind only the child and the program it
        // becomes.
        if (!setLimit(RLIMIT_FSIZE, limits.fileSize) || !setLimit(RLIMIT_AS, limits.addressSpace)) _exit(127);
        execv(CORVALEN_BINARY, argv.data());
        _exit(127);
    }
    // The parent closes the child's ends, so the output pipe reports its end once the program
    // exits.
    close(toChild[0]);
    close(fromChild[1]);
    // With SIGPIPE ignored, a write to a program that has gone fails with an error instead of
    // ending the test process.
    signal(SIGPIPE, SIG_IGN);
    // Non-blocking, the write below puts what fits and returns, so output is still read while the
    // program has not taken its input.
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    return {pid, toChild[1], fromChild[0]};
}

int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count());
}

}  // namespace

ProgramRun runProgram(const std::string& workDir, const std::string& answers, const ProgramLimits& limits,
                      const std::vector<std::string>& arguments) {
    const StartedProgram program = startProgram(workDir, limits, arguments);
    if (program.pid < 0) return {};

    ProgramRun run;
    std::size_t sent = 0;
    int input = program.input;
    if (answers.empty()) {
        close(input);
        input = -1;
    }
    // After 120 seconds the program is killed and the loop is left; the wait then finds it ended
    // by a signal, so exitStatus is -1.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char chunk[65536];
    for (;;) {
        pollfd fds[2] = {{program.output, POLLIN, 0}, {input, POLLOUT, 0}};
        const int waitMs = millisecondsUntil(deadline);
        if (waitMs <= 0) {
            kill(program.pid, SIGKILL);
            break;
        }
        // A failed poll, an interrupted one included, is tried again; once input is closed, only
        // the output is watched.
        if (poll(fds, input >= 0 ? 2 : 1, waitMs) < 0) continue;
        if (input >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put = write(input, answers.data() + sent, answers.size() - sent);
            if (put > 0) sent += static_cast<std::size_t>(put);
            // Input closes after a write error or once every answer is sent, which gives the
            // program the end of its input.
            if (put < 0 || sent == answers.size()) {
                close(input);
                input = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            const ssize_t got = read(program.output, chunk, sizeof chunk);
            // A read of 0 is the end of the program's output; apart from the deadline, this is the
            // only way out of the loop.
            if (got <= 0) break;
            run.console.append(chunk, static_cast<std::size_t>(got));
        }
    }
    if (input >= 0) close(input);
    close(program.output);
    int status = 0;
    waitpid(program.pid, &status, 0);
    run.exited = WIFEXITED(status);
    run.exitStatus = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

// The program waits for its first answer while the size is read; closing its
// input then ends it at once, with no name to open.
long long addressSpaceAtFirstQuestion() {
    const StartedProgram program = startProgram("/", {}, {});
    if (program.pid < 0) return -1;
    const std::string question = "Please enter the input filename.";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string console;
    char chunk[4096];
    while (console.find(question) == std::string::npos) {
        pollfd ready{program.output, POLLIN, 0};
        const int waitMs = millisecondsUntil(deadline);
        if (waitMs <= 0 || poll(&ready, 1, waitMs) <= 0) break;
        const ssize_t got = read(program.output, chunk, sizeof chunk);
        if (got <= 0) break;
        console.append(chunk, static_cast<std::size_t>(got));
    }
    long long bytes = -1;
    // The size is read only once the question has appeared. VmSize is in kilobytes, so it is
    // multiplied by 1024, and -1 stays when the question or the field is missing.
    if (console.find(question) != std::string::npos) {
        std::ifstream status("/proc/" + std::to_string(program.pid) + "/status");
        std::string field;
        while (status >> field) {
            if (field == "VmSize:") {
                long long kilobytes = 0;
                if (status >> kilobytes) bytes = kilobytes * 1024;
                break;
            }
        }
    }
    close(program.input);
    // The output is drained to its end before waitpid reaps the program.
    while (read(program.output, chunk, sizeof chunk) > 0) {
    }
    close(program.output);
    waitpid(program.pid, nullptr, 0);
    return bytes;
}

}  // namespace corvalen::testing
