// Reading and checking the answers: ParseDigits, IsPowerOfTwo, ReadAnswer, WaitForKey.
#include "driver/input.h"
#include "temporary_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A stream that holds text and then ends, closed by the caller; null, with the test failed and
// the cause said, when no temporary file can be made or written.
std::FILE* StreamOf(const std::string& text)
{
    std::FILE* stream = StreamHolding(text);
    // ADD_FAILURE marks the test failed but does not return, so null still reaches the caller;
    // each caller stops on it with ASSERT_NE before reading.
    if (stream == nullptr)
        ADD_FAILURE() << "no temporary file holding the text: " << std::strerror(errno);
    return stream;
}

}  // namespace

// Accepted texts include the empty one and runs of leading zeros, so the limit is on the value and
// not on the length: 300 zeros and a 7 give 7, while a 1 and 300 zeros is refused.
TEST(ParseDigits, AcceptsExactlyTheDigitTextsThatFit)
{
    const std::string zeros(300, '0');
    const std::string manyZeros(400, '0');
    // The refused numbers step past successive limits: 2147483648 is one more than an int32 holds,
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits, and the twenty nines exceed 64 bits as
    // well.
    const struct {
        std::string text;
        bool accepted;
        std::int32_t value;
    } cases[] = {
        {"", true, 0},
        {"0", true, 0},
        {"2", true, 2},
        {"1024", true, 1024},
        {"0008", true, 8},
        {"5000", true, 5000},
        {"2147483647", true, 2147483647},
        {zeros + "7", true, 7},
        {manyZeros + "7", true, 7},  // 400 zeros: place values up to 10^400, past a double's range
        {zeros, true, 0},
        {"2147483648", false, 0},
        {"4294967296", false, 0},
        {"99999999999999999999", false, 0},
        {"1" + zeros, false, 0},
        {"-1", false, 0},
        {"+8", false, 0},
        {" 8", false, 0},
        {"8 ", false, 0},
        {"8\r", false, 0},
        {"\t8", false, 0},
        {"abc", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"3.0", false, 0},
        {"\xc3\xa9", false, 0},  // an accented letter in UTF-8
        {"8\xff", false, 0},
        {"/", false, 0},  // the bytes either side of the digits
        {":", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text.substr(0, 24) + "\"");
        // No accepted text gives -12345, so a value left alone can be told from a parsed 0.
        std::int32_t value = -12345;
        EXPECT_EQ(ParseDigits(c.text.c_str(), value), c.accepted);
        EXPECT_EQ(value, c.accepted ? c.value : -12345) << "a rejected text must not set value";
    }
}

TEST(IsPowerOfTwo, IsTrueExactlyForTwoUpToTwoToTheThirtieth)
{
    // 1 is 2^0 and still must be refused, and INT32_MIN has a single bit set, so neither "one bit
    // set" nor "not zero" is enough of a test.
    const struct {
        std::int32_t value;
        bool power;
    } cases[] = {
        {0, false},
        {1, false},
        {2, true},
        {3, false},
        {4, true},
        {6, false},
        {8, true},
        {12, false},
        {1024, true},
        {1023, false},
        {1025, false},
        {1 << 30, true},
        {(1 << 30) + 1, false},
        {2147483647, false},
        {-1, false},
        {-2, false},
        {-8, false},
        {INT32_MIN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        EXPECT_EQ(IsPowerOfTwo(c.value), c.power);
    }
    // Shift 30 is the last one possible: 2^31 does not fit in a positive int32.
    for (int shift = 1; shift <= 30; ++shift)
        EXPECT_TRUE(IsPowerOfTwo(1 << shift)) << "2^" << shift;
}

// Successive reads from one stream: each answer text and whether it was accepted.
TEST(ReadAnswer, SplitsAStreamIntoAnswersWithoutTheirLineEnds)
{
    // With the terminator, 255 bytes fill the 256-byte buffer below exactly; one more byte cannot
    // be kept.
    const std::string fits(255, '7');
    const std::string over(256, '7');
    // The literal is split because "\01" would be read as one octal escape, and the length 3 is
    // passed because the constructor would otherwise stop at the NUL.
    const std::string nul(
        "8\0"
        "1",
        3);  // "8", a NUL byte, "1"
    // For a refused answer the text listed is what the buffer keeps: 256 sevens and "123" leave
    // 255 sevens, and the next read gives "2". In "255 bytes then a lone return" the return is
    // followed by 1, not a line feed, so it counts as the 256th byte of text and the answer is
    // refused.
    const struct {
        const char* name;
        std::string stream;
        std::vector<std::pair<std::string, bool>> answers;
    } cases[] = {
        {"line feed", "8\n16\n", {{"8", true}, {"16", true}, {"", true}}},
        {"carriage return and line feed", "8\r\n16\r\n", {{"8", true}, {"16", true}}},
        {"no line end before the end", "8", {{"8", true}, {"", true}}},
        {"nothing at all", "", {{"", true}, {"", true}}},
        {"empty lines", "\n\r\n", {{"", true}, {"", true}}},
        {"a lone return is text", "8\r9\n", {{"8\r9", true}}},
        {"a return at the end of input is text", "8\r", {{"8\r", true}}},
        {"only the return before the line feed goes", "8\r\r\n", {{"8\r", true}}},
        {"a NUL byte", nul + "\n2", {{nul, false}, {"2", true}}},
        {"255 bytes fit", fits + "\n2\n", {{fits, true}, {"2", true}}},
        {"255 bytes and a CRLF fit", fits + "\r\n2\n", {{fits, true}, {"2", true}}},
        {"256 bytes do not; the rest goes", over + "123\n2\n", {{fits, false}, {"2", true}}},
        {"255 bytes then a lone return", fits + "\r1\n2\n", {{fits, false}, {"2", true}}},
        {"an overlong last line", over, {{fits, false}, {"", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* in = StreamOf(c.stream);
        ASSERT_NE(in, nullptr);
        // The reads share one stream, so each expectation also depends on where the read before it
        // stopped.
        for (const auto& [text, accepted] : c.answers) {
            char buffer[256];
            EXPECT_EQ(ReadAnswer(in, buffer, sizeof buffer), accepted);
            // Comparing one byte more than the text checks the terminator, and a counted length
            // sees past an embedded NUL: "8", NUL, "1" is compared as four bytes, where a C string
            // would end after "8".
            EXPECT_EQ(std::string(buffer, text.size() + 1), text + '\0');
        }
        std::fclose(in);
    }
}

// The buffer's own size bounds the answer, whatever the dialogue's is: reads into 4 bytes.
TEST(ReadAnswer, KeepsAtMostSizeMinusOneBytes)
{
    // Four bytes hold three of text. "123\r\n" fits because its return goes with the line feed,
    // but in "12\r3\n" the return is text, which makes four bytes, and "12\r" is kept.
    const struct {
        const char* line;
        bool accepted;
        std::string stored;
    } cases[] = {
        {"123\n", true, "123"},     {"123\r\n", true, "123"}, {"1234\n", false, "123"},
        {"12\r3\n", false, "12\r"}, {"\n", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::FILE* in = StreamOf(std::string(c.line) + "8\n");
        ASSERT_NE(in, nullptr);
        // ReadAnswer is told of 4 bytes only; the 16 after them must still be '#' when it returns.
        char guarded[4 + 16];
        std::fill(guarded, guarded + sizeof guarded, '#');
        EXPECT_EQ(ReadAnswer(in, guarded, 4), c.accepted);
        EXPECT_EQ(std::string(guarded), c.stored);
        EXPECT_EQ(std::string(guarded + 4, 16), std::string(16, '#'));
        char next[4];
        EXPECT_TRUE(ReadAnswer(in, next, 4));
        EXPECT_EQ(std::string(next), "8") << "the next read starts after the line end";
        std::fclose(in);
    }
}

// A line is read no further than kLineReadBound bytes: an endless one cannot hold the program.
TEST(ReadAnswer, GivesUpALineAtItsBound)
{
    const long bound = kLineReadBound;
    // The bound counts bytes taken from the stream. With bound - 1 nines the line feed is the last
    // byte within it; with bound nines, or a return as the last byte, the line feed just after is
    // taken too, hence bound + 1. Where "75" follows instead, it stays and becomes the next
    // answer.
    const struct {
        const char* name;
        std::string stream;
        long readTo;        // where the stream stands after the first read
        bool nextAccepted;  // what the second read gives
        std::string next;
    } cases[] = {
        {"just under the bound: dropped to its line end", std::string(bound - 1, '9') + "\n8\n",
         bound, true, "8"},
        {"at the bound: dropped with its line end", std::string(bound, '9') + "\n8\n", bound + 1,
         true, "8"},
        {"at the bound with CRLF", std::string(bound - 1, '9') + "\r\n8\n", bound + 1, true, "8"},
        {"past the bound: the rest is left", std::string(bound, '9') + "75\n8\n", bound, true,
         "75"},
        {"NUL bytes past the bound", std::string(bound + 10, '\0'), bound, false,
         std::string(10, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* in = StreamOf(c.stream);
        ASSERT_NE(in, nullptr);
        char buffer[256];
        // Every first line here is refused for its length or its NUL bytes; for the shortest,
        // bound - 1 nines, that needs kLineReadBound to be above 256.
        EXPECT_FALSE(ReadAnswer(in, buffer, sizeof buffer));
        EXPECT_EQ(std::ftell(in), c.readTo);
        EXPECT_EQ(ReadAnswer(in, buffer, sizeof buffer), c.nextAccepted);
        EXPECT_EQ(std::string(buffer, c.next.size() + 1), c.next + '\0');
        std::fclose(in);
    }
}

TEST(ReadAnswer, NeverWritesPastItsBuffer)
{
    std::FILE* in = StreamOf(std::string(10000, '9') + "\n");
    ASSERT_NE(in, nullptr);
    char guarded[256 + 64];
    std::fill(guarded, guarded + sizeof guarded, '#');
    EXPECT_FALSE(ReadAnswer(in, guarded, 256));
    // A text cut short is still terminated, in the last byte of the size given.
    EXPECT_EQ(guarded[255], '\0');
    EXPECT_EQ(std::string(guarded + 256, 64), std::string(64, '#'));
    std::fclose(in);
}

TEST(WaitForKey, TakesExactlyOneCharacterAndReturnsAtEndOfInput)
{
    std::FILE* in = StreamOf("ab\n");
    ASSERT_NE(in, nullptr);
    // The first call takes 'a' alone, as the 'b' read next shows; the second takes the line feed,
    // which leaves the last two calls nothing to read.
    WaitForKey(in);
    EXPECT_EQ(std::getc(in), 'b');
    WaitForKey(in);
    WaitForKey(in);  // at end of input: returns at once
    WaitForKey(in);
    EXPECT_EQ(std::getc(in), EOF);
    std::fclose(in);
}
