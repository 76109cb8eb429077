// A second thread, started without exceptions (std::thread would end the process when the
// system has none to give): thread_posix.cpp and thread_windows.cpp each system's calls.
#ifndef DRIVER_PLATFORM_THREAD_H
#define DRIVER_PLATFORM_THREAD_H

// The handle must stay in place until JoinThread returns.
struct ThreadHandle {
    void (*body)(void* argument) = nullptr;
    void* argument = nullptr;
    alignas(8) unsigned char system[16] = {};  // the system's own handle of the thread
};

// Runs body(argument) on a thread of its own; false, with nothing started, when the system
// cannot start one.
bool StartThread(ThreadHandle& thread, void (*body)(void* argument), void* argument);

// Waits for a thread that StartThread started to end.
void JoinThread(ThreadHandle& thread);

#endif
