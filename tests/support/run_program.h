// Runs a program as a child process with given standard input, collecting what it prints.
#ifndef TESTS_SUPPORT_RUN_PROGRAM_H
#define TESTS_SUPPORT_RUN_PROGRAM_H

#include <cstddef>
#include <string>
#include <vector>

struct ProgramRun {
    std::string output;    // everything written to standard output (when collected)
    std::string errors;    // everything written to standard error
    int status = -1;       // exit status, or -1 when the child did not exit normally
    int signal = 0;        // the signal that ended it, if one did
    bool stopped = false;  // killed by the runner once its output passed outputLimit
};

#if !defined(_WIN32)
// The status of a child whose setup (ProgramOptions::childSetup) failed, its reason on standard
// error, as a shell reports a command found but not runnable.
constexpr int kChildSetupFailed = 126;
#endif

struct ProgramOptions {
    unsigned long long addressSpaceBytes = 0;  // RLIMIT_AS when nonzero (POSIX); on Windows
                                               // a job's limit on committed memory
    const char* stdinPath = nullptr;           // open this as stdin instead of feeding `input`
    const char* stdoutPath = nullptr;    // open this (write) as stdout instead of collecting it
    bool closeStdin = false;             // start with fd 0 closed
    bool closeStdout = false;            // start with fd 1 closed
    bool ignoreSigpipe = false;          // start with SIGPIPE ignored (POSIX; Windows has none)
    bool stdoutReaderGone = false;       // stdout is a pipe whose read end is already closed
    std::vector<std::string> arguments;  // after the program's path (on Windows none may hold
                                         // a quote)
    std::size_t outputLimit = 0;  // when nonzero, the child is killed once more standard output
                                  // than this has come (POSIX)
#if !defined(_WIN32)
    // What a test sets in the child before the program starts (a cgroup, a namespace, a
    // session): run after fork with the standard streams in place, before the address-space
    // limit and the exec. False ends the child with kChildSetupFailed and errno's reason.
    bool (*childSetup)(void* argument) = nullptr;
    void* childSetupArgument = nullptr;
#endif
};

// Feeds input to the program's standard input and closes it, and collects its standard output
// and standard error. In a cross build the program is started through the build's emulator.
// When the child cannot be started, errors says why and status is -1, or 127 when the exec
// itself fails, as a shell reports a command it cannot run.
ProgramRun RunProgram(const std::string& path, const std::string& input,
                      const ProgramOptions& options);

// The same with default options, limiting the child's address space when the limit is nonzero.
ProgramRun RunProgram(const std::string& path, const std::string& input,
                      unsigned long long addressSpaceBytes = 0);

#if !defined(_WIN32)
// In a cross build, the words of the command that runs one of the target's programs here (the
// emulator and its options), to go before the program's path; none when it runs directly.
std::vector<std::string> EmulatorWords();
#endif

// The time varies from run to run: each "Time of computing: <number> s." becomes "<t>".
std::string MaskTimes(std::string text);

// Windows pipes carry text-mode output, each "\n" written as "\r\n": this turns every "\r\n"
// back into "\n", so one expected transcript holds on every platform.
std::string NormaliseLineEnds(std::string text);

#endif
