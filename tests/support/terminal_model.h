// A small model of a terminal, enough to see what a person sees of the program's bytes: rows
// of a fixed width; "\r" returns to the row's start, "\n" goes one row down, keeping the column
// as a terminal does (the pseudo-terminal's own "\r\n" brings it back), and any other byte is
// written at the cursor, wrapping to the next row's start once the row is full. A narrower
// width cuts each row, as a terminal that does not reflow them does.
//
// Of the escape sequences it knows those a console that draws itself on a terminal writes (as
// Wine's does): the cursor hidden and shown again (ESC[?25l, ESC[?25h), the row erased from the
// cursor on (ESC[K) and the cursor moved right or left along its row (ESC[nC, ESC[nD). Any
// other is kept in unknown, for a test to see, and changes nothing shown.
#ifndef TESTS_SUPPORT_TERMINAL_MODEL_H
#define TESTS_SUPPORT_TERMINAL_MODEL_H

#include <string>
#include <vector>

struct TerminalModel {
    int columns = 80;
    std::vector<std::string> rows = std::vector<std::string>(1);
    std::size_t row = 0;
    int column = 0;  // equals columns once the row is full: the next byte wraps
    int wraps = 0;
    // A Windows console's cursor leaves a full row at once, so a line break right after it
    // leaves an empty row where a terminal, which wraps at the next byte, leaves none.
    bool wrapsAtOnce = false;
    std::string sequence;  // an escape sequence begun in one piece of bytes and not yet ended
    std::string unknown;   // the escape sequences met that the model does not know
};

// The count an escape sequence such as ESC[12C carries, 1 where it gives none or 0; -1 where
// it carries anything but digits.
inline int SequenceCount(const std::string& sequence)
{
    int count = 0;
    for (std::size_t i = 2; i + 1 < sequence.size(); ++i) {
        if (sequence[i] < '0' || sequence[i] > '9')
            return -1;
        count = count * 10 + (sequence[i] - '0');
    }
    return count == 0 ? 1 : count;
}

// Carries out a whole escape sequence, ESC [ and its parameters and final byte.
inline void Obey(TerminalModel& terminal, const std::string& sequence)
{
    // On a full row, waiting to wrap, the cursor stands on the last column, as a terminal's does.
    const int at = terminal.column < terminal.columns ? terminal.column : terminal.columns - 1;
    const char kind = sequence.back();
    std::string& row = terminal.rows[terminal.row];
    if (sequence == "\x1b[?25l" || sequence == "\x1b[?25h")
        return;  // the cursor hidden or shown: nothing on the row changes
    if (sequence == "\x1b[K" || sequence == "\x1b[0K") {
        if (row.size() > static_cast<std::size_t>(at))
            row.resize(static_cast<std::size_t>(at));
        terminal.column = at;
        return;
    }
    const int count = SequenceCount(sequence);
    if ((kind == 'C' || kind == 'D') && count > 0) {
        const int to = kind == 'C' ? at + count : at - count;
        terminal.column = to < 0 ? 0 : to > terminal.columns - 1 ? terminal.columns - 1 : to;
        return;
    }
    terminal.unknown += sequence;
}

// Takes one byte of an escape sequence; true while the sequence goes on.
inline bool InSequence(TerminalModel& terminal, char c)
{
    if (terminal.sequence.empty() && c != '\x1b')
        return false;
    terminal.sequence += c;
    const std::string& sequence = terminal.sequence;
    if (sequence.size() == 2 && c != '[') {
        terminal.unknown += sequence;  // ESC and one byte: none the model knows
        terminal.sequence.clear();
    } else if (sequence.size() > 2 && c >= '@' && c <= '~') {
        Obey(terminal, sequence);
        terminal.sequence.clear();
    }
    return true;
}

inline void Feed(TerminalModel& terminal, const std::string& bytes)
{
    for (const char c : bytes) {
        if (InSequence(terminal, c))
            continue;
        if (c == '\r') {
            terminal.column = 0;
            continue;
        }
        if (c == '\n' || terminal.column == terminal.columns) {
            terminal.wraps += c != '\n';
            if (c != '\n')
                terminal.column = 0;
            if (++terminal.row == terminal.rows.size())
                terminal.rows.emplace_back();
            if (c == '\n')
                continue;
        }
        std::string& row = terminal.rows[terminal.row];
        const std::size_t at = static_cast<std::size_t>(terminal.column);
        if (row.size() <= at)
            row.resize(at + 1, ' ');
        row[at] = c;
        ++terminal.column;
        if (terminal.wrapsAtOnce && terminal.column == terminal.columns) {
            terminal.column = 0;
            ++terminal.wraps;
            if (++terminal.row == terminal.rows.size())
                terminal.rows.emplace_back();
        }
    }
}

inline void Resize(TerminalModel& terminal, int columns)
{
    terminal.columns = columns;
    for (std::string& row : terminal.rows)
        if (row.size() > static_cast<std::size_t>(columns))
            row.resize(static_cast<std::size_t>(columns));
    if (terminal.column > columns)
        terminal.column = columns;
}

// A row as it looks: trailing blanks are not seen.
inline std::string Seen(std::string row)
{
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// What the cursor's row shows in the columns a line may write: all but the last, which a
// terminal that cuts its rows when narrowed may leave holding a letter of a line drawn when it
// was wider.
inline std::string WrittenRow(const TerminalModel& terminal)
{
    const std::string& row = terminal.rows[terminal.row];
    return Seen(row.substr(0, static_cast<std::size_t>(terminal.columns - 1)));
}

// The whole screen as it looks, each row ended by "\n", the empty rows at its end left out.
inline std::string Screen(const TerminalModel& terminal)
{
    std::vector<std::string> rows;
    for (const std::string& row : terminal.rows)
        rows.push_back(Seen(row));
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    std::string screen;
    for (const std::string& row : rows)
        screen += row + "\n";
    return screen;
}

// How many progress texts ("Slow DCT 3/10...", "Fast DCT ...") a row holds.
inline int ProgressTexts(const std::string& row)
{
    int count = 0;
    for (const char* name : {"Slow DCT ", "Fast DCT "})
        for (std::size_t at = row.find(name); at != std::string::npos; at = row.find(name, at + 1))
            count += at + 9 < row.size() && row[at + 9] >= '0' && row[at + 9] <= '9';
    return count;
}

#endif
