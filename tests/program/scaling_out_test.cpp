// The real scaling report's --benchmark_out file, read back: in each --benchmark_out_format,
// JSON when none is given, holding the rows the console shows with their counters; over
// repetitions, each repetition's ratio to FFTW taken against FFTW's same repetition; and
// FFTW's plans recorded in a wisdom file once, then taken from it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/fftw_dct.h"
#include "run_program.h"

#if !defined(DCT_SCALING_PATH)

TEST(ScalingOut, NeedsTheScalingReport)
{
    GTEST_SKIP() << "dct_scaling is not built (Google Benchmark is not installed)";
}

#elif defined(_WIN32)

TEST(ScalingOut, NeedsPosixDirectories)
{
    GTEST_SKIP() << "the report's file is written in a directory made with mkdtemp";
}

#else

#include <unistd.h>

namespace {

// A few rows of each kind at N = 8: a run of a fraction of a second.
const char kRows[] = "--benchmark_filter=^(FFTW_REDFT10|FastDCT)/8/|^Accuracy/FastDCT/8/";
const char kShortTime[] = "--benchmark_min_time=0.001";

// A JSON value, as much of one as a report holds: Google Benchmark writes a NaN counter as NaN
// and an infinite one as Infinity, which this reader takes as numbers.
struct Json {
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json> > members;

    const Json* Member(const std::string& name) const
    {
        for (const auto& member : members) {
            if (member.first == name)
                return &member.second;
        }
        return nullptr;
    }
};

// Reads one JSON document; false at the first thing that is not JSON, or at anything after it.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text(text) {}

    bool Document(Json* value)
    {
        if (!Value(value))
            return false;
        Space();
        return at == text.size();
    }

private:
    void Space()
    {
        while (at < text.size() && std::strchr(" \t\r\n", text[at]) != nullptr)
            ++at;
    }

    bool Take(const char* word)
    {
        const std::size_t length = std::strlen(word);
        if (text.compare(at, length, word) != 0)
            return false;
        at += length;
        return true;
    }

    bool String(std::string* out)
    {
        if (!Take("\""))
            return false;
        while (at < text.size() && text[at] != '"') {
            if (text[at] == '\\') {
                if (++at == text.size())
                    return false;
                // Pairs: an escape's letter, then the character it stands for.
                const char* escapes = "\"\"\\\\//b\bf\fn\nr\rt\t";
                const char* found = std::strchr(escapes, text[at]);
                if (text[at] == '\0' || found == nullptr || (found - escapes) % 2 != 0)
                    return false;  // \u is not in a report's names
                out->push_back(found[1]);
            } else {
                out->push_back(text[at]);
            }
            ++at;
        }
        return Take("\"");
    }

    bool Number(double* out)
    {
        const bool negative = Take("-");
        if (Take("NaN") || Take("Infinity")) {
            const bool nan = text[at - 1] == 'N';
            *out = nan ? std::numeric_limits<double>::quiet_NaN()
                       : std::numeric_limits<double>::infinity();
            if (negative)
                *out = -*out;
            return true;
        }
        const char* start = text.c_str() + at;
        char* end = nullptr;
        if (at == text.size() || std::strchr("0123456789", text[at]) == nullptr)
            return false;
        *out = std::strtod(start, &end);
        at += static_cast<std::size_t>(end - start);
        if (negative)
            *out = -*out;
        return true;
    }

    // The items of an object or an array, from its opening bracket to close, each read by
    // item and separated by commas.
    template <typename Item>
    bool Items(const char* close, Item item)
    {
        ++at;
        Space();
        if (Take(close))
            return true;
        do {
            if (!item())
                return false;
            Space();
        } while (Take(","));
        return Take(close);
    }

    bool Value(Json* value)
    {
        Space();
        if (at == text.size())
            return false;
        const char next = text[at];
        if (next == '{') {
            value->kind = Json::kObject;
            return Items("}", [this, value] {
                std::pair<std::string, Json> member;
                Space();
                if (!String(&member.first))
                    return false;
                Space();
                if (!Take(":") || !Value(&member.second))
                    return false;
                value->members.push_back(member);
                return true;
            });
        }
        if (next == '[') {
            value->kind = Json::kArray;
            return Items("]", [this, value] {
                value->items.emplace_back();
                return Value(&value->items.back());
            });
        }
        if (next == '"') {
            value->kind = Json::kString;
            return String(&value->text);
        }
        if (Take("true") || Take("false")) {
            value->kind = Json::kBool;
            value->number = text[at - 2] == 'u' ? 1 : 0;
            return true;
        }
        if (Take("null"))
            return true;
        value->kind = Json::kNumber;
        return Number(&value->number);
    }

    const std::string& text;
    std::size_t at = 0;
};

// A directory of this test's own for the report's file, removed with what it holds.
class ScalingOut : public testing::Test {
protected:
    void SetUp() override
    {
        // TMPDIR, else the C library's temporary directory, else the working directory.
        const char* base = std::getenv("TMPDIR");
        if (base == nullptr || *base == '\0') {
#ifdef P_tmpdir
            base = P_tmpdir;
#else
            base = ".";
#endif
        }
        std::string pattern = std::string(base) + "/dct-scaling-out-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr) << std::strerror(errno);
        directory = pattern;
    }

    void TearDown() override
    {
        for (const std::string& file : files)
            std::remove(file.c_str());
        if (!directory.empty())
            rmdir(directory.c_str());
    }

    // Runs dct_scaling with these arguments and --benchmark_out naming a file here; the
    // file's contents, and in *run what the program printed.
    std::string RunWithOutFile(std::vector<std::string> arguments, ProgramRun* run)
    {
        const std::string path = directory + "/report" + std::to_string(files.size());
        files.push_back(path);
        arguments.push_back("--benchmark_out=" + path);
        ProgramOptions options;
        options.arguments = arguments;
        *run = RunProgram(DCT_SCALING_PATH, "", options);
        std::string contents;
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            char block[4096];
            std::size_t got;
            while ((got = std::fread(block, 1, sizeof block, file)) > 0)
                contents.append(block, got);
            std::fclose(file);
        }
        return contents;
    }

    std::string directory;
    std::vector<std::string> files;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The rows' names in a console table: the first word of each line below the dashed rule that
// follows the column titles.
std::vector<std::string> ConsoleRows(const std::string& text)
{
    std::vector<std::string> rows;
    int rules = 0;
    for (const std::string& line : Lines(text)) {
        if (line.compare(0, 10, "----------") == 0) {
            ++rules;
        } else if (rules >= 2 && !line.empty()) {
            rows.push_back(line.substr(0, line.find(' ')));
        }
    }
    return rows;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The counters every row carries: the ratio to FFTW only where FFTW is built in, its rows
// then coming first.
std::vector<std::string> Counters(const std::vector<std::string>& rows)
{
    std::vector<std::string> counters = {"ns_per_call", "rel_l2_error", "speed"};
    if (StartsWith(rows.front(), "FFTW_REDFT10/"))
        counters.push_back("per_fftw");
    return counters;
}

// The JSON report's rows, each with the counters every row carries.
void ExpectJsonRows(const std::string& contents, const std::vector<std::string>& rows)
{
    Json report;
    ASSERT_TRUE(JsonReader(contents).Document(&report)) << "not JSON:\n" << contents;
    ASSERT_EQ(report.kind, Json::kObject);
    const Json* context = report.Member("context");
    ASSERT_NE(context, nullptr);
    for (const char* name : {"processor", "fastdct_path", "fftw", "source_commit"}) {
        const Json* entry = context->Member(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->kind, Json::kString) << name;
    }
    const Json* benchmarks = report.Member("benchmarks");
    ASSERT_NE(benchmarks, nullptr);
    ASSERT_EQ(benchmarks->kind, Json::kArray);
    std::vector<std::string> names;
    for (const Json& row : benchmarks->items) {
        const Json* name = row.Member("name");
        ASSERT_NE(name, nullptr);
        names.push_back(name->text);
        SCOPED_TRACE(name->text);
        for (const std::string& counter : Counters(rows)) {
            const Json* value = row.Member(counter);
            ASSERT_NE(value, nullptr) << counter;
            EXPECT_EQ(value->kind, Json::kNumber) << counter;
        }
    }
    EXPECT_EQ(names, rows);
}

// The CSV report: its header with every counter, then one line per row, in the console's order.
void ExpectCsvRows(const std::string& contents, const std::vector<std::string>& rows)
{
    const std::vector<std::string> lines = Lines(contents);
    std::size_t header = 0;
    while (header < lines.size() && !StartsWith(lines[header], "name,iterations,"))
        ++header;
    ASSERT_LT(header, lines.size()) << "no CSV header in:\n" << contents;
    for (const std::string& counter : Counters(rows))
        EXPECT_NE(lines[header].find('"' + counter + '"'), std::string::npos) << counter;
    std::vector<std::string> names;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        ASSERT_TRUE(StartsWith(lines[i], "\"")) << lines[i];
        names.push_back(lines[i].substr(1, lines[i].find('"', 1) - 1));
    }
    EXPECT_EQ(names, rows);
}

void ExpectConsoleRows(const std::string& contents, const std::vector<std::string>& rows)
{
    EXPECT_EQ(ConsoleRows(contents), rows) << contents;
    for (const std::string& line : Lines(contents)) {
        if (!StartsWith(line, rows.front()))
            continue;
        for (const std::string& counter : Counters(rows))
            EXPECT_NE(line.find(" " + counter + "="), std::string::npos) << line;
    }
}

// A JSON report's context entry, and each row's label by the row's name ("" for none).
void ReadLabels(const std::string& contents, const char* entry, std::string* value,
                std::map<std::string, std::string>* labels)
{
    Json report;
    ASSERT_TRUE(JsonReader(contents).Document(&report)) << "not JSON:\n" << contents;
    const Json* context = report.Member("context");
    ASSERT_NE(context, nullptr);
    const Json* found = context->Member(entry);
    ASSERT_NE(found, nullptr) << entry;
    *value = found->text;
    const Json* benchmarks = report.Member("benchmarks");
    ASSERT_NE(benchmarks, nullptr);
    for (const Json& row : benchmarks->items) {
        const Json* name = row.Member("name");
        const Json* label = row.Member("label");
        ASSERT_NE(name, nullptr);
        (*labels)[name->text] = label != nullptr ? label->text : "";
    }
}

}  // namespace

// The fault this guards against: the file written in the console's format, or left without
// its end (JSON's closing brackets come when the report is finalised).
TEST_F(ScalingOut, WritesTheFileInTheFormatAskedForWithTheConsolesRows)
{
    const struct {
        const char* name;
        std::vector<std::string> formatArguments;
        void (*check)(const std::string&, const std::vector<std::string>&);
    } cases[] = {
        {"no format given: JSON", {}, ExpectJsonRows},
        {"json", {"--benchmark_out_format=json"}, ExpectJsonRows},
        {"csv", {"--benchmark_out_format=csv"}, ExpectCsvRows},
        {"console", {"--benchmark_out_format=console"}, ExpectConsoleRows},
        {"console beside a CSV display",
         {"--benchmark_out_format=console", "--benchmark_format=csv"},
         ExpectConsoleRows},
        {"csv beside a JSON display",
         {"--benchmark_out_format=csv", "--benchmark_format=json"},
         ExpectCsvRows},
    };
    std::vector<std::string> rows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {kRows, kShortTime};
        arguments.insert(arguments.end(), c.formatArguments.begin(), c.formatArguments.end());
        ProgramRun run;
        const std::string contents = RunWithOutFile(arguments, &run);
        ASSERT_EQ(run.status, 0) << run.errors;
        if (rows.empty()) {
            // The display, in the console's format, names the rows the file must hold.
            rows = ConsoleRows(run.output);
            ASSERT_GE(rows.size(), 2u) << run.output;
            EXPECT_EQ(rows.back(), "Accuracy/FastDCT/8/iterations:1");
        }
        c.check(contents, rows);
    }
}

// The fault this guards against: each repetition's ratio divided by one repetition of FFTW's
// (the first or the last), so that FFTW's other repetitions read other than 1 against
// themselves. Times differ from one repetition to the next, so the ratios tell them apart.
TEST_F(ScalingOut, DividesEachRepetitionByTheFftwRowsSameRepetition)
{
    ProgramRun run;
    const std::string contents =
        RunWithOutFile({"--benchmark_filter=^(FFTW_REDFT10|FastDCT)/8/", kShortTime,
                        "--benchmark_repetitions=3", "--benchmark_format=csv"},
                       &run);
    ASSERT_EQ(run.status, 0) << run.errors;
    Json report;
    ASSERT_TRUE(JsonReader(contents).Document(&report)) << "not JSON:\n" << contents;
    const Json* context = report.Member("context");
    ASSERT_NE(context, nullptr);
    const Json* fftwVersion = context->Member("fftw");
    ASSERT_NE(fftwVersion, nullptr);
    if (fftwVersion->text == "not built in")
        GTEST_SKIP() << "FFTW is not built in: there is no ratio to check";
    const Json* benchmarks = report.Member("benchmarks");
    ASSERT_NE(benchmarks, nullptr);
    // Each row's time and ratio by its method and repetition (or aggregate).
    std::map<std::pair<std::string, std::string>, std::pair<double, double> > rows;
    for (const Json& row : benchmarks->items) {
        const Json* name = row.Member("run_name");
        const Json* type = row.Member("run_type");
        const Json* time = row.Member("real_time");
        const Json* ratio = row.Member("per_fftw");
        ASSERT_TRUE(name != nullptr && type != nullptr && time != nullptr && ratio != nullptr);
        std::string which;
        if (type->text == "aggregate") {
            which = row.Member("aggregate_name")->text;
        } else {
            const Json* index = row.Member("repetition_index");
            ASSERT_NE(index, nullptr);
            which = std::to_string(static_cast<int>(index->number));
        }
        const std::string method = name->text.substr(0, name->text.find('/'));
        rows[{method, which}] = {time->number, ratio->number};
    }
    for (const char* which : {"0", "1", "2", "mean", "median"}) {
        SCOPED_TRACE(which);
        ASSERT_EQ(rows.count({"FFTW_REDFT10", which}), 1u);
        ASSERT_EQ(rows.count({"FastDCT", which}), 1u);
        const auto fftw = rows[{"FFTW_REDFT10", which}];
        const auto fast = rows[{"FastDCT", which}];
        EXPECT_EQ(fftw.second, 1.0);
        const double expected = fast.first / fftw.first;
        EXPECT_NEAR(fast.second, expected, 1e-9 * expected);
    }
    EXPECT_TRUE(std::isnan(rows[{"FastDCT", "stddev"}].second));
}

// The fault this guards against: FFTW's plans measured anew in a run that a wisdom file
// holds them for (FFTW_MEASURE may choose another plan in each process), a planning row
// leaving the wisdom forgotten for the rows after it, or a run's plans left unrecorded. The
// first run, with no file yet, labels its FFTW rows and records their plans; the runs after
// take them from the file and label none, a row after a planning row (which plans from no
// wisdom) included.
TEST_F(ScalingOut, RecordsFftwsPlansOnceAndTakesThemFromTheWisdomFileAfter)
{
    const std::string wisdom = directory + "/plans.wisdom";
    files.push_back(wisdom);
    const std::string wisdomFlag = "--fftw_wisdom=" + wisdom;
    const struct {
        const char* name;
        const char* filter;
        const char* plans;  // how the context's fftw_plans begins
        std::vector<std::string> rows;
        const char* label;  // of each of those rows
    } runs[] = {
        {"the first run, recording",
         "--benchmark_filter=^(Accuracy/)?FFTW_REDFT10/(8|16)/",
         "measured in this run, their wisdom written to ",
         {"FFTW_REDFT10/8/real_time", "FFTW_REDFT10/16/real_time",
          "Accuracy/FFTW_REDFT10/8/iterations:1", "Accuracy/FFTW_REDFT10/16/iterations:1"},
         kMeasuredPlanLabel},
        {"a plan of another length after a planning row",
         "--benchmark_filter=^(FFTW_Planning/8|Accuracy/FFTW_REDFT10/16)/",
         "from the wisdom in ",
         {"Accuracy/FFTW_REDFT10/16/iterations:1"},
         ""},
        {"the timing row",
         "--benchmark_filter=^FFTW_REDFT10/8/",
         "from the wisdom in ",
         {"FFTW_REDFT10/8/real_time"},
         ""},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        ProgramRun run;
        const std::string contents =
            RunWithOutFile({r.filter, kShortTime, wisdomFlag, "--benchmark_format=csv"}, &run);
        ASSERT_EQ(run.status, 0) << run.errors;
        std::string plans;
        std::map<std::string, std::string> labels;
        ReadLabels(contents, "fftw_plans", &plans, &labels);
        if (plans == "not built in")
            GTEST_SKIP() << "FFTW is not built in: it has no plans";
        EXPECT_EQ(plans, r.plans + wisdom);
        for (const std::string& row : r.rows) {
            ASSERT_EQ(labels.count(row), 1u) << row << " is not in:\n" << contents;
            EXPECT_EQ(labels[row], r.label) << row;
        }
        // A planning row's time is FFTW_MEASURE's own, whatever the wisdom: it says so.
        if (std::strstr(r.filter, "FFTW_Planning") != nullptr) {
            ASSERT_EQ(labels.count("FFTW_Planning/8/real_time"), 1u) << contents;
            EXPECT_EQ(labels["FFTW_Planning/8/real_time"], kPlanningLabel);
        }
        std::FILE* file = std::fopen(wisdom.c_str(), "r");
        ASSERT_NE(file, nullptr) << "no wisdom written to " << wisdom;
        char start[8] = {};
        EXPECT_EQ(std::fread(start, 1, 6, file), 6u);
        std::fclose(file);
        EXPECT_STREQ(start, "(fftw-");
    }
}

// The fault this guards against: a wisdom file FFTW cannot read taken as none, so a run meant
// to take the recorded plans measured its own and wrote over the file.
TEST_F(ScalingOut, RefusesAWisdomFileFftwCannotRead)
{
    const std::string wisdom = directory + "/not.wisdom";
    files.push_back(wisdom);
    std::FILE* file = std::fopen(wisdom.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("(not wisdom)\n", file);
    std::fclose(file);
    ProgramRun run;
    RunWithOutFile({"--benchmark_filter=^FFTW_REDFT10/8/", kShortTime, "--fftw_wisdom=" + wisdom},
                   &run);
    if (run.status == 0 && run.output.find("fftw: not built in") != std::string::npos)
        GTEST_SKIP() << "FFTW is not built in: there is no wisdom to read";
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.errors.find(wisdom), std::string::npos) << run.errors;
}

#endif
