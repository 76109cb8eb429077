// The main a fuzz target links in place of libFuzzer's, with any compiler: each file named on
// the command line is read whole and given to the target once, as libFuzzer replays a corpus.
// A target that finds a fault aborts; a file that cannot be read ends the run with a line on
// stderr naming it and a non-zero status, so no input is skipped unseen.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The whole of the file at path in *data (exactly *size bytes, so that a read past the end is
// a read past the allocation), or false with errno set.
bool ReadWhole(const char* path, std::uint8_t** data, std::size_t* size)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::size_t length = 0;
    std::size_t room = 4096;
    std::uint8_t* bytes = new std::uint8_t[room];
    for (;;) {
        length += std::fread(bytes + length, 1, room - length, file);
        if (length < room)
            break;
        std::uint8_t* larger = new std::uint8_t[2 * room];
        std::memcpy(larger, bytes, length);
        delete[] bytes;
        bytes = larger;
        room *= 2;
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        delete[] bytes;
        errno = error != 0 ? error : EIO;
        return false;
    }
    *data = new std::uint8_t[length];
    std::memcpy(*data, bytes, length);
    delete[] bytes;
    *size = length;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "%s: no input files to replay (usage: %s FILE...)\n", argv[0],
                     argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::uint8_t* data = nullptr;
        std::size_t size = 0;
        errno = 0;
        if (!ReadWhole(argv[i], &data, &size)) {
            std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[i],
                         std::strerror(errno));
            return 1;
        }
        LLVMFuzzerTestOneInput(data, size);
        delete[] data;
    }
    if (std::printf("%s: %d inputs replayed, no finding\n", argv[0], argc - 1) < 0 ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", argv[0],
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
