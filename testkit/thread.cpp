/*
 * Runs a std::function on a Win32 thread: the constructor moves it to the heap, and Main, the
 * thread's entry, calls it and then deletes it. Join waits for the thread and closes the handle;
 * move assignment joins its own thread before taking the other's.
 */
#include "thread.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace testkit {

Thread::Thread(std::function<void()> body)
{
    auto* owned = new std::function<void()>(std::move(body));
    handle_ = ::CreateThread(nullptr, 0, Main, owned, 0, nullptr);
    if (!handle_) {
        delete owned;
        std::fprintf(stderr, "CreateThread failed: %lu\n", ::GetLastError());
        std::abort();
    }
}

// Leaves the source empty, so its Join returns at once.
Thread::Thread(Thread&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        Join();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void Thread::Join()
{
    if (!handle_)
        return;
    ::WaitForSingleObject(handle_, INFINITE);
    ::CloseHandle(handle_);
    handle_ = nullptr;
}

DWORD WINAPI Thread::Main(void* body)
{
    auto* owned = static_cast<std::function<void()>*>(body);
    (*owned)();
    delete owned;
    return 0;
}

}  // namespace testkit
