// The process runner on Windows: CreateProcess with the child's standard handles set up as
// asked, both output pipes drained at once (one on a thread of its own), then the exit code.
#include "run_program.h"
#include "temporary_file.h"

#include <thread>

#include <windows.h>

namespace {

std::string LastError(const char* what)
{
    return std::string("RunProgram: ") + what + " failed, error " + std::to_string(GetLastError()) +
           "\n";
}

HANDLE Inheritable(HANDLE handle)
{
    if (handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

void CloseIfOpen(HANDLE& handle)
{
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
        CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

// The input goes through a temporary file deleted on close, so a child that stops reading
// early can never leave a writer blocked on a full pipe.
HANDLE InputFile(const std::string& input)
{
    HANDLE file = TemporaryFileHandle();
    if (file == INVALID_HANDLE_VALUE)
        return file;
    DWORD written = 0;
    if (!input.empty() &&
        (!WriteFile(file, input.data(), static_cast<DWORD>(input.size()), &written, nullptr) ||
         written != input.size())) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return file;
}

void ReadAll(HANDLE pipe, std::string* text)
{
    char chunk[65536];
    DWORD n = 0;
    while (ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) && n > 0)
        text->append(chunk, n);
}

// The child's handle for one standard stream, inheritable, and the runner's end of a pipe it
// collects (else left invalid); a closed stream gets no handle. False when one cannot be made.
bool Prepare(const StreamOption& option, bool reads, const std::string& input, HANDLE& child,
             HANDLE& runner)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    switch (option.is) {
    case Stream::kRunner:
        if (reads) {
            child = Inheritable(InputFile(input));
            return child != INVALID_HANDLE_VALUE;
        }
        [[fallthrough]];
    case Stream::kReaderGone:
        if (reads || !CreatePipe(&runner, &child, &inherit, 0))
            return false;
        // The runner's end stays out of the child, or the pipe would never report its end.
        SetHandleInformation(runner, HANDLE_FLAG_INHERIT, 0);
        if (option.is == Stream::kReaderGone)
            CloseIfOpen(runner);
        return true;
    case Stream::kFile:
        child = reads ? CreateFileA(option.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : CreateFileA(option.path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return child != INVALID_HANDLE_VALUE;
    case Stream::kClosed: return true;
    }
    return false;
}

// Each word quoted for the child's command-line parser, which splits at spaces outside quotes.
std::string CommandLine(const std::string& path, const std::vector<std::string>& arguments)
{
    std::string line = "\"" + path + "\"";
    for (const std::string& argument : arguments)
        line += " \"" + argument + "\"";
    return line;
}

}  // namespace

ProgramRun RunProgram(const std::string& path, const std::string& input,
                      const ProgramOptions& options)
{
    ProgramRun run;
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE inRead = INVALID_HANDLE_VALUE;  // never made: standard input is never a pipe
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE outRead = INVALID_HANDLE_VALUE;
    HANDLE err = INVALID_HANDLE_VALUE;
    HANDLE errRead = INVALID_HANDLE_VALUE;
    HANDLE job = INVALID_HANDLE_VALUE;
    auto closeAll = [&] {
        for (HANDLE* handle : {&in, &inRead, &out, &outRead, &err, &errRead, &job})
            CloseIfOpen(*handle);
    };

    const bool ready = Prepare(options.input, true, input, in, inRead) &&
                       Prepare(options.output, false, input, out, outRead) &&
                       Prepare(options.errors, false, input, err, errRead);
    if (!ready) {
        run.errors = LastError("setting up the child's standard streams");
        closeAll();
        return run;
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string command = CommandLine(path, options.arguments);
    if (!CreateProcessA(path.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &process)) {
        run.errors = LastError(("starting " + path).c_str());
        closeAll();
        return run;
    }
    // Windows has no address-space limit; a job's limit on committed memory stands in for it.
    if (options.addressSpaceBytes != 0) {
        job = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
        limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limit.ProcessMemoryLimit = static_cast<SIZE_T>(options.addressSpaceBytes);
        if (job == nullptr ||
            !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit,
                                     sizeof limit) ||
            !AssignProcessToJobObject(job, process.hProcess)) {
            run.errors = LastError("limiting the child's memory");
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            closeAll();
            return run;
        }
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    CloseIfOpen(in);
    CloseIfOpen(out);
    CloseIfOpen(err);

    std::thread errors([&] {
        if (errRead != INVALID_HANDLE_VALUE)
            ReadAll(errRead, &run.errors);
    });
    if (outRead != INVALID_HANDLE_VALUE)
        ReadAll(outRead, &run.output);
    errors.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) {
        // A crash ends the process with its exception code (0xC0000005 and the like), which
        // a program's own exit status never reaches.
        if (code >= 0xC0000000u)
            run.errors +=
                "RunProgram: the child ended with exception " + std::to_string(code) + "\n";
        else
            run.status = static_cast<int>(code);
    }
    CloseHandle(process.hProcess);
    closeAll();
    return run;
}
