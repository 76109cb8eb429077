// A small model of a terminal, enough to see what a person sees of the program's bytes: rows
// of a fixed width; "\r" returns to the row's start, "\n" goes one row down, keeping the column
// as a terminal does (the pseudo-terminal's own "\r\n" brings it back), and any other byte is
// written at the cursor, wrapping to the next row's start once the row is full. A new width
// either cuts each row, as xterm does, or (reflows) rewraps each line as tmux, VTE, kitty and
// Windows Terminal do: a row longer than the new width goes on in the rows below, which every
// row after it moves down for, rows it had wrapped into join it again, and the cursor keeps its
// place in the line.
//
// Of the escape sequences it knows the program's erase of the screen below the cursor (ESC[J)
// and those a console that draws itself on a terminal writes (as Wine's does): the cursor
// hidden and shown again (ESC[?25l, ESC[?25h), the row erased from the cursor on (ESC[K) and
// the cursor moved right or left along its row (ESC[nC, ESC[nD). Any other is kept in unknown,
// for a test to see, and changes nothing shown.
#ifndef TESTS_SUPPORT_TERMINAL_MODEL_H
#define TESTS_SUPPORT_TERMINAL_MODEL_H

#include <string>
#include <vector>

struct TerminalModel {
    int columns = 80;
    std::vector<std::string> rows = std::vector<std::string>(1);
    // Whether each row goes on in the next, having wrapped there: one line for a reflow.
    std::vector<bool> wrapped = std::vector<bool>(1);
    bool reflows = false;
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
    if (sequence == "\x1b[J" || sequence == "\x1b[0J") {
        if (row.size() > static_cast<std::size_t>(at))
            row.resize(static_cast<std::size_t>(at));
        terminal.column = at;
        terminal.rows.resize(terminal.row + 1);
        terminal.wrapped.assign(terminal.row + 1, false);
        return;
    }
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

// Goes to the row below, a new one at the screen's end; wrapping marks the row it leaves.
inline void NextRow(TerminalModel& terminal, bool wrapping)
{
    terminal.wrapped.resize(terminal.rows.size());
    terminal.wrapped[terminal.row] = wrapping || terminal.wrapped[terminal.row];
    if (++terminal.row == terminal.rows.size()) {
        terminal.rows.emplace_back();
        terminal.wrapped.push_back(false);
    }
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
            NextRow(terminal, c != '\n');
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
            NextRow(terminal, true);
        }
    }
}

// The rows of a reflowing terminal rewrapped at a new width, the cursor kept at its place in
// its line (a cursor waiting to wrap stands after the line's last letter).
inline void Reflow(TerminalModel& terminal, int columns)
{
    terminal.wrapped.resize(terminal.rows.size());
    std::vector<std::string> rows;
    std::vector<bool> wrapped;
    std::size_t cursorRow = 0;
    int cursorColumn = 0;
    for (std::size_t first = 0; first < terminal.rows.size();) {
        std::string line;
        std::size_t offset = 0;
        bool cursorHere = false;
        std::size_t last = first;
        for (;; ++last) {
            std::string piece = terminal.rows[last];
            if (terminal.wrapped[last])
                piece.resize(static_cast<std::size_t>(terminal.columns), ' ');
            if (last == terminal.row) {
                cursorHere = true;
                offset = line.size() + static_cast<std::size_t>(terminal.column);
            }
            line += piece;
            if (!terminal.wrapped[last] || last + 1 == terminal.rows.size())
                break;
        }
        const std::size_t width = static_cast<std::size_t>(columns);
        const std::size_t start = rows.size();
        for (std::size_t at = 0; at == 0 || at < line.size(); at += width) {
            rows.push_back(line.substr(at, width));
            wrapped.push_back(at + width < line.size());
        }
        if (cursorHere) {
            cursorRow = start + offset / width;
            cursorColumn = static_cast<int>(offset % width);
            while (cursorRow >= rows.size()) {
                wrapped.back() = true;
                rows.emplace_back();
                wrapped.push_back(false);
            }
        }
        first = last + 1;
    }
    terminal.rows = rows;
    terminal.wrapped = wrapped;
    terminal.row = cursorRow;
    terminal.column = cursorColumn;
    terminal.columns = columns;
}

inline void Resize(TerminalModel& terminal, int columns)
{
    if (terminal.reflows) {
        Reflow(terminal, columns);
        return;
    }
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
