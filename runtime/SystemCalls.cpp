#include "runtime/SystemCalls.h"

#include <fcntl.h>
#include <unistd.h>

namespace runtime {
namespace {

int openFile(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

} // namespace

const SystemCalls& realSystemCalls()
{
    static const SystemCalls calls{openFile, ::read, ::write, ::close, ::fstat};
    return calls;
}

SystemCalls& systemCalls()
{
    static SystemCalls calls = realSystemCalls();
    return calls;
}

} // namespace runtime
