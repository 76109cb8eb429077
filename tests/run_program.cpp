// Runs a program as a child process with given standard input, collecting what it prints.
#include "run_program.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes all of input to fd, then closes it.
void WriteAll(int fd, const std::string& input)
{
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = write(fd, input.data() + done, input.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

std::string Drain(int fd)
{
    std::string text;
    char chunk[65536];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

}  // namespace

ProgramRun RunProgram(const std::string& path, const std::string& input,
                      unsigned long long addressSpaceBytes)
{
    ProgramRun run;
    // The input goes through an unlinked temporary file, so a child that stops reading early
    // can never leave a writer blocked on a full pipe.
    char inputPath[] = "/tmp/dct_input_XXXXXX";
    const int inputFd = mkstemp(inputPath);
    int outPipe[2];
    if (inputFd < 0 || pipe(outPipe) != 0)
        return run;
    unlink(inputPath);
    WriteAll(dup(inputFd), input);
    lseek(inputFd, 0, SEEK_SET);

    const pid_t child = fork();
    if (child == 0) {
        dup2(inputFd, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        close(inputFd);
        close(outPipe[0]);
        close(outPipe[1]);
        if (addressSpaceBytes != 0) {
            const rlimit limit{addressSpaceBytes, addressSpaceBytes};
            setrlimit(RLIMIT_AS, &limit);
        }
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(inputFd);
    close(outPipe[1]);
    run.output = Drain(outPipe[0]);
    int wstatus = 0;
    if (child > 0 && waitpid(child, &wstatus, 0) == child) {
        if (WIFEXITED(wstatus))
            run.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus))
            run.signal = WTERMSIG(wstatus);
    }
    return run;
}

std::string MaskTimes(std::string text)
{
    const std::string label = "Time of computing: ";
    for (std::size_t at = text.find(label); at != std::string::npos;
         at = text.find(label, at + 1)) {
        const std::size_t from = at + label.size();
        const std::size_t to = text.find(" s.", from);
        if (to == std::string::npos)
            break;
        text.replace(from, to - from, "<t>");
    }
    return text;
}
