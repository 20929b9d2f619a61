#include "tests/support/SystemCallFaults.h"

#include <cerrno>
#include <unistd.h>

namespace testing_support {
namespace {

SystemCallFaults::OpenCall g_open;
SystemCallFaults::WriteCall g_write;
SystemCallFaults::ReadCall g_read;
SystemCallFaults::CloseCall g_close;

int openHook(const char* path, int flags, mode_t mode)
{
    return g_open(path, flags, mode);
}
ssize_t writeHook(int fd, const void* buffer, size_t count)
{
    return g_write(fd, buffer, count);
}
ssize_t readHook(int fd, void* buffer, size_t count)
{
    return g_read(fd, buffer, count);
}
int closeHook(int fd)
{
    return g_close(fd);
}

} // namespace

SystemCallFaults::SystemCallFaults() = default;

SystemCallFaults::~SystemCallFaults()
{
    runtime::systemCalls() = runtime::realSystemCalls();
    g_open = nullptr;
    g_write = nullptr;
    g_read = nullptr;
    g_close = nullptr;
}

void SystemCallFaults::onOpen(OpenCall call)
{
    g_open = std::move(call);
    runtime::systemCalls().open = openHook;
}

void SystemCallFaults::onWrite(WriteCall call)
{
    g_write = std::move(call);
    runtime::systemCalls().write = writeHook;
}

void SystemCallFaults::onRead(ReadCall call)
{
    g_read = std::move(call);
    runtime::systemCalls().read = readHook;
}

void SystemCallFaults::onClose(CloseCall call)
{
    g_close = std::move(call);
    runtime::systemCalls().close = closeHook;
}

SystemCallFaults::OpenCall SystemCallFaults::failOpen(int errnoValue)
{
    return [errnoValue](const char*, int, mode_t) {
        errno = errnoValue;
        return -1;
    };
}

SystemCallFaults::WriteCall SystemCallFaults::failWrite(int errnoValue)
{
    return [errnoValue](int, const void*, size_t) -> ssize_t {
        errno = errnoValue;
        return -1;
    };
}

SystemCallFaults::ReadCall SystemCallFaults::failRead(int errnoValue)
{
    return [errnoValue](int, void*, size_t) -> ssize_t {
        errno = errnoValue;
        return -1;
    };
}

SystemCallFaults::CloseCall SystemCallFaults::failClose(int errnoValue)
{
    return [errnoValue](int fd) {
        ::close(fd);
        errno = errnoValue;
        return -1;
    };
}

} // namespace testing_support
