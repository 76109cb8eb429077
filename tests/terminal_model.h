// A small model of a terminal, enough to see what a person sees of the program's bytes: rows
// of a fixed width; "\r" returns to the row's start, "\n" goes one row down, keeping the column
// as a terminal does (the pseudo-terminal's own "\r\n" brings it back), and any other byte is
// written at the cursor, wrapping to the next row's start once the row is full. A narrower
// width cuts each row, as a terminal that does not reflow them does.
#ifndef TESTS_TERMINAL_MODEL_H
#define TESTS_TERMINAL_MODEL_H

#include <string>
#include <vector>

struct TerminalModel {
    int columns = 80;
    std::vector<std::string> rows = std::vector<std::string>(1);
    std::size_t row = 0;
    int column = 0;  // equals columns once the row is full: the next byte wraps
    int wraps = 0;
};

inline void Feed(TerminalModel& terminal, const std::string& bytes)
{
    for (const char c : bytes) {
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
