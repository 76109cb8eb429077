// The terminal model the end-to-end tests read screens with: the bytes a console that draws
// itself on a terminal (Wine's) writes there for the progress line, and the way a Windows
// console wraps, against the screen a terminal shows of them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "terminal_model.h"

namespace {

// What Wine's console writes around each change it draws: the cursor hidden, then shown again.
std::string Hidden(const std::string& bytes)
{
    return "\x1b[?25l" + bytes + "\x1b[?25h";
}

std::string Repeated(const std::string& bytes, int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += bytes;
    return all;
}

struct ModelCase {
    const char* name;
    int columns;
    bool wrapsAtOnce;
    std::vector<std::string> pieces;  // fed one after the other
    std::string screen;               // as Screen gives it
    int column;                       // the cursor's, after the last piece
    std::string unknown;
};

const std::string kStart = "Start computing\r\r\n";

const ModelCase kCases[] = {
    // A redraw drawn whole, then a shorter one, whose end Wine erases.
    {"WineRedrawsARowAndErasesItsEnd",
     40,
     false,
     {kStart, Hidden("Slow DCT 3/30, 1 s, about 10 s left"),
      Hidden("\rSlow DCT 4/30, 1 s, about 9 s left\x1b[K")},
     "Start computing\nSlow DCT 4/30, 1 s, about 9 s left\n",
     34,
     ""},
    // The end of a phase: the row erased from its start.
    {"WineErasesTheRowAtTheEndOfAPhase",
     40,
     false,
     {kStart, Hidden("Slow DCT 3/8, 1 s, about 2 s left"), Hidden("\r\x1b[K")},
     "Start computing\n",
     0,
     ""},
    // Ctrl-C: the terminal echoes "^C" past the text, which Wine's console does not know of;
    // the blanks written a byte at a time are drawn as blanks while text lies to their right,
    // then as an erase and a step right, which takes the echo too.
    {"WineBlanksARowByteByByteOverAnEchoedCtrlC",
     40,
     false,
     {kStart, Hidden("Slow DCT 6/30, 2 s, about 7 s left"), "^C",
      "\r" + Repeated(Hidden(" "), 33) + Repeated(Hidden("\x1b[K\x1b[1C"), 3) + "\r"},
     "Start computing\n",
     0,
     ""},
    // An escape sequence cut between two pieces of what was read.
    {"FinishesASequenceSplitBetweenPieces", 40, false, {"Slow DCT 5/8\r\x1b[", "K"}, "", 0, ""},
    // On a full row the cursor waits on the last column: an erase takes that column.
    {"ErasesTheLastColumnOfAFullRow", 5, false, {"abcde\x1b[K"}, "abcd\n", 4, ""},
    // Moves along the row stop at its ends and never wrap.
    {"MovesTheCursorAlongItsRowOnly",
     5,
     false,
     {"ab\x1b[10Cz", "\r\x1b[3C\x1b[2Dy", "\x1b[9D\x1b[Dq"},
     "qy  z\n",
     1,
     ""},
    // A console's own wrap: a full row, "\r\n", the rest.
    {"WineWrapsALineItselfAsATerminalWould",
     20,
     false,
     {"Push Enter for make \r\r\nSlow DCT\r\r\n"},
     "Push Enter for make\nSlow DCT\n",
     0,
     ""},
    {"WrapsOnlyAtTheNextByte",
     40,
     false,
     {"Number of repeats (from 5000 to 500000):\r\nLinear Array:"},
     "Number of repeats (from 5000 to 500000):\nLinear Array:\n",
     13,
     ""},
    // A Windows console has left the full row before the line break comes.
    {"WrapsAtOnceAsAWindowsConsole",
     40,
     true,
     {"Number of repeats (from 5000 to 500000):\r\nLinear Array:"},
     "Number of repeats (from 5000 to 500000):\n\nLinear Array:\n",
     13,
     ""},
    {"KeepsWhatItDoesNotKnowApart",
     10,
     false,
     {"\x1b[2J\x1b[5;1Hx\x1b"
      "c\x1b[?1049h"},
     "x\n",
     1,
     "\x1b[2J\x1b[5;1H\x1b"
     "c\x1b[?1049h"},
};

void PrintTo(const ModelCase& model, std::ostream* out)
{
    *out << model.name;
}

class TerminalModelFeed : public testing::TestWithParam<ModelCase> {};

TEST_P(TerminalModelFeed, ShowsWhatATerminalShows)
{
    const ModelCase& model = GetParam();
    TerminalModel terminal;
    terminal.columns = model.columns;
    terminal.wrapsAtOnce = model.wrapsAtOnce;
    for (const std::string& piece : model.pieces)
        Feed(terminal, piece);
    EXPECT_EQ(Screen(terminal), model.screen);
    EXPECT_EQ(terminal.column, model.column);
    EXPECT_EQ(terminal.unknown, model.unknown);
    EXPECT_EQ(terminal.sequence, "");
}

INSTANTIATE_TEST_SUITE_P(Bytes, TerminalModelFeed, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
