// Temporary files: the C library's own on POSIX systems. On Windows every file gets a name of
// its own, from the process id and a count: msvcrt's tmpfile() and GetTempFileName take their
// names from a clock-based number, and under Wine two processes starting together can be
// handed one name, the second then failing with "Permission denied" (or, through
// GetTempFileName, opening the first one's file).
#include "temporary_file.h"

#include <cerrno>

#if defined(_WIN32)
#include <atomic>
#include <cstdint>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

void* TemporaryFileHandle()
{
    char directory[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0 || length > MAX_PATH)
        return INVALID_HANDLE_VALUE;
    static std::atomic<unsigned> count{0};
    const std::string stem =
        std::string(directory) + "dct-test-" + std::to_string(GetCurrentProcessId()) + "-";
    // A name can still be taken by a file a crashed process of the same id left: try the next.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string path = stem + std::to_string(count++) + ".tmp";
        HANDLE file =
            CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED)
            break;
    }
    return INVALID_HANDLE_VALUE;
}

std::FILE* TemporaryStream()
{
    HANDLE file = TemporaryFileHandle();
    if (file == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "w+b");
    if (stream == nullptr)
        _close(fd);
    return stream;
}
#else
#include <unistd.h>

std::FILE* TemporaryStream()
{
    return std::tmpfile();
}

int DescriptorHolding(const std::string& text)
{
    std::FILE* stream = StreamHolding(text);
    if (stream == nullptr)
        return -1;
    // The copy shares the stream's offset, which StreamHolding left at the start.
    const int fd = dup(fileno(stream));
    const int cause = errno;
    std::fclose(stream);
    errno = cause;
    return fd;
}
#endif

std::FILE* StreamHolding(const std::string& text)
{
    std::FILE* stream = TemporaryStream();
    if (stream == nullptr)
        return nullptr;
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() ||
        std::fflush(stream) != 0) {
        const int cause = errno;
        std::fclose(stream);
        errno = cause;
        return nullptr;
    }
    std::rewind(stream);
    return stream;
}
