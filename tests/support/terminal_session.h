// The real program on a pseudo-terminal for the terminal tests: the program they start (the
// build's own, or a Windows build's under Wine), phases sized by time, and a run on a terminal
// of a given width driven by steps, each cued by what reached the terminal, as the session's
// leader or as a shell's job, whose stops it tells. POSIX only.
// It starts the program through StartProgram, not RunProgram, which waits for its child to end:
// these runs act on the child while it runs, and the child's setup leads its session or its
// job's shell.
#ifndef TESTS_SUPPORT_TERMINAL_SESSION_H
#define TESTS_SUPPORT_TERMINAL_SESSION_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "openpty.h"
#include "run_program.h"
#include "slow_dct_call.h"
#include "temporary_file.h"
#include "terminal_model.h"

#ifndef DCT_TEST_TIMEOUT_S
#error "the terminal tests need ctest's timeout: declare them with dct_test's TIMEOUT"
#endif

// The program the runs start: the build's own, through the build's emulator if any; or, where
// the environment names Wine's loader (DCT_WINE) and a Windows build's program
// (DCT_WINDOWS_BENCHMARK), that program under Wine, whose console then draws itself on the
// terminal it was started on.
struct TestedProgram {
    std::string path;                    // run through the build's emulator, if any
    std::vector<std::string> arguments;  // after the path
    bool wine = false;
};

// The standard streams of the run that keeps Wine up: its input and output pipes' ends.
struct WineKeeper {
    int input;
    int output;
};

inline bool PlaceKeeperStreams(void* argument)
{
    const WineKeeper& keeper = *static_cast<const WineKeeper*>(argument);
    const int null = open("/dev/null", O_WRONLY);
    return dup2(keeper.input, STDIN_FILENO) >= 0 && dup2(keeper.output, STDOUT_FILENO) >= 0 &&
           dup2(null, STDERR_FILENO) >= 0;
}

// Wine starts its server and its services with the first program of a prefix and ends them a
// moment after the last. They keep that program's descriptors: had it run on a terminal, the
// terminal would stay open, and its run unfinished, for seconds after the program had ended,
// and each run would start them again. So one run of the program, its input a pipe this
// process holds open until it ends, waits at its first prompt through all the others; it is
// waited for until that prompt has come, when Wine is up.
inline void KeepWineUp(const TestedProgram& program)
{
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0)
        return;
    for (const int fd : {input[1], output[0]})
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    WineKeeper keeper{input[0], output[1]};
    ProgramOptions options;
    options.arguments = program.arguments;
    options.childSetup = PlaceKeeperStreams;
    options.childSetupArgument = &keeper;
    options.input = options.output = options.errors = {Stream::kSetUp};
    // Never waited for: it ends with this process, its input's writer.
    const pid_t child = StartProgram(program.path, "", options).pid;
    close(input[0]);
    close(output[1]);
    std::string seen;
    char c;
    while (child > 0 && seen.find("Length of Array:") == std::string::npos &&
           read(output[0], &c, 1) == 1)
        seen += c;
    close(output[0]);
}

inline const TestedProgram& Tested()
{
    static const TestedProgram program = [] {
        TestedProgram tested;
        const char* wine = std::getenv("DCT_WINE");
        const char* windows = std::getenv("DCT_WINDOWS_BENCHMARK");
        if (wine == nullptr || *wine == '\0' || windows == nullptr || *windows == '\0') {
            tested.path = DCT_BENCHMARK_PATH;
            return tested;
        }
        tested.path = wine;
        tested.arguments = {windows};
        tested.wine = true;
        KeepWineUp(tested);
        return tested;
    }();
    return program;
}

// A case whose outcome under Wine is Wine's, not the program's, is skipped there, saying why.
#define SKIP_UNDER_WINE(why)                         \
    do {                                             \
        if (Tested().wine)                           \
            GTEST_SKIP() << "under Wine: " << (why); \
    } while (0)

inline std::string Answers(std::int32_t N, int repeats)
{
    return std::to_string(N) + "\n" + std::to_string(repeats) + "\n\n\n\n";
}

// The tested program's run with no terminal at all.
inline ProgramRun RunTested(const std::string& input)
{
    ProgramOptions options;
    options.arguments = Tested().arguments;
    return RunProgram(Tested().path, input, options);
}

// The size of a run's direct phase: a length whose call takes a good part of a second in the
// program, so a few repeats keep the line on the screen for seconds and its count short, and
// the repeats that fill the time asked for.
struct PhaseSize {
    std::int32_t N;
    int repeats;
    double callMs;  // one call's time in the program
};

// What the program itself tells of one SlowDCT call at N = 1024: its phase of a few repeats,
// as it reports it.
inline double ReportedCallMs()
{
    static const double ms = [] {
        constexpr int kRepeats = 4;
        const ProgramRun run = RunTested(Answers(1024, kRepeats));
        const std::string label = "Time of computing: ";
        const std::size_t at = run.output.find(label);
        const double reported =
            at == std::string::npos ? 0 : std::atof(run.output.c_str() + at + label.size());
        EXPECT_GT(reported, 0) << "no time told by the program: " << run.errors;
        return reported * 1000 / kRepeats;
    }();
    return ms;
}

// How long one SlowDCT call at N takes in the program: timed here for the build's own program;
// a Windows build has its own maths library: its call at N = 1024, as it reports it, scaled
// by N².
inline double CallMs(std::int32_t N)
{
    if (Tested().wine)
        return ReportedCallMs() * (N / 1024.0) * (N / 1024.0);
    return SlowCallMs(N);
}

inline PhaseSize SizeLasting(double ms)
{
    // Lengths double from 512 while the next call, four times as long, stays under 500 ms.
    std::int32_t N = 512;
    double callMs = 0;
    for (;; N *= 2) {
        callMs = CallMs(N);
        if (4 * callMs > 500 || N >= 4096)
            break;
    }
    const double repeats = ms / std::max(callMs, 1.0);
    return {N, repeats < 3 ? 3 : repeats > 5000 ? 5000 : static_cast<int>(repeats), callMs};
}

// A length whose single SlowDCT call takes at least ms here, from a measured call scaled by N²,
// for a phase that can be interrupted before its first repeat has finished.
inline std::int32_t LengthOfACallLasting(double ms)
{
    std::int32_t N = 512;
    double callMs = CallMs(N);
    while (callMs < 50 && N < 4096) {
        N *= 2;
        callMs = CallMs(N);
    }
    while (callMs < ms && N < (1 << 17)) {
        N *= 2;
        callMs *= 4;
    }
    return N;
}

// One thing done to the running program, once its cue has reached the terminal after what the
// step before it did: a text, or a progress text (an empty cue) counting at least shownCount
// repeats done. After delayMs it types on the terminal ("\x03" is Ctrl-C, "\x1a" Ctrl-Z),
// sends a signal with kill, resizes the terminal as a window does (TIOCSWINSZ, then SIGWINCH),
// or, for a program run as a job, has its shell move it: take the terminal from its group
// (to the background, with no stop), or, once it has stopped, continue it as bg does, or give
// it the terminal and continue it as fg does.
//
// A frozen step acts while the program is stopped (SIGSTOP, then SIGCONT): what reached the
// terminal up to then is all the program had written, so the step's moment is the one its cue
// and the bytes before it tell, however fast the machine runs the phase.
enum class Move { kNone, kToBackground, kContinueInTheBackground, kContinueInTheForeground };

struct Step {
    std::string cue;
    int shownCount = 0;
    int delayMs = 0;
    std::string typed;
    int signal = 0;
    int columns = 0;
    Move move = Move::kNone;
    bool frozen = false;
};

struct TerminalRun {
    std::string terminal;  // every byte that reached the terminal
    std::string file;      // standard output, when it was a file
    std::string errors;    // standard error, when it was a file
    int status = -1;       // exit status, or -1 when a signal ended it
    int signal = 0;
    std::string problem;              // why the run could not be made or watched
    bool noTerminal = false;          // no pseudo-terminal could be opened
    std::vector<std::size_t> stepAt;  // the terminal's bytes that had come when each step acted
    double endMs = -1;                // from the last step to the program's end
    bool echoing = false;    // the terminal echoes what is typed, once the program has ended
    std::vector<int> stops;  // the signals that stopped the program run as a job, in turn
    std::vector<bool> echoingAtStops;  // whether the terminal echoed as each stop came
};

// How the program is started: as the leader of the terminal's session; or as a job-control
// shell starts a job, in a process group of its own whose terminal the shell, leading the
// session, gives it (the foreground) or keeps (the background, as "prog &" leaves it).
enum class Job { kNone, kForeground, kBackground };

struct TerminalOptions {
    int columns = 80;
    bool outputToFile = false;  // standard output a file; else the terminal, as standard error
    bool errorsToFile = false;  // standard error a file; else the terminal
    bool typedInput = false;    // the answers typed on the terminal by the steps; else a file
    std::string inputPath;      // when set, standard input is this path opened for reading
    bool closedInput = false;   // standard input closed
    std::vector<int> ignored;   // signals the program starts with ignored, as nohup leaves them
    std::vector<std::string> environment;  // NAME=value set for the program; COLUMNS unset else
    Job job = Job::kNone;
    std::vector<Step> steps;
    int deadlineMs = 120000;
    // When nonzero, the run is given up once nothing has reached the terminal for that long: a
    // program waiting for a key that no step will type.
    int idleMs = 0;
};

inline std::string ReadAll(int fd)
{
    std::string text;
    char chunk[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

// What the child of a run on a terminal sets up before the program starts: the terminal, the
// program's standard streams, the signals it starts with ignored, and for a job the pipes of
// its shell.
struct TerminalChild {
    int terminal;
    int input;
    int output;
    int errors;
    const std::vector<int>* ignored;
    const std::vector<std::string>* environment;
    bool closedInput;
    Job job;
    int moves;
    int reports;
};

// The program's standard streams, and the signals as a shell leaves them, but for those to be
// ignored.
inline bool PlaceStreams(const TerminalChild& child)
{
    if (dup2(child.input, STDIN_FILENO) < 0 || dup2(child.output, STDOUT_FILENO) < 0 ||
        dup2(child.errors, STDERR_FILENO) < 0)
        return false;
    if (child.closedInput)
        close(STDIN_FILENO);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(signal, SIG_DFL);
    for (const int signal : *child.ignored)
        std::signal(signal, SIG_IGN);
    unsetenv("COLUMNS");
    for (const std::string& setting : *child.environment) {
        const std::size_t equals = setting.find('=');
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    return true;
}

// A job-control shell ignores these, so that its own moves of the terminal never stop it; its
// jobs get their default actions back.
constexpr int kJobControlSignals[] = {SIGTTOU, SIGTTIN, SIGTSTP};

// What the shell of a job tells of each change of its state: the wait status, and whether the
// terminal echoed typing at that moment (a shell such as dash gives a stopped job's terminal
// back in whatever modes the job left it).
struct JobReport {
    int status;
    int echoing;
};

// The moves a test asks of the shell of a job, a byte each on its pipe.
constexpr char kTakeTheTerminal = 'b';
constexpr char kContinueHere = 'g';   // bg
constexpr char kContinueThere = 'f';  // fg

// The shell that leads the session of a program run as a job. It writes on reports each wait
// status of the job, its stops, then its end, and makes the moves it reads on moves. A job
// stopped by Ctrl-Z (SIGTSTP) loses the terminal to the shell, which says so on it as bash
// does ("[1]+  Stopped") and waits for a move: bg continues it in the background ("[1]+
// dct_benchmark &"), fg gives it the terminal and continues it ("dct_benchmark"). A job
// stopped for the terminal (SIGTTIN, SIGTTOU) is given the terminal and continued at once, as a
// person at the shell would with fg, so the run goes on to show what else it does; one stopped
// by SIGSTOP, the harness's freeze, is left to the harness.
[[noreturn]] inline void LeadJob(int terminal, pid_t program, int moves, int reports)
{
    const auto say = [terminal](const char* text) {
        if (write(terminal, text, std::strlen(text)) < 0)
            _exit(126);
    };
    for (;;) {
        pollfd watch{moves, POLLIN, 0};
        if (poll(&watch, 1, 10) > 0) {
            char move = 0;
            if (read(moves, &move, 1) != 1) {
                moves = -1;
            } else if (move == kTakeTheTerminal) {
                tcsetpgrp(terminal, getpgrp());
            } else if (move == kContinueHere) {
                say("[1]+ dct_benchmark &\r\n");
                kill(-program, SIGCONT);
            } else if (move == kContinueThere) {
                say("dct_benchmark\r\n");
                tcsetpgrp(terminal, program);
                kill(-program, SIGCONT);
            }
        }
        int status = 0;
        if (waitpid(program, &status, WNOHANG | WUNTRACED) != program)
            continue;
        termios modes{};
        const JobReport report{status,
                               tcgetattr(terminal, &modes) == 0 && (modes.c_lflag & ECHO) != 0};
        if (write(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report))
            _exit(126);
        if (!WIFSTOPPED(status))
            _exit(0);
        if (WSTOPSIG(status) == SIGTSTP) {
            tcsetpgrp(terminal, getpgrp());
            say("[1]+  Stopped                 dct_benchmark\r\n");
        } else if (WSTOPSIG(status) != SIGSTOP && tcsetpgrp(terminal, program) == 0) {
            kill(-program, SIGCONT);
        }
    }
}

// The child's setup (a TerminalChild): a session of its own whose controlling terminal is the
// pseudo-terminal, so a Ctrl-C typed there reaches its foreground as SIGINT; then the program's
// streams. For a job it forks: the new process goes on to the program, in a group of its own,
// while this one stays here as the shell that leads the session, having first told the job's
// process id on reports, and never returns.
inline bool StartOnTerminal(void* argument)
{
    const TerminalChild& child = *static_cast<const TerminalChild*>(argument);
    // No core file is left behind by a signal whose default action makes one (Ctrl-\\).
    const rlimit noCore{0, 0};
    if (setsid() < 0 || ioctl(child.terminal, TIOCSCTTY, 0) != 0 ||
        setrlimit(RLIMIT_CORE, &noCore) != 0)
        return false;
    if (child.job == Job::kNone)
        return PlaceStreams(child);
    for (const int signal : kJobControlSignals)
        std::signal(signal, SIG_IGN);
    const pid_t program = fork();
    if (program == 0) {
        // Both the shell and its job set the group and the foreground, whichever runs first.
        setpgid(0, 0);
        if (child.job == Job::kForeground)
            tcsetpgrp(child.terminal, getpgrp());
        for (const int signal : kJobControlSignals)
            std::signal(signal, SIG_DFL);
        return PlaceStreams(child);
    }
    if (program < 0 ||
        write(child.reports, &program, sizeof program) != static_cast<ssize_t>(sizeof program))
        return false;
    setpgid(program, program);
    if (child.job == Job::kForeground)
        tcsetpgrp(child.terminal, program);
    LeadJob(child.terminal, program, child.moves, child.reports);
}

// The count of repeats the last progress text of text shows; -1 when it holds none.
inline int ShownCount(const std::string& text)
{
    int count = -1;
    for (const char* name : {"Slow DCT ", "Fast DCT "}) {
        const std::size_t at = text.rfind(name);
        if (at != std::string::npos && at + 9 < text.size() && std::isdigit(text[at + 9] & 0xff))
            count = std::atoi(text.c_str() + at + 9);
    }
    return count;
}

// The last redraw's text in text: what follows its last "\r" but one that ends it (a redraw
// returns the cursor to the row's start after the text).
inline std::string LastRedraw(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '\r')
        --end;
    const std::size_t start = end == 0 ? std::string::npos : text.rfind('\r', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return text.substr(from, end - from);
}

// The last bytes of text, at most count, with each control byte written as \xHH.
inline std::string Escaped(const std::string& text, std::size_t count)
{
    std::string escaped;
    for (const char c : text.substr(text.size() > count ? text.size() - count : 0)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        escaped += (c >= ' ' && c <= '~') ? std::string(1, c) : std::string(hex);
    }
    return escaped;
}

// What a run that stopped short of step next tells of it: the step, its cue, and whether the
// cue had shown (its delay then running).
inline std::string StepAwaited(const std::vector<Step>& steps, std::size_t next, bool cueShown)
{
    if (next >= steps.size())
        return "after its last step";
    const Step& step = steps[next];
    const std::string cue = step.cue.empty()
                                ? "a progress text counting " + std::to_string(step.shownCount)
                                : "\"" + Escaped(step.cue, 80) + "\"";
    return "step " + std::to_string(next) + "'s cue, " + cue +
           (cueShown ? ", had shown, its delay running" : ", never showed");
}

// The end of a problem's report: what reached the terminal last.
inline std::string LastBytes(const std::string& terminal)
{
    return "; the terminal's last bytes: " + Escaped(terminal, 160);
}

inline bool CueShown(const Step& step, const std::string& since)
{
    if (!step.cue.empty())
        return since.find(step.cue) != std::string::npos;
    const std::string last = LastRedraw(since);
    return ProgressTexts(last) > 0 && ShownCount(last) >= step.shownCount;
}

inline bool Act(const Step& step, int controller, pid_t child, int moves)
{
    const char move = step.move == Move::kToBackground              ? kTakeTheTerminal
                      : step.move == Move::kContinueInTheBackground ? kContinueHere
                      : step.move == Move::kContinueInTheForeground ? kContinueThere
                                                                    : '\0';
    if (move == kTakeTheTerminal) {
        // Done once the shell has the terminal, so that the program, continued, finds it so.
        if (write(moves, &move, 1) != 1)
            return false;
        for (int tries = 0; tries < 30000 && tcgetpgrp(controller) == child; ++tries)
            usleep(1000);
        return tcgetpgrp(controller) != child;
    }
    if (move != '\0')
        return write(moves, &move, 1) == 1;
    if (!step.typed.empty())
        return write(controller, step.typed.data(), step.typed.size()) ==
               static_cast<ssize_t>(step.typed.size());
    if (step.columns != 0) {
        winsize size{};
        size.ws_row = 50;
        size.ws_col = static_cast<unsigned short>(step.columns);
        return ioctl(controller, TIOCSWINSZ, &size) == 0 && kill(child, SIGWINCH) == 0;
    }
    return kill(child, step.signal) == 0;
}

// Takes one report of the shell of a job, its wait status in wstatus: a stop, but the
// harness's own, joins the stops; the end gives the run's status. False at the pipe's end.
inline bool TakeJobReport(int reports, TerminalRun& run, bool& ended, int& wstatus)
{
    JobReport report{};
    if (read(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report))
        return false;
    wstatus = report.status;
    if (WIFSTOPPED(wstatus)) {
        if (WSTOPSIG(wstatus) != SIGSTOP) {
            run.stops.push_back(WSTOPSIG(wstatus));
            run.echoingAtStops.push_back(report.echoing != 0);
        }
        return true;
    }
    ended = true;
    const ChildEnd end = EndOf(wstatus);
    run.status = end.status;
    run.signal = end.signal;
    return true;
}

// The reports the shell of a job has still to give, up to its end.
inline void ReadJobReports(int reports, TerminalRun& run, bool& ended)
{
    int wstatus = 0;
    while (TakeJobReport(reports, run, ended, wstatus)) {
    }
    if (!ended && run.problem.empty())
        run.problem = "the shell of the job told no end of it";
}

// Stops the program for a frozen step and waits until it has stopped: for a job, until its
// shell tells so, the reports before it taken in turn; else as its parent, leaving the child
// to be waited for. False when it ended instead.
inline bool Freeze(pid_t program, int reports, TerminalRun& run, bool& ended)
{
    if (kill(program, SIGSTOP) != 0)
        return false;
    if (reports >= 0) {
        int wstatus = 0;
        while (!ended && TakeJobReport(reports, run, ended, wstatus))
            if (WIFSTOPPED(wstatus) && WSTOPSIG(wstatus) == SIGSTOP)
                return true;
        return false;
    }
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(program), &info, WSTOPPED | WEXITED | WNOWAIT) != 0)
        if (errno != EINTR)
            return false;
    return info.si_code == CLD_STOPPED;
}

// Appends to text what the terminal holds now, without waiting.
inline void Drain(int controller, std::string& text)
{
    char chunk[65536];
    for (pollfd watch{controller, POLLIN, 0};
         poll(&watch, 1, 0) > 0 && (watch.revents & POLLIN) != 0;) {
        const ssize_t n = read(controller, chunk, sizeof chunk);
        if (n <= 0)
            return;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

// ctest ends a test program that runs past its timeout (DCT_TEST_TIMEOUT_S, which CMake gives
// both) with no word of what it waited for: a run is given up, and says so, this long before.
constexpr int kTestTimeoutMs = DCT_TEST_TIMEOUT_S * 1000;
constexpr int kReportMs = 30000;

// When this test program started, near enough: its static objects' construction.
inline const std::chrono::steady_clock::time_point kTestsStarted = std::chrono::steady_clock::now();

inline double MsSinceTheTestsStarted()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                     kTestsStarted)
        .count();
}

// How long a run may take once it has started elapsedMs into the test program: its own
// deadline, or what is left before ctest's timeout less the time to report, whichever is less.
inline int RunDeadlineMs(int deadlineMs, double elapsedMs)
{
    const double left = kTestTimeoutMs - kReportMs - elapsedMs;
    return left < deadlineMs ? std::max(0, static_cast<int>(left)) : deadlineMs;
}

// What a run given up at its deadline says: its own, or ctest's.
inline std::string DeadlineMissed(int ownMs, int givenMs)
{
    if (givenMs >= ownMs)
        return "the program did not end within " + std::to_string(ownMs / 1000) + " s";
    return "the test program's time ran out (ctest's timeout of " +
           std::to_string(kTestTimeoutMs / 1000) + " s, less " + std::to_string(kReportMs / 1000) +
           " s to report)";
}

// Runs the program with its standard error (and standard output, unless in a file) on a
// pseudo-terminal of the given width, doing each step in turn once its cue shows, collecting
// what the terminal receives until the program has ended.
inline TerminalRun RunOnTerminal(const std::string& input, const TerminalOptions& options)
{
    using Clock = std::chrono::steady_clock;
    TerminalRun run;
    winsize size{};
    size.ws_row = 50;
    size.ws_col = static_cast<unsigned short>(options.columns);
    int controller = -1, terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, &size) != 0) {
        run.noTerminal = true;
        run.problem = std::string("no pseudo-terminal can be opened here: ") + std::strerror(errno);
        return run;
    }
    const int in = options.typedInput           ? -1
                   : !options.inputPath.empty() ? open(options.inputPath.c_str(), O_RDONLY)
                                                : DescriptorHolding(input);
    const int file = options.outputToFile ? DescriptorHolding("") : -1;
    const int errors = options.errorsToFile ? DescriptorHolding("") : -1;
    const bool ready = (options.typedInput || in >= 0) && (!options.outputToFile || file >= 0) &&
                       (!options.errorsToFile || errors >= 0);
    const bool job = options.job != Job::kNone;
    int moves[2] = {-1, -1}, reports[2] = {-1, -1};
    const bool piped = !job || (pipe(moves) == 0 && pipe(reports) == 0);
    for (const int fd : {moves[0], moves[1], reports[0], reports[1]})
        if (fd >= 0)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    TerminalChild setup{terminal,
                        options.typedInput ? terminal : in,
                        options.outputToFile ? file : terminal,
                        options.errorsToFile ? errors : terminal,
                        &options.ignored,
                        &options.environment,
                        options.closedInput,
                        options.job,
                        moves[0],
                        reports[1]};
    ProgramOptions start;
    start.arguments = Tested().arguments;
    start.childSetup = StartOnTerminal;
    start.childSetupArgument = &setup;
    start.input = start.output = start.errors = {Stream::kSetUp};
    RunningProgram running;
    if (ready && piped)
        running = StartProgram(Tested().path, "", start);
    const pid_t child = running.pid;
    close(terminal);
    for (int* fd : {&moves[0], &reports[1]})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    // The job's own process, to which the steps' signals go; else the child itself.
    pid_t program = child;
    if (job && child > 0 &&
        read(reports[0], &program, sizeof program) != static_cast<ssize_t>(sizeof program))
        program = -1;
    if (child > 0 && program < 0) {
        kill(child, SIGKILL);
        FinishProgram(running);
    }
    bool waiting = false;  // the next step's cue has shown; its delay runs
    if (child < 0 || program < 0) {
        run.problem = "cannot start the program";
        if (!running.problem.empty())
            run.problem += ": " + running.problem.substr(0, running.problem.find('\n'));
    } else {
        const int deadlineMs = RunDeadlineMs(options.deadlineMs, MsSinceTheTestsStarted());
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
        Clock::time_point cued, acted, heard = Clock::now();
        bool jobEnded = false;  // the shell of a job told its end
        std::size_t from = 0;   // where the next step's cue is looked for
        char chunk[65536];
        for (;;) {
            pollfd watch[2] = {{controller, POLLIN, 0}, {job ? reports[0] : -1, POLLIN, 0}};
            if (poll(watch, 2, 20) < 0 && errno != EINTR)
                break;
            int wstatus = 0;
            if ((watch[1].revents & POLLIN) != 0)
                TakeJobReport(reports[0], run, jobEnded, wstatus);
            const Clock::time_point now = Clock::now();
            if (now > deadline && run.problem.empty()) {
                run.problem = DeadlineMissed(options.deadlineMs, deadlineMs) + ": " +
                              StepAwaited(options.steps, run.stepAt.size(), waiting) +
                              LastBytes(run.terminal);
                kill(program, SIGKILL);
                kill(child, SIGKILL);
            }
            if (options.idleMs > 0 && now - heard > std::chrono::milliseconds(options.idleMs) &&
                run.problem.empty()) {
                run.problem = "nothing reached the terminal for " +
                              std::to_string(options.idleMs / 1000) + " s and " +
                              StepAwaited(options.steps, run.stepAt.size(), waiting) +
                              ": the program waits for a key no step types";
                for (const int stop : run.stops)
                    run.problem += ", stopped by signal " + std::to_string(stop);
                run.problem += LastBytes(run.terminal);
                kill(program, SIGKILL);
                kill(child, SIGKILL);
            }
            if ((watch[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t n = read(controller, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // EIO: every descriptor of the terminal in the child is closed.
                    if (run.stepAt.size() == options.steps.size() && !options.steps.empty())
                        run.endMs = std::chrono::duration<double, std::milli>(now - acted).count();
                    break;
                }
                run.terminal.append(chunk, static_cast<std::size_t>(n));
                heard = now;
            }
            const std::size_t next = run.stepAt.size();
            if (next == options.steps.size())
                continue;
            const Step& step = options.steps[next];
            if (!waiting && CueShown(step, run.terminal.substr(from))) {
                waiting = true;
                cued = now;
            }
            if (waiting && now - cued >= std::chrono::milliseconds(step.delayMs)) {
                waiting = false;
                const bool frozen =
                    step.frozen && Freeze(program, job ? reports[0] : -1, run, jobEnded);
                if (frozen)
                    Drain(controller, run.terminal);
                const bool done = (!step.frozen || frozen) &&
                                  Act(step, controller, program, moves[1]) &&
                                  (!frozen || kill(program, SIGCONT) == 0);
                if (!done && run.problem.empty())
                    run.problem = "step " + std::to_string(next) + " could not be done";
                acted = Clock::now();
                from = run.terminal.size();
                run.stepAt.push_back(from);
            }
        }
        const ProgramRun ended = FinishProgram(running);
        termios modes{};
        run.echoing = tcgetattr(controller, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
        if (job) {
            ReadJobReports(reports[0], run, jobEnded);
        } else {
            run.status = ended.status;
            run.signal = ended.signal;
        }
        if (run.problem.empty() && run.stepAt.size() < options.steps.size())
            run.problem = "the program ended before " +
                          StepAwaited(options.steps, run.stepAt.size(), waiting) +
                          LastBytes(run.terminal);
        if (file >= 0)
            run.file = ReadAll(file);
        if (errors >= 0)
            run.errors = ReadAll(errors);
    }
    for (const int fd : {controller, in, file, errors, moves[1], reports[0]})
        if (fd >= 0)
            close(fd);
    return run;
}

// What a terminal of that width shows of text written as the program writes its output to a
// pseudo-terminal, each "\n" arriving as "\r\n". Under Wine what it shows is the console's
// screen, whose cursor leaves a full row at once.
inline TerminalModel Shown(const std::string& text, int columns)
{
    std::string bytes;
    for (const char c : text)
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TerminalModel terminal;
    terminal.columns = columns;
    terminal.wrapsAtOnce = Tested().wine;
    Feed(terminal, bytes);
    return terminal;
}

#define SKIP_WITHOUT_TERMINAL(run)         \
    do {                                   \
        if ((run).noTerminal)              \
            GTEST_SKIP() << (run).problem; \
        ASSERT_EQ((run).problem, "");      \
    } while (0)

#endif
