/*
 * Strips the process of what its caller left in it, chooses where random seeds come from, and
 * checks the effective group. hardenProcess() must run first: it closes descriptors, and its
 * result goes to seedDrawsFrom(). That installs one of two plain functions as the seed clock, and
 * g_testSeed carries the fixed seed to one of them.
 */
#include "exam/helper/Hardening.h"

#include "runtime/Random.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace exam {
namespace {

// Refuses signs, spaces and an eleventh character. Ten digits reach at most 9999999999, so the
// 64-bit sum cannot overflow before the range check: 4294967295 passes, 4294967296 gives nothing.
std::optional<std::uint32_t> parseSeed(const char* text)
{
    if (!text || *text == '\0')
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || c - text >= 10)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::uint32_t g_testSeed = 0;

std::uint32_t testSeed()
{
    return g_testSeed;
}

std::uint32_t randomSeed()
{
    std::uint32_t seed = 0;
    // Four bytes never come short from getrandom once it returns; it blocks only until the
    // kernel's pool is first ready.
    while (::getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
        // Any failure but an interrupting signal ends the process, so no draw goes on with the
        // zero seed.
        if (errno != EINTR)
            std::abort();
    }
    return seed;
}

} // namespace

std::optional<std::uint32_t> hardenProcess()
{
    std::optional<std::uint32_t> seed;
    // Must come before clearenv(), which removes the variable.
    if (::getauxval(AT_SECURE) == 0)
        seed = parseSeed(std::getenv("ZNANIMETR_EXAM_SEED"));
    ::clearenv();
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const struct rlimit noCore {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0 && null != 2)
        ::dup2(null, 2);
    // A descriptor of 0 or 1 is kept, since it fills a slot that was closed.
    if (null > 2)
        ::close(null);
    ::signal(SIGPIPE, SIG_IGN);
    ::umask(027);
    return seed;
}

void seedDrawsFrom(std::optional<std::uint32_t> seed)
{
    if (seed)
        g_testSeed = *seed;
    runtime::setSeedClock(seed ? testSeed : randomSeed);
}

std::optional<std::string> groupProblem(const ExamPaths& paths)
{
    if (!paths.requireSetgid && ::getauxval(AT_SECURE) == 0)
        return std::nullopt;
    const struct group* entry = ::getgrnam(paths.group.c_str());
    if (!entry)
        return "Группы " + paths.group
               + " нет: переустановите пакет znanimetr или создайте её: sudo addgroup --system "
               + paths.group;
    // Setgid changes the effective group, not the real one, so the effective one is compared.
    if (::getegid() != entry->gr_gid)
        return "Программа экзамена " + paths.helperPath + " запущена не от группы " + paths.group
               + ": она должна принадлежать root:" + paths.group
               + " с mode 2755 (sudo dpkg-statoverride --update --add root " + paths.group + " 2755 "
               + paths.helperPath + ")";
    return std::nullopt;
}

} // namespace exam
