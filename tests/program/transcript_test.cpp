// End-to-end runs of the real program: piped answers in, the whole console text out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

// A Windows pipe receives the console's text-mode output, each line ending in "\r\n"; on every
// other system the program writes "\n" alone, and a "\r" there would be a fault to see.
ProgramRun RunBenchmark(const std::string& input)
{
    ProgramRun run = RunProgram(DCT_BENCHMARK_PATH, input);
#ifdef _WIN32
    run.output = NormaliseLineEnds(run.output);
#endif
    // Computing times differ from run to run, so they are masked to the fixed <t> that Phase
    // writes; the exit status passes through untouched.
    run.output = MaskTimes(run.output);
    return run;
}

// Splits at "\n" and keeps whatever follows the last one, so "a\nb\n" gives "a", "b" and "", and
// an empty text gives one empty line. Joining the pieces with "\n" restores the text exactly,
// which WithExpectedResidues needs.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    lines.push_back(text.substr(at));
    return lines;
}

// True when strtod uses up the whole line: "0.5" passes, "Start computing" does not. An empty line
// also leaves end at the terminator, hence the separate check. value is overwritten even on
// failure, so read it only after true.
bool ParseNumber(const std::string& line, double& value)
{
    char* end = nullptr;
    value = std::strtod(line.c_str(), &end);
    return !line.empty() && *end == '\0';
}

// The direct sum's exact zeros come out as rounding residues (-8.8817842e-16) whose digits
// depend on the maths library's cos, which differs by a few ulp between C libraries. So within
// the direct sum's phase a residue, a number below 1e-12 of that phase's largest, matches any
// other residue; every other line, and every line of the other phases, must match exactly.
std::string WithExpectedResidues(const std::string& actual, const std::string& expected)
{
    // Both are compared with whole lines, so they must stay equal to the first line Phase builds
    // for "Slow" and "Fast".
    const std::string slowStart = "Push Enter for make Slow DCT";
    const std::string slowEnd = "Push Enter for make Fast DCT";
    std::vector<std::string> have = Lines(actual);
    const std::vector<std::string> want = Lines(expected);
    double largest = 0;
    bool inSlow = false;
    // The scale comes from the expected text, not the actual one, so a wildly wrong value printed
    // by the program cannot widen its own tolerance. For N = 4 the largest is 3.154322, which puts
    // the limit near 3.15e-12.
    for (const std::string& line : want) {
        double value = 0;
        inSlow = line == slowStart || (inSlow && line != slowEnd);
        if (inSlow && ParseNumber(line, value))
            largest = std::max(largest, std::fabs(value));
    }
    // An exact 0 counts as a residue too. If the phase held nothing but zeros, largest would be 0
    // and only zeros would match.
    const auto residue = [&](const std::string& line) {
        double value = 0;
        return ParseNumber(line, value) && std::fabs(value) <= 1e-12 * largest;
    };
    inSlow = false;
    std::string text;
    for (std::size_t i = 0; i < have.size(); ++i) {
        // The phase is tracked afresh through the actual lines, since extra or missing lines could
        // shift its headings away from those in want.
        inSlow = have[i] == slowStart || (inSlow && have[i] != slowEnd);
        // Both sides must be residues: a real coefficient printed where a residue is expected, or
        // the reverse, stays as it is and fails the comparison. The index check covers output
        // longer than expected.
        if (inSlow && i < want.size() && residue(have[i]) && residue(want[i]))
            have[i] = want[i];
        // The separator goes before each line but the first, undoing Lines, so a missing or
        // additional final newline still shows as a difference.
        text += (i == 0 ? "" : "\n") + have[i];
    }
    return text;
}

void ExpectSameConsoleText(const std::string& actual, const std::string& expected)
{
    EXPECT_EQ(WithExpectedResidues(actual, expected), expected);
}

const std::string kLengthPrompt = "Length of Array:\n";
const std::string kRepeatPrompt = "Number of repeats (from 5000 to 500000):\n";

std::string Closing(const std::string& message)
{
    return "\n" + message + "\n\nPush Enter for Exit\n";
}

// Each value in lines must bring its own "\n"; the "\n" after them then makes the blank line
// before "Finish computing".
std::string Phase(const std::string& name, const std::string& lines)
{
    return "Push Enter for make " + name + " DCT\nStart computing\n" + lines +
           "\nFinish computing\n\nTime of computing: <t> s.\n\n";
}

const std::string kSymbols = Closing("Was input symbols");
const std::string kNotPower = Closing("Length of Array not power of 2");
const std::string kExit = "Push Enter for Exit\n";

// For the ramp 0, 1 the first value is the mean, (0 + 1) / 2 = 0.5, and the second is 0·cos(π/4) +
// 1·cos(3π/4) = -0.70710678. The strings joined here must be defined above, because globals in one
// source file are initialised in order of definition.
const std::string kRunOfTwo = kLengthPrompt + kRepeatPrompt + "Linear Array:\n0\n1\n\n" +
                              Phase("Slow", "0.5\n-0.70710678\n") +
                              Phase("Fast", "0.5\n-0.70710678\n") + kExit;

// One run of the program: what is typed, and all it must print (times masked) with status 0.
struct Transcript {
    const char* name;
    // A std::string rather than a pointer, so that an input can hold a NUL byte.
    std::string input;
    std::string output;
};

// Count is deduced from the array, so a case can be added without touching a number. The checks
// are EXPECTs, so one failing case does not hide those after it.
template <std::size_t Count>
void ExpectTranscripts(const Transcript (&cases)[Count])
{
    for (const Transcript& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunBenchmark(c.input);
        ExpectSameConsoleText(run.output, c.output);
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace

TEST(Transcript, RunsTheWholeDialogueForTwoAndFour)
{
    // A full input has five lines: the length, the repeat count, and one Enter each for the slow,
    // fast and exit waits. The first case spells out its text literally, which also checks what
    // the prompt constants and Phase build for the others.
    const Transcript cases[] = {
        {"N = 2", "2\n1\n\n\n\n",
         "Length of Array:\n"
         "Number of repeats (from 5000 to 500000):\n"
         "Linear Array:\n0\n1\n\n"
         "Push Enter for make Slow DCT\nStart computing\n0.5\n-0.70710678\n\n"
         "Finish computing\n\nTime of computing: <t> s.\n\n"
         "Push Enter for make Fast DCT\nStart computing\n0.5\n-0.70710678\n\n"
         "Finish computing\n\nTime of computing: <t> s.\n\n"
         "Push Enter for Exit\n"},
        {"N = 4", "4\n5000\n\n\n\n",
         kLengthPrompt + kRepeatPrompt + "Linear Array:\n0\n1\n2\n3\n\n" +
             Phase("Slow", "1.5\n-3.154322\n-8.8817842e-16\n-0.22417076\n") +
             Phase("Fast", "1.5\n-3.154322\n0\n-0.22417076\n") + kExit},
        {"a repeat count outside the prompt's range", "2\n7\n\n\n\n", kRunOfTwo},
        {"answers ending in CRLF", "2\r\n1\r\n\r\n\r\n\r\n", kRunOfTwo},
        {"leading zeros", "0002\n0001\n\n\n\n", kRunOfTwo},
        {"text typed before Enter is used up by the later waits", "2\n1\nabc", kRunOfTwo},
        {"input ends after the two answers", "2\n1\n", kRunOfTwo},
        {"input ends at the fast wait", "2\n1\n\n", kRunOfTwo},
        {"input ends at the exit wait", "2\n1\n\n\n", kRunOfTwo},
        {"an empty repeat count runs no transform", "4\n\n\n\n\n",
         kLengthPrompt + kRepeatPrompt + "Linear Array:\n0\n1\n2\n3\n\n" +
             Phase("Slow", "0\n1\n2\n3\n") + Phase("Fast", "0\n1\n2\n3\n") + kExit},
        {"input ends after the length", "4\n",
         kLengthPrompt + kRepeatPrompt + "Linear Array:\n0\n1\n2\n3\n\n" +
             Phase("Slow", "0\n1\n2\n3\n") + Phase("Fast", "0\n1\n2\n3\n") + kExit},
    };
    ExpectTranscripts(cases);
}

TEST(Transcript, AnswersBadInputWithItsFixedMessages)
{
    // Digits alone, so no stray character can be the reason for the rejection.
    const std::string longLine(300, '1');
    // Digits that fit but give no usable power of two, and an empty length, get kNotPower; length
    // 1 is refused although it is 2^0. Other characters and values past 2147483647 get kSymbols.
    // 4294967298 is 2^32 + 2, so a 32-bit wrap would turn it into the valid length 2. The NUL case
    // passes its size of 4, as the string would otherwise end at the NUL.
    const Transcript cases[] = {
        {"no input at all", "", kLengthPrompt + kNotPower},
        {"an empty length", "\n\n", kLengthPrompt + kNotPower},
        {"length 0", "0\n\n", kLengthPrompt + kNotPower},
        {"length 1", "1\n\n", kLengthPrompt + kNotPower},
        {"length 3", "3\n\n", kLengthPrompt + kNotPower},
        {"length 1000", "1000\n\n", kLengthPrompt + kNotPower},
        {"letters", "abc\n\n", kLengthPrompt + kSymbols},
        {"a leading space", " 8\n\n", kLengthPrompt + kSymbols},
        {"a trailing space", "8 \n\n", kLengthPrompt + kSymbols},
        {"a plus sign", "+8\n\n", kLengthPrompt + kSymbols},
        {"a minus sign", "-8\n\n", kLengthPrompt + kSymbols},
        {"an accented letter", "8\xc3\xa9\n\n", kLengthPrompt + kSymbols},
        {"a NUL byte", std::string("8\0\n\n", 4), kLengthPrompt + kSymbols},
        {"a lone carriage return", "8\r8\n\n", kLengthPrompt + kSymbols},
        {"a length past 2147483647", "2147483648\n\n", kLengthPrompt + kSymbols},
        {"a length that wraps to 2 in 32 bits", "4294967298\n\n", kLengthPrompt + kSymbols},
        {"an overlong line", longLine + "\n\n", kLengthPrompt + kSymbols},
        {"letters for the repeat count", "8\nmany\n\n", kLengthPrompt + kRepeatPrompt + kSymbols},
        {"a repeat count with a space", "8\n 5000\n\n", kLengthPrompt + kRepeatPrompt + kSymbols},
        {"a repeat count with a sign", "8\n+5000\n\n", kLengthPrompt + kRepeatPrompt + kSymbols},
        {"a repeat count past 2147483647", "8\n99999999999\n\n",
         kLengthPrompt + kRepeatPrompt + kSymbols},
        {"an overlong repeat count", "8\n" + longLine + "\n\n",
         kLengthPrompt + kRepeatPrompt + kSymbols},
        {"a rejected length, then input ends", "abc", kLengthPrompt + kSymbols},
    };
    ExpectTranscripts(cases);
}

// The ramp keeps five significant digits, so its values past 99999 lose their last digits.
TEST(Transcript, PrintsALargeRampWithFiveSignificantDigits)
{
    // The empty repeat count means no transform runs; a direct sum at this length would take
    // 131072², about 1.7e10, terms.
    const ProgramRun run = RunBenchmark("131072\n\n");
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.output);
    const auto heading = std::find(lines.begin(), lines.end(), "Linear Array:");
    // Fatal, because heading + 1 below is invalid when the heading is absent.
    ASSERT_NE(heading, lines.end());
    // The ramp runs from the heading to the blank line after it.
    const std::vector<std::string> ramp(heading + 1, std::find(heading, lines.end(), ""));
    // Also fatal: the indexes below reach 131071.
    ASSERT_EQ(ramp.size(), 131072u);
    EXPECT_EQ(ramp[99999], "99999");
    EXPECT_EQ(ramp[100000], "1e+05");
    // Each entry equals its index, so 123456, or 1.23456e+05, rounds up in its fifth digit to
    // 1.2346e+05.
    EXPECT_EQ(ramp[123456], "1.2346e+05");
    EXPECT_EQ(ramp[131071], "1.3107e+05");
}

// The comparison's leniency must stay confined to the direct sum's rounding residues.
TEST(WithExpectedResidues, AcceptsOtherResiduesOnlyInTheDirectSumsPhase)
{
    const std::string expected = kLengthPrompt + kRepeatPrompt + "Linear Array:\n0\n1\n2\n3\n\n" +
                                 Phase("Slow", "1.5\n-3.154322\n-8.8817842e-16\n-0.22417076\n") +
                                 Phase("Fast", "1.5\n-3.154322\n0\n-0.22417076\n") + kExit;
    // Changes the first occurrence of from, searching from the fast heading when inFast is set;
    // "-3.154322" stands in both phases, so the flag picks which one changes. A from that is not
    // found makes replace throw std::out_of_range, so a mistyped case cannot pass unnoticed.
    const auto replaced = [&](const std::string& from, const std::string& to, bool inFast) {
        std::string text = expected;
        const std::size_t fast = text.find("make Fast DCT");
        text.replace(text.find(from, inFast ? fast : 0), from.size(), to);
        return text;
    };
    // The limit here is 3.154322e-12: 4.4408921e-16 lies below it and is accepted, 1e-11 lies
    // above it and is not. The fast-phase residue is just as tiny but is refused for its place,
    // and the changed ramp value comes before the slow heading.
    const struct {
        const char* name;
        std::string actual;
        bool accepted;
    } cases[] = {
        {"the same text", expected, true},
        {"another residue in the direct sum", replaced("-8.8817842e-16", "4.4408921e-16", false),
         true},
        {"an exact zero in the direct sum", replaced("-8.8817842e-16", "0", false), true},
        {"a residue in the fast phase", replaced("\n0\n-0.22", "\n1.110223e-16\n-0.22", true),
         false},
        {"a coefficient's last digit", replaced("-3.154322", "-3.1543221", false), false},
        {"a residue grown past 1e-12 of the largest", replaced("-8.8817842e-16", "1e-11", false),
         false},
        {"a ramp value", replaced("\n3\n\n", "\n3.0000001\n\n", false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares by hand instead of through ExpectSameConsoleText, since the refused cases must
        // come out unequal without failing the test.
        EXPECT_EQ(WithExpectedResidues(c.actual, expected) == expected, c.accepted);
    }
}
