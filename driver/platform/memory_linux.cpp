// Memory on Linux. The kernel overcommits, so an allocation succeeding says nothing about
// whether its pages can be had: what counts is the memory the machine has available now, and
// the limit of the memory cgroup the process runs in, whose excess the kernel answers by
// killing the process. Both are read from the files the kernel shows.
#include "driver/platform/memory_internals.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kTextSize = 4096;

// v1 writes "no limit" as the largest page count it keeps, just under 2^63.
constexpr std::uint64_t kNoLimit = 1ull << 62;

// root followed by path, in text (kTextSize bytes); false when it does not fit.
bool Join(const char* root, const char* path, char* text)
{
    const int length = std::snprintf(text, kTextSize, "%s%s", root, path);
    return length >= 0 && length < kTextSize;
}

// The file at root followed by path, opened for reading; null when it cannot be.
std::FILE* OpenUnder(const char* root, const char* path)
{
    char text[kTextSize];
    return Join(root, path, text) ? std::fopen(text, "r") : nullptr;
}

// A decimal count, the whole text but for one line end; false for anything else or too big.
bool ParseCount(const char* text, std::uint64_t& value)
{
    std::uint64_t count = 0;
    const char* c = text;
    for (; *c >= '0' && *c <= '9'; ++c) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*c - '0');
        if (count > (UINT64_MAX - digit) / 10)
            return false;
        count = count * 10 + digit;
    }
    if (c == text || !(*c == '\0' || (c[0] == '\n' && c[1] == '\0')))
        return false;
    value = count;
    return true;
}

// The count a cgroup file holds; false when it is missing, says "max" or holds anything else.
bool ReadCount(const char* path, std::uint64_t& value)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    char line[64];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read && ParseCount(line, value);
}

// Available memory and free swap from meminfo, whose lines read "MemAvailable:  123 kB".
bool MachineRoom(const char* root, std::uint64_t& bytes)
{
    std::FILE* file = OpenUnder(root, "/proc/meminfo");
    if (file == nullptr)
        return false;
    std::uint64_t available = 0, swapFree = 0;
    bool haveAvailable = false, haveSwapFree = false;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kB = 0;
        char unit[8] = "";
        if (std::sscanf(line, "MemAvailable: %llu %7s", &kB, unit) == 2 &&
            std::strcmp(unit, "kB") == 0) {
            available = kB;
            haveAvailable = true;
        }
        if (std::sscanf(line, "SwapFree: %llu %7s", &kB, unit) == 2 &&
            std::strcmp(unit, "kB") == 0) {
            swapFree = kB;
            haveSwapFree = true;
        }
    }
    std::fclose(file);
    if (!haveAvailable || !haveSwapFree || available + swapFree > UINT64_MAX / 1024)
        return false;
    bytes = (available + swapFree) * 1024;
    return true;
}

// Whether the comma-separated list holds word.
bool ListHolds(const char* list, const char* word)
{
    const std::size_t length = std::strlen(word);
    for (const char* at = list; *at != '\0';) {
        const char* end = std::strchr(at, ',');
        const std::size_t size =
            end == nullptr ? std::strlen(at) : static_cast<std::size_t>(end - at);
        if (size == length && std::strncmp(at, word, length) == 0)
            return true;
        if (end == nullptr)
            break;
        at = end + 1;
    }
    return false;
}

// Drops a trailing line end.
void Chop(char* line)
{
    line[std::strcspn(line, "\n")] = '\0';
}

// Reads the file under root line by line, each line's end cut, until take says the line is
// the one it looks for: whether one was.
template <typename Take>
bool FindLine(const char* root, const char* path, Take take)
{
    std::FILE* file = OpenUnder(root, path);
    if (file == nullptr)
        return false;
    bool found = false;
    char line[kTextSize];
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
        Chop(line);
        found = take(line);
    }
    std::fclose(file);
    return found;
}

// The process's cgroup path from its line in proc/self/cgroup, "4:memory:/a/b" for the v1
// memory hierarchy, "0::/a/b" for v2.
bool CgroupPath(const char* root, bool v2, char* cgroup)
{
    return FindLine(root, "/proc/self/cgroup", [v2, cgroup](char* line) {
        char* controllers = std::strchr(line, ':');
        char* at = controllers == nullptr ? nullptr : std::strchr(controllers + 1, ':');
        if (at == nullptr || at[1] != '/')
            return false;
        *at = '\0';
        *controllers++ = '\0';
        const bool found = v2 ? std::strcmp(line, "0") == 0 && controllers[0] == '\0'
                              : ListHolds(controllers, "memory");
        if (found)
            std::strcpy(cgroup, at + 1);
        return found;
    });
}

// Undoes mountinfo's octal escapes ("\040" for a space) in place.
void Unescape(char* text)
{
    char* to = text;
    for (const char* from = text; *from != '\0'; ++to) {
        if (from[0] == '\\' && from[1] >= '0' && from[1] <= '3' && from[2] >= '0' &&
            from[2] <= '7' && from[3] >= '0' && from[3] <= '7') {
            *to = static_cast<char>((from[1] - '0') * 64 + (from[2] - '0') * 8 + (from[3] - '0'));
            from += 4;
        } else {
            *to = *from++;
        }
    }
    *to = '\0';
}

constexpr int kFields = 32;

// Cuts line at its spaces into at most kFields words; gives their count.
int SplitWords(char* line, char** fields)
{
    int count = 0;
    for (char* at = line; *at != '\0' && count < kFields;) {
        while (*at == ' ')
            *at++ = '\0';
        if (*at == '\0')
            break;
        fields[count++] = at;
        at += std::strcspn(at, " ");
    }
    return count;
}

// The hierarchy's mount from proc/self/mountinfo, whose lines read
// "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory": the directory of
// the hierarchy it shows (mountRoot) and where (mountPoint).
bool CgroupMount(const char* root, bool v2, char* mountRoot, char* mountPoint)
{
    return FindLine(root, "/proc/self/mountinfo", [v2, mountRoot, mountPoint](char* line) {
        char* fields[kFields] = {};
        const int count = SplitWords(line, fields);
        int dash = 6;  // past the optional fields, which end at "-"
        while (dash < count && std::strcmp(fields[dash], "-") != 0)
            ++dash;
        if (dash + 3 >= count)
            return false;
        const char* type = fields[dash + 1];
        const char* options = fields[dash + 3];
        const bool found = v2 ? std::strcmp(type, "cgroup2") == 0
                              : std::strcmp(type, "cgroup") == 0 && ListHolds(options, "memory");
        if (found) {
            std::strcpy(mountRoot, fields[3]);
            std::strcpy(mountPoint, fields[4]);
            Unescape(mountRoot);
            Unescape(mountPoint);
        }
        return found;
    });
}

// What the cgroup in directory dir still allows: its limit less its usage.
bool LevelRoom(const char* dir, bool v2, std::uint64_t& bytes)
{
    char limitPath[kTextSize], usagePath[kTextSize];
    if (!Join(dir, v2 ? "/memory.max" : "/memory.limit_in_bytes", limitPath) ||
        !Join(dir, v2 ? "/memory.current" : "/memory.usage_in_bytes", usagePath))
        return false;
    std::uint64_t limit = 0, usage = 0;
    if (!ReadCount(limitPath, limit) || limit >= kNoLimit)
        return false;
    if (!ReadCount(usagePath, usage))
        usage = 0;
    bytes = usage < limit ? limit - usage : 0;
    return true;
}

// The least room of the process's cgroup and each of its ancestors in one hierarchy: a
// parent's limit holds its children's usage too.
bool CgroupRoom(const char* root, bool v2, std::uint64_t& bytes)
{
    char cgroup[kTextSize], mountRoot[kTextSize], mountPoint[kTextSize];
    if (!CgroupPath(root, v2, cgroup) || !CgroupMount(root, v2, mountRoot, mountPoint))
        return false;
    // The mount shows the hierarchy from mountRoot down, so the cgroup must lie below it.
    const char* below = cgroup;
    if (std::strcmp(mountRoot, "/") != 0) {
        const std::size_t length = std::strlen(mountRoot);
        if (std::strncmp(cgroup, mountRoot, length) != 0 ||
            (cgroup[length] != '/' && cgroup[length] != '\0'))
            return false;
        below = cgroup + length;
    }
    char top[kTextSize], dir[kTextSize];
    if (!Join(root, mountPoint, top))
        return false;
    const std::size_t topLength = std::strlen(top);
    if (std::strcmp(below, "/") == 0)
        below = "";
    if (!Join(top, below, dir))
        return false;
    bool limited = false;
    for (;;) {
        std::uint64_t level = 0;
        if (LevelRoom(dir, v2, level) && (!limited || level < bytes)) {
            bytes = level;
            limited = true;
        }
        if (std::strlen(dir) <= topLength)
            break;
        *std::strrchr(dir, '/') = '\0';  // below starts with '/', so one lies past top
    }
    return limited;
}

}  // namespace

bool MemoryRoom(const char* root, std::uint64_t& bytes)
{
    bool limited = false;
    std::uint64_t room = 0;
    for (int source = 0; source < 3; ++source) {
        std::uint64_t part = 0;
        const bool known =
            source == 0 ? MachineRoom(root, part) : CgroupRoom(root, source == 2, part);
        if (known && (!limited || part < room)) {
            room = part;
            limited = true;
        }
    }
    if (limited)
        bytes = room;
    return limited;
}

namespace {

// The lowest address a mapping may take, the kernel's usual mmap_min_addr.
constexpr std::uint64_t kLowestMapping = 64 * 1024;
// The gap the kernel keeps free of other mappings below a stack that grows down.
constexpr std::uint64_t kStackGuardGap = 1 << 20;

}  // namespace

bool FreeAddressRanges(const char* root, std::uint64_t top, std::uint64_t* ranges, int& count)
{
    std::FILE* file = OpenUnder(root, "/proc/self/maps");
    if (file == nullptr)
        return false;
    int kept = 0;
    std::uint64_t end = kLowestMapping;  // the highest end of the mappings so far
    bool known = true;
    bool lineStart = true;
    char line[kTextSize];
    while (known && std::fgets(line, sizeof line, file) != nullptr) {
        // A path too long for the buffer goes on in the next read, which starts no line.
        const bool atStart = lineStart;
        lineStart = std::strchr(line, '\n') != nullptr;
        if (!atStart)
            continue;
        unsigned long long from = 0, to = 0;
        known = std::sscanf(line, "%llx-%llx", &from, &to) == 2 && from <= to;
        if (std::strstr(line, "[stack]") != nullptr)
            from = from > kStackGuardGap ? from - kStackGuardGap : 0;
        if (from > top)
            from = top;  // a page above the range (ARM's vectors) bounds nothing below it
        if (known && from > end)
            KeepFreeRange(from - end, ranges, kept);
        if (to > end)
            end = to;
    }
    std::fclose(file);
    if (!known)
        return false;
    if (top > end)
        KeepFreeRange(top - end, ranges, kept);
    count = kept;
    return true;
}

// The kernel maps a page at the address asked for only when that address is free and within
// the process's range; one page asked for a little below each candidate end, from the highest
// down, finds the range. Each end is tried at three depths, in case one is in use.
bool AddressSpaceTop(std::uint64_t& top)
{
    constexpr std::uint64_t kMiB = 1ull << 20;
    constexpr std::uint64_t kGiB = 1ull << 30;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (const std::uint64_t end : {4 * kGiB, 3 * kGiB, 2 * kGiB, 1 * kGiB}) {
        for (const std::uint64_t below : {32 * kMiB, 160 * kMiB, 288 * kMiB}) {
            void* want = reinterpret_cast<void*>(static_cast<std::uintptr_t>(end - below));
            void* got = mmap(want, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (got == MAP_FAILED)
                return false;  // not one page to spare: the allocations will answer
            munmap(got, page);
            if (got == want) {
                top = end;
                return true;
            }
        }
    }
    return false;
}

// The address-space limit (RLIMIT_AS) is left to the allocations themselves: past it the
// kernel refuses the mapping at once, so an allocation fails and is answered then. The
// address space itself is not: a 32-bit process has at most 4 GiB of addresses, in pieces
// between its program, libraries and stack, and a block that no piece holds can fail long
// after the run has started. A 64-bit process has terabytes, more than any run asks for.
void ReadMemoryFactsUnder(const char* root, MemoryFacts& facts)
{
    facts.roomKnown = MemoryRoom(root, facts.room);
    std::uint64_t top = 0;
    if (sizeof(void*) > 4 || !AddressSpaceTop(top))
        return;
    facts.rangesKnown = FreeAddressRanges(root, top, facts.ranges, facts.rangeCount);
    // glibc gives each large block a mapping of its own, its header taking one more page.
    facts.overhead = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

void ReadMemoryFacts(MemoryFacts& facts)
{
    ReadMemoryFactsUnder("", facts);
}
