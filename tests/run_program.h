// Runs a program as a child process with given standard input, collecting what it prints.
#ifndef TESTS_RUN_PROGRAM_H
#define TESTS_RUN_PROGRAM_H

#include <string>

struct ProgramRun {
    std::string output;   // everything written to standard output
    int status = -1;      // exit status, or -1 when the child did not exit normally
    int signal = 0;       // the signal that ended it, if one did
};

// Feeds input to the program's standard input and closes it. A nonzero addressSpaceBytes
// limits the child's address space (RLIMIT_AS). Standard error is left as it is.
ProgramRun RunProgram(const std::string& path, const std::string& input,
                      unsigned long long addressSpaceBytes = 0);

// The time varies from run to run: each "Time of computing: <number> s." becomes "<t>".
std::string MaskTimes(std::string text);

#endif
