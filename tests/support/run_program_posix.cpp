// The process runner on POSIX systems: fork, the child's descriptors set up as asked (or by its
// setup), exec; then, for RunProgram, both output pipes drained together until the child closes
// them.
#include "run_program.h"
#include "temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// In a cross build, the command that runs one of the target's programs on this machine, its
// words separated by '|'; empty when the program runs directly.
#ifdef DCT_EMULATOR
const char kEmulator[] = DCT_EMULATOR;
#else
const char kEmulator[] = "";
#endif

// A child that fails before exec reports it on its standard error and exits with 127, as a
// shell does for a command it cannot run (or with the status given).
[[noreturn]] void ChildFails(const char* what, int status = 127)
{
    const char* reason = std::strerror(errno);
    const std::string line = std::string("RunProgram: ") + what + ": " + reason + "\n";
    const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
    _exit(status);
}

// Moves fd onto target in the child; a closed target stays closed when fd is -1.
void Place(int fd, int target, const char* what)
{
    if (fd == target)
        return;
    if (dup2(fd, target) < 0)
        ChildFails(what);
    close(fd);
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Reads both pipes as data comes, so a child filling one while the other is read never blocks;
// kills the child once its output passes a nonzero limit.
void Drain(int outFd, int errFd, pid_t child, std::size_t outputLimit, ProgramRun& run)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* texts[2] = {&run.output, &run.errors};
    char chunk[65536];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            run.errors += "RunProgram: poll failed\n";
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                texts[i]->append(chunk, static_cast<std::size_t>(n));
                if (i == 0 && outputLimit != 0 && run.output.size() > outputLimit && !run.stopped) {
                    kill(child, SIGKILL);
                    run.stopped = true;
                }
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
}

// In a cross build, the words of the command that runs one of the target's programs here (the
// emulator and its options), to go before the program's path; none when it runs directly.
std::vector<std::string> EmulatorWords()
{
    std::vector<std::string> words;
    std::string word;
    for (const char* c = kEmulator; *c != '\0'; ++c) {
        if (*c != '|') {
            word += *c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// One of the child's standard streams as asked: where it goes, and what to call it in a
// report.
struct Placing {
    const StreamOption* option;
    int target;
    const char* what;
};

// The descriptors made for one stream before the fork: the child's end, to become its stream,
// and the runner's end of a collected pipe; -1 where there is none.
struct Ends {
    int child = -1;
    int runner = -1;
};

void CloseBoth(Ends& ends)
{
    CloseIfOpen(ends.child);
    CloseIfOpen(ends.runner);
}

// Makes the descriptors for one stream; false, errno saying why, when one cannot be made.
bool Prepare(const Placing& placing, const std::string& input, Ends& ends)
{
    const bool reads = placing.target == STDIN_FILENO;
    switch (placing.option->is) {
    case Stream::kRunner:
        if (reads) {
            // Through an unlinked temporary file, so a child that stops reading early can
            // never leave a writer blocked on a full pipe.
            ends.child = DescriptorHolding(input);
            return ends.child >= 0;
        }
        [[fallthrough]];
    case Stream::kReaderGone: {
        int fds[2];
        if (reads) {
            errno = EINVAL;
            return false;
        }
        if (pipe(fds) != 0)
            return false;
        ends.child = fds[1];
        ends.runner = fds[0];
        if (placing.option->is == Stream::kReaderGone)
            CloseIfOpen(ends.runner);
        return true;
    }
    case Stream::kFile:
        ends.child = reads ? open(placing.option->path, O_RDONLY)
                           : open(placing.option->path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return ends.child >= 0;
    case Stream::kClosed:
    case Stream::kSetUp: return true;
    }
    return false;
}

// Puts one stream in place in the child: its end moved onto the stream, or the stream closed;
// one left to the setup is left alone.
void PlaceInChild(const Placing& placing, int childEnd)
{
    if (placing.option->is == Stream::kClosed)
        close(placing.target);
    else if (placing.option->is != Stream::kSetUp)
        Place(childEnd, placing.target, placing.what);
}

}  // namespace

RunningProgram StartProgram(const std::string& path, const std::string& input,
                            const ProgramOptions& options)
{
    RunningProgram running;
    // Checked here, since an emulator may not say why it could not start the program.
    if (access(path.c_str(), X_OK) != 0) {
        running.problem = "RunProgram: " + path + ": " + std::strerror(errno) + "\n";
        return running;
    }
    const std::vector<std::string> emulator = EmulatorWords();
    std::vector<char*> argv;
    for (const std::string& word : emulator)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // Standard error first: the child's own failure reports go there.
    const Placing placings[] = {{&options.errors, STDERR_FILENO, "standard error"},
                                {&options.input, STDIN_FILENO, "standard input"},
                                {&options.output, STDOUT_FILENO, "standard output"}};
    Ends ends[3];
    for (int i = 0; i < 3; ++i)
        if (!Prepare(placings[i], input, ends[i])) {
            running.problem = std::string("RunProgram: cannot set up the child's ") +
                              placings[i].what + ": " + std::strerror(errno) + "\n";
            for (Ends& made : ends)
                CloseBoth(made);
            return running;
        }

    const pid_t child = fork();
    if (child == 0) {
        for (Ends& made : ends)
            CloseIfOpen(made.runner);
        for (int i = 0; i < 3; ++i)
            PlaceInChild(placings[i], ends[i].child);
        signal(SIGPIPE, options.ignoreSigpipe ? SIG_IGN : SIG_DFL);
        if (options.childSetup != nullptr && !options.childSetup(options.childSetupArgument))
            ChildFails("the child's setup", kChildSetupFailed);
        if (options.addressSpaceBytes != 0) {
            // rlim_t is 32 bits wide in a 32-bit build: a limit past it is no limit at all.
            const rlim_t bytes = options.addressSpaceBytes < RLIM_INFINITY
                                     ? static_cast<rlim_t>(options.addressSpaceBytes)
                                     : RLIM_INFINITY;
            const rlimit limit{bytes, bytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                ChildFails("setrlimit");
        }
        execvp(argv[0], argv.data());
        ChildFails(argv[0]);
    }
    for (Ends& made : ends)
        CloseIfOpen(made.child);
    if (child < 0) {
        running.problem = "RunProgram: fork failed: " + std::string(std::strerror(errno)) + "\n";
        for (Ends& made : ends)
            CloseBoth(made);
        return running;
    }
    running.pid = child;
    running.output = ends[2].runner;
    running.errors = ends[0].runner;
    return running;
}

ProgramRun FinishProgram(RunningProgram& running, std::size_t outputLimit)
{
    ProgramRun run;
    if (running.pid < 0) {
        run.errors = running.problem;
        return run;
    }
    Drain(running.output, running.errors, running.pid, outputLimit, run);
    running.output = running.errors = -1;
    const ChildEnd end = WaitForChild(running.pid);
    run.status = end.status;
    run.signal = end.signal;
    running.pid = -1;
    return run;
}

ProgramRun RunProgram(const std::string& path, const std::string& input,
                      const ProgramOptions& options)
{
    RunningProgram running = StartProgram(path, input, options);
    return FinishProgram(running, options.outputLimit);
}
