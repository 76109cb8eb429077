// End-to-end dialogues of the real program under valgrind's memcheck: any invalid read or
// write, use of an uninitialised value, or leaked block makes the run fail.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "run_program.h"

namespace {

// valgrind's own status for an error it found, apart from the program's 0 and 1.
constexpr int kValgrindError = 99;

struct Dialogue {
    const char* name;
    std::string input;
};

// The case's name alone in test output, not the bytes of its strings.
void PrintTo(const Dialogue& dialogue, std::ostream* out)
{
    *out << dialogue.name;
}

// A run at N = 256 takes the fast transform through its whole-array and its per-block passes.
const Dialogue kDialogues[] = {
    {"ValidRunOfTwo", "2\n3\n\n\n\n"},
    {"ValidRunOf256", "256\n1\n\n\n\n"},
    {"ValidRunWithCRLF", "8\r\n1\r\n\r\n\r\n\r\n"},
    {"Letters", "abc\n"},
    {"Sign", "+8\n"},
    {"NulByte", std::string("8\0\n", 3)},
    {"NonAsciiByte", "\xc3\xa9\n"},
    {"OverlongLine", std::string(300, '7') + "\n\n"},
    {"PastTheLargestValue", "2147483648\n"},
    {"NotAPowerOfTwo", "6\n"},
    {"LengthOne", "1\n"},
    {"EmptyLength", "\n"},
    {"RepeatLetters", "8\nxyz\n"},
    {"InputEndsAtTheLengthPrompt", ""},
    {"InputEndsAtTheRepeatPrompt", "4\n"},
    {"InputEndsBeforeTheWaits", "4\n1\n"},
    {"InputEndsAtTheFastWait", "4\n1\n\n"},
    {"InputEndsAtTheExitWait", "4\n1\n\n\n"},
};

class UnderValgrind : public testing::TestWithParam<Dialogue> {};

// The same answers without valgrind give the reference: the transcript tests pin that text.
TEST_P(UnderValgrind, AnswersAsWithoutItAndWithoutAMemoryError)
{
    const ProgramRun plain = RunProgram(DCT_BENCHMARK_PATH, GetParam().input);
    const ProgramRun checked = RunProgram(DCT_VALGRIND_RUN, GetParam().input);
    ASSERT_EQ(plain.status, 0);
    EXPECT_NE(checked.status, kValgrindError) << "memcheck found an error; its report is above";
    EXPECT_EQ(checked.signal, 0);
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(MaskTimes(checked.output), MaskTimes(plain.output));
}

INSTANTIATE_TEST_SUITE_P(Dialogues, UnderValgrind, testing::ValuesIn(kDialogues),
                         [](const testing::TestParamInfo<Dialogue>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
