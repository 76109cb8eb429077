// A child for the process runner's tests: its first input line says what to do.
//   echo      copy the rest of standard input to standard output
//   flood     1 MiB to standard error, then 1 MiB to standard output
//   exit N    exit with status N
//   abort     end abnormally
//   write     write one line to standard output and say on standard error how it went
//   arguments write each of its arguments to standard output, one a line
//   signalling  (POSIX) send its parent SIGUSR1 before each of 20 lines to each output and
//             before each of 20 moments after closing both, then exit with status 3: the
//             runner's waits for output and for the end are interrupted again and again
// With standard input closed it says so on standard error and exits with status 4.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define write _write
#define read _read
#else
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

bool StdinOpen()
{
#ifdef _WIN32
    return _get_osfhandle(0) != -1 && _get_osfhandle(0) != -2;
#else
    return fcntl(0, F_GETFD) != -1;
#endif
}

void Say(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const auto n = write(fd, text.data() + done, static_cast<unsigned>(text.size() - done));
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::string ReadAll()
{
    std::string text;
    char chunk[4096];
    for (int n; (n = static_cast<int>(read(0, chunk, sizeof chunk))) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

#ifndef _WIN32
// Signals the parent, then gives it a moment to be waiting again.
void Interrupt()
{
    kill(getppid(), SIGUSR1);
    const timespec moment{0, 2000000};
    nanosleep(&moment, nullptr);
}

int Signalling()
{
    for (int i = 0; i < 20; ++i) {
        Interrupt();
        Say(1, "line " + std::to_string(i) + "\n");
        Interrupt();
        Say(2, "error " + std::to_string(i) + "\n");
    }
    close(1);
    close(2);
    for (int i = 0; i < 20; ++i)
        Interrupt();
    return 3;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Bytes as they come: no text-mode line ends added or taken away.
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    if (StdinOpen())
        _setmode(0, _O_BINARY);
#endif
    if (!StdinOpen()) {
        Say(2, "stdin closed\n");
        return 4;
    }
    const std::string input = ReadAll();
    const std::size_t end = input.find('\n');
    const std::string command = input.substr(0, end);
    const std::string rest = end == std::string::npos ? "" : input.substr(end + 1);
    if (command == "echo") {
        Say(1, rest);
    } else if (command == "flood") {
        Say(2, std::string(1 << 20, 'e'));
        Say(1, std::string(1 << 20, 'o'));
    } else if (command.compare(0, 5, "exit ") == 0) {
        return std::atoi(command.c_str() + 5);
    } else if (command == "abort") {
        std::abort();
    } else if (command == "arguments") {
        for (int i = 1; i < argc; ++i)
            Say(1, std::string(argv[i]) + "\n");
#ifndef _WIN32
    } else if (command == "signalling") {
        return Signalling();
#endif
    } else if (command == "write") {
        const auto n = write(1, "line\n", 5);
        Say(2, n == 5 ? std::string("written\n")
                      : "write failed: " + std::string(std::strerror(errno)) + "\n");
    } else {
        Say(2, "unknown command: " + command + "\n");
        return 2;
    }
    return 0;
}
