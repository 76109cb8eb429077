// How a child process ended, for the tests that fork one: their own code, or a program through
// the process runner. POSIX only.
#ifndef TESTS_SUPPORT_CHILD_END_H
#define TESTS_SUPPORT_CHILD_END_H

#include <cerrno>

#include <sys/types.h>
#include <sys/wait.h>

struct ChildEnd {
    int status = -1;  // its exit status; -1 when it did not exit, or could not be waited for
    int signal = 0;   // the signal that ended it, if one did
};

// The end a wait status tells; none for a status that tells a stop.
inline ChildEnd EndOf(int wstatus)
{
    ChildEnd end;
    if (WIFEXITED(wstatus))
        end.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus))
        end.signal = WTERMSIG(wstatus);
    return end;
}

// Waits for the end of the child pid, through any signal that interrupts the wait.
inline ChildEnd WaitForChild(pid_t pid)
{
    int wstatus = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
    }
    return waited == pid ? EndOf(wstatus) : ChildEnd();
}

#endif
