#include "journal/AccountName.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace journal {

std::string accountName(uid_t uid)
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    // An entry larger than the buffer asks for a larger one; no account's is near 1 MiB.
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (std::size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == 0 && found && found->pw_name && found->pw_name[0] != '\0')
            return found->pw_name;
        return std::to_string(uid);
    }
}

} // namespace journal
