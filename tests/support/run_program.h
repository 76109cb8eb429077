// Runs a program as a child process with given standard input, collecting what it prints.
#ifndef TESTS_SUPPORT_RUN_PROGRAM_H
#define TESTS_SUPPORT_RUN_PROGRAM_H

#include <cstddef>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include "child_end.h"
#endif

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

// Where one of the child's standard streams comes from or goes to.
enum class Stream {
    kRunner,      // the runner's: standard input holds `input`; output and errors are collected
    kFile,        // the file at the option's path, read, or written from empty
    kClosed,      // the descriptor closed as the program starts
    kReaderGone,  // output only: a pipe whose read end is already closed, so the child's first
                  // write meets a broken pipe
#if !defined(_WIN32)
    kSetUp,  // put in place by the child's setup (ProgramOptions::childSetup): a
             // pseudo-terminal's, say
#endif
};

struct StreamOption {
    Stream is = Stream::kRunner;
    const char* path = nullptr;  // for Stream::kFile
};

struct ProgramOptions {
    unsigned long long addressSpaceBytes = 0;  // RLIMIT_AS when nonzero (POSIX); on Windows
                                               // a job's limit on committed memory
    StreamOption input;                        // the child's standard input
    StreamOption output;                       // its standard output
    StreamOption errors;                       // its standard error
    bool ignoreSigpipe = false;          // start with SIGPIPE ignored (POSIX; Windows has none)
    std::vector<std::string> arguments;  // after the program's path (on Windows none may hold
                                         // a quote)
    std::size_t outputLimit = 0;  // when nonzero, the child is killed once more standard output
                                  // than this has come (POSIX)
#if !defined(_WIN32)
    // What a test sets in the child before the program starts (a cgroup, a namespace, a
    // session, the streams it is given as Stream::kSetUp): run after fork with the runner's
    // streams in place, before the address-space limit and the exec. False ends the child with
    // kChildSetupFailed and errno's reason.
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
// A child started by StartProgram, not yet waited for.
struct RunningProgram {
    pid_t pid = -1;       // -1 when it could not be started, problem saying why
    int output = -1;      // the read end of its standard output's pipe, when collected
    int errors = -1;      // the read end of its standard error's pipe, when collected
    std::string problem;  // why it could not be started
};

// Starts the program as RunProgram does and returns at once, for a caller that acts on the
// child while it runs; the pipes' ends are the caller's, to read or to hand to FinishProgram.
RunningProgram StartProgram(const std::string& path, const std::string& input,
                            const ProgramOptions& options);

// RunProgram's end of a started child: collects its output pipes until they close (killing it
// past a nonzero outputLimit), closes them, and waits for its end.
ProgramRun FinishProgram(RunningProgram& running, std::size_t outputLimit = 0);
#endif

// The time varies from run to run: each "Time of computing: <number> s." becomes "<t>".
std::string MaskTimes(std::string text);

// Windows pipes carry text-mode output, each "\n" written as "\r\n": this turns every "\r\n"
// back into "\n", so one expected transcript holds on every platform.
std::string NormaliseLineEnds(std::string text);

#endif
