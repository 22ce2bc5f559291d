// A test's helper thread: runs a function on a thread of its own; Join (or the destructor) waits for it.
#pragma once
#include <windows.h>

#include <functional>

namespace testkit {

class Thread {
public:
    Thread() = default;
    explicit Thread(std::function<void()> body);
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    ~Thread() { Join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Join();

private:
    static DWORD WINAPI Main(void* body);
    HANDLE handle_ = nullptr;
};

}  // namespace testkit
