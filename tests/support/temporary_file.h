// Temporary files for the tests, each deleted when it is closed. Several test programs make
// them at the same time, so no two processes may ever be handed the same file.
#ifndef TESTS_SUPPORT_TEMPORARY_FILE_H
#define TESTS_SUPPORT_TEMPORARY_FILE_H

#include <cstdio>
#include <string>

// An empty temporary file open for reading and writing (binary); null, with errno set, when
// none can be made.
std::FILE* TemporaryStream();

// A temporary file holding text, open for reading from its start; null, with errno set, when
// none can be made or written.
std::FILE* StreamHolding(const std::string& text);

#if !defined(_WIN32)
// The same as a file descriptor of its own, open for reading from the start; -1, with errno
// set, when none can be made or written.
int DescriptorHolding(const std::string& text);
#else
// An empty temporary file as a Windows HANDLE (INVALID_HANDLE_VALUE when none can be made), not
// inheritable.
void* TemporaryFileHandle();
#endif

#endif
