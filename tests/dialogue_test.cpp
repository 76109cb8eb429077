// The dialogue run in memory: what reaches the output before each read, and what it holds.
#include "driver/dialogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Output kept in memory; what has reached it shows only when it is flushed.
struct Output {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = nullptr;
};

// Input handed over one byte per read, noting each time what output had reached the console.
struct Console {
    std::string input;
    std::size_t next = 0;
    Output* output = nullptr;
    std::vector<std::string> seenAtReads;
};

ssize_t ReadOneByte(void* cookie, char* buffer, std::size_t)
{
    Console& console = *static_cast<Console*>(cookie);
    const std::string seen(console.output->text, console.output->size);
    if (console.seenAtReads.empty() || console.seenAtReads.back() != seen)
        console.seenAtReads.push_back(seen);
    if (console.next == console.input.size())
        return 0;
    buffer[0] = console.input[console.next++];
    return 1;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Runs one dialogue over a one-byte-at-a-time input and a fully buffered memory output.
class DialogueInMemory : public testing::Test {
protected:
    int Run(const std::string& input)
    {
        console_.input = input;
        console_.output = &output_;
        output_.stream = open_memstream(&output_.text, &output_.size);
        std::setvbuf(output_.stream, nullptr, _IOFBF, 1 << 16);  // as standard output is
        std::FILE* in = fopencookie(&console_, "r", {ReadOneByte, nullptr, nullptr, nullptr});
        const int status = RunDialogue(in, output_.stream, memory_);
        std::fclose(in);
        std::fclose(output_.stream);
        return status;
    }

    void TearDown() override
    {
        std::free(output_.text);
        ReleaseDialogueMemory(memory_);
    }

    Console console_;
    Output output_;
    DialogueMemory memory_;
};

}  // namespace

// A prompt that is still in the output buffer while the program waits would leave the person
// at the console looking at nothing.
TEST_F(DialogueInMemory, FlushesEachPromptBeforeItReadsOrWaits)
{
    EXPECT_EQ(Run("2\n1\n\n\n\n"), 0);
    const char* prompts[] = {
        "Length of Array:",
        "Number of repeats (from 5000 to 500000):",
        "Push Enter for make Slow DCT\n",
        "Push Enter for make Fast DCT\n",
        "Push Enter for Exit\n",
    };
    ASSERT_EQ(console_.seenAtReads.size(), std::size(prompts));
    for (std::size_t i = 0; i < std::size(prompts); ++i)
        EXPECT_TRUE(EndsWith(console_.seenAtReads[i], prompts[i])) << console_.seenAtReads[i];
}

// One fixture for each input, so every run starts with empty memory.
class ClosingInMemory : public DialogueInMemory, public testing::WithParamInterface<const char*> {};

TEST_P(ClosingInMemory, FlushesTheClosingPromptBeforeItsWait)
{
    EXPECT_EQ(Run(GetParam()), 0);
    EXPECT_TRUE(EndsWith(console_.seenAtReads.back(), "\n\nPush Enter for Exit\n"));
}

INSTANTIATE_TEST_SUITE_P(RejectedAnswers, ClosingInMemory,
                         testing::Values("abc\n\n", "3\n\n", "4\nx\n\n"));

// The arrays are acquired only once both answers are accepted, and then held.
class AcquiringInMemory : public DialogueInMemory,
                          public testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(AcquiringInMemory, AcquiresTheArraysOnlyForAnAcceptedLengthAndCount)
{
    const auto [input, arrays] = GetParam();
    EXPECT_EQ(Run(input), 0);
    EXPECT_NE(memory_.LineBuffer, nullptr);
    EXPECT_EQ(memory_.LinearArray != nullptr, arrays);
    EXPECT_EQ(memory_.SlowArray != nullptr, arrays);
    EXPECT_EQ(memory_.FastArray != nullptr, arrays);
}

INSTANTIATE_TEST_SUITE_P(Answers, AcquiringInMemory,
                         testing::Values(std::pair{"", false}, std::pair{"x\n", false},
                                         std::pair{"6\n", false}, std::pair{"8\n-1\n", false},
                                         std::pair{"8\n\n", true},
                                         std::pair{"2\n3\n\n\n\n", true}));

TEST(ReleaseDialogueMemory, EmptiesWhatADialogueHeld)
{
    DialogueMemory memory;
    memory.LineBuffer = new char[256];
    memory.LinearArray = new double[4];
    ReleaseDialogueMemory(memory);
    EXPECT_EQ(memory.LineBuffer, nullptr);
    EXPECT_EQ(memory.LinearArray, nullptr);
    ReleaseDialogueMemory(memory);  // releasing empty memory is harmless
}

// The ramp stays as the input; each work array holds its own transform's last result.
TEST_F(DialogueInMemory, LeavesTheRampAndEachMethodsCoefficients)
{
    EXPECT_EQ(Run("4\n3\n\n\n\n"), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(memory_.LinearArray[i], i);
    EXPECT_EQ(memory_.SlowArray[0], 1.5);
    EXPECT_EQ(memory_.FastArray[0], 1.5);
    EXPECT_NE(memory_.SlowArray[2], 0.0);  // the direct sum's rounding residue
    EXPECT_EQ(memory_.FastArray[2], 0.0);
}
