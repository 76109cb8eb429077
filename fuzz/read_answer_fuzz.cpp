// Fuzz target: the bounded line read ReadAnswer and the key wait on arbitrary byte streams.
//
// The first byte chooses the buffer size, the second which reads are followed by a wait;
// the rest is the stream. Each read is checked against a plain model of the same stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/input.h"

namespace {

struct ModelRead {
    std::string stored;  // the answer text the buffer must hold
    bool accepted = false;
    std::size_t next = 0;  // where the following read starts
};

// One line from position at: up to its "\n" or the end; a "\r" just before the "\n" is part
// of the line end. The buffer holds its first size - 1 bytes; it is accepted when it fits
// whole and holds no NUL.
ModelRead ReadModel(const std::string& stream, std::size_t at, int size)
{
    const std::size_t feed = stream.find('\n', at);
    const std::size_t end = feed == std::string::npos ? stream.size() : feed;
    std::string line = stream.substr(at, end - at);
    if (feed != std::string::npos && !line.empty() && line.back() == '\r')
        line.pop_back();
    ModelRead read;
    const std::size_t room = static_cast<std::size_t>(size - 1);
    read.stored = line.substr(0, room);
    read.accepted = line.size() <= room && line.find('\0') == std::string::npos;
    read.next = feed == std::string::npos ? stream.size() : feed + 1;
    return read;
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Mostly the dialogue's 256 bytes; small buffers reach the overlong path with short input.
    const int bufferSize = (data[0] & 0x80) != 0 ? 256 : 1 + (data[0] & 0x0F);
    const unsigned waits = data[1];
    std::string stream(reinterpret_cast<const char*>(data) + 2, size - 2);

    char unused = 0;
    std::FILE* in = fmemopen(stream.empty() ? &unused : &stream[0], stream.size(), "r");
    if (in == nullptr)
        return 0;
    // Exactly bufferSize bytes on the heap, so a write past the end is caught at once.
    char* buffer = new char[bufferSize];

    std::size_t at = 0;
    for (int n = 0;; ++n) {
        // A read at the end of input must give an empty answer; it is the last one made.
        const bool last = at == stream.size();
        const ModelRead expected = ReadModel(stream, at, bufferSize);
        const bool accepted = ReadAnswer(in, buffer, bufferSize);
        Check(accepted == expected.accepted);
        Check(std::memcmp(buffer, expected.stored.c_str(), expected.stored.size() + 1) == 0);
        Check(std::ftell(in) == static_cast<long>(expected.next));
        at = expected.next;
        if (last)
            break;
        if (((waits >> (n % 8)) & 1u) != 0) {
            WaitForKey(in);
            if (at < stream.size())
                ++at;
            Check(std::ftell(in) == static_cast<long>(at));
        }
    }
    delete[] buffer;
    std::fclose(in);
    return 0;
}
