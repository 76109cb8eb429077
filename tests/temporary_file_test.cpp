// The tests' temporary files: each a file of its own, binary, holding exactly what was put in.
#include "temporary_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Contents(std::FILE* stream)
{
    std::string text;
    char chunk[256];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;)
        text.append(chunk, n);
    return text;
}

}  // namespace

// Line ends and NUL bytes pass unchanged: a text-mode stream on Windows would turn "\n" into
// "\r\n" and end the input early at a Ctrl-Z.
TEST(StreamHolding, GivesBackTheTextFromItsStartByteForByte)
{
    const std::string texts[] = {
        "",
        "8\n16\n",
        "8\r\n16\r\n",
        std::string("8\0"
                    "1\n\x1a"
                    "2\n",
                    7),
        std::string(100000, '7'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
        std::FILE* stream = StreamHolding(text);
        ASSERT_NE(stream, nullptr) << std::strerror(errno);
        EXPECT_EQ(Contents(stream), text);
        std::fclose(stream);
    }
}

// Many open at once never share a file: each still holds its own text when all are written.
TEST(TemporaryStream, GivesEveryStreamAFileOfItsOwn)
{
    std::vector<std::FILE*> streams;
    for (int i = 0; i < 64; ++i) {
        std::FILE* stream = TemporaryStream();
        ASSERT_NE(stream, nullptr) << "stream " << i << ": " << std::strerror(errno);
        streams.push_back(stream);
        const std::string text = "stream " + std::to_string(i) + "\n";
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), stream), text.size());
    }
    for (int i = 0; i < 64; ++i) {
        std::fflush(streams[i]);
        std::rewind(streams[i]);
        EXPECT_EQ(Contents(streams[i]), "stream " + std::to_string(i) + "\n");
        std::fclose(streams[i]);
    }
}
