// openpty, for the tests that run on a pseudo-terminal: in <pty.h> on Linux, <util.h> on macOS.
#ifndef TESTS_SUPPORT_OPENPTY_H
#define TESTS_SUPPORT_OPENPTY_H

#if defined(__linux__)
#include <pty.h>
#elif __has_include(<util.h>)
#include <util.h>
#else
// The macOS headers bundled with zig's clang lack util.h; the system library has openpty.
struct termios;
struct winsize;
extern "C" int openpty(int*, int*, char*, struct termios*, struct winsize*);
#endif

#endif
