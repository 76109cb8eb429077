// The second thread on POSIX systems (Linux, macOS), a pthread.
#include "driver/platform/thread.h"

#include <cstring>

#include <pthread.h>

// The caller's handle carries the call to the new thread through RunBody, then the pthread id,
// copied as bytes, to JoinThread.
static_assert(sizeof(pthread_t) <= sizeof(ThreadHandle::system), "pthread_t fits the handle");

namespace {

void* RunBody(void* handle)
{
    ThreadHandle& thread = *static_cast<ThreadHandle*>(handle);
    thread.body(thread.argument);
    return nullptr;
}

}  // namespace

bool StartThread(ThreadHandle& thread, void (*body)(void* argument), void* argument)
{
    // Both are set before pthread_create, since RunBody may read them at once.
    thread.body = body;
    thread.argument = argument;
    pthread_t id;
    if (pthread_create(&id, nullptr, RunBody, &thread) != 0)
        return false;
    // The body may already be running here, but RunBody never reads system.
    std::memcpy(thread.system, &id, sizeof id);
    return true;
}

void JoinThread(ThreadHandle& thread)
{
    pthread_t id;
    std::memcpy(&id, thread.system, sizeof id);
    pthread_join(id, nullptr);
}
