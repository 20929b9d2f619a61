// A library that, once loaded, creates the file named by ZNANIMETR_MARKER: preloaded into the
// helper, it shows whether the loader took LD_PRELOAD.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[gnu::constructor]] void markLoaded()
{
    if (const char* marker = std::getenv("ZNANIMETR_MARKER")) {
        const int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace
