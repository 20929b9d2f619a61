#include "runtime/NumberedBackup.h"

#include "runtime/SystemCalls.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <string_view>

namespace runtime {
namespace {

// How many taken numbers are stepped over before giving up: only other programs making
// backups of the same name at the same time take them.
constexpr int kMaxAttempts = 1000;

constexpr std::size_t kLongestFileName = 255;

// The digits N of `fileName` when it is base.~N~, N a backup number, else empty.
std::string_view backupNumberOf(std::string_view fileName, std::string_view base)
{
    if (!fileName.starts_with(base))
        return {};
    fileName.remove_prefix(base.size());
    if (fileName.size() < 4 || !fileName.starts_with(".~") || !fileName.ends_with('~'))
        return {};
    const std::string_view digits = fileName.substr(2, fileName.size() - 3);
    return backupNumber(digits) ? digits : std::string_view();
}

bool isGreater(std::string_view number, std::string_view than)
{
    return number.size() != than.size() ? number.size() > than.size() : number > than;
}

// The decimal text one above `digits`, however many digits it has.
std::string incremented(std::string digits)
{
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return digits;
        }
        *digit = '0';
    }
    return '1' + digits;
}

// Whether `number` may follow `base` as base.~number~: a backup number, in a file name.
bool fits(std::string_view base, const std::string& number)
{
    return number.size() <= kMostBackupDigits && base.size() + number.size() + 3 <= kLongestFileName;
}

// The number one above the highest backup of `base` in `folder`; "1" when there is none or
// the folder cannot be listed (a folder others may only write to).
std::string nextNumber(const std::string& folder, std::string_view base)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing)
        return "1";
    std::string next = "1";
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view number = backupNumberOf(entry->d_name, base);
        if (number.empty())
            continue;
        // A number planted so high that none could follow it is passed over.
        std::string following = incremented(std::string(number));
        if (fits(base, following) && isGreater(following, next))
            next = std::move(following);
    }
    return next;
}

// Gives the file at `from` the name `to`, which must be free: renamed where the file system
// can refuse to replace, else linked and unlinked. Returns 0 or the errno.
int moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (systemCalls().renameNoReplace(from.c_str(), to.c_str()) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (systemCalls().link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (systemCalls().unlink(from.c_str()) != 0) {
        const int error = errno;
        systemCalls().unlink(to.c_str()); // the file stays under its own name alone
        return error;
    }
    return 0;
}

} // namespace

std::optional<std::uint64_t> backupNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > kMostBackupDigits || digits[0] == '0')
        return std::nullopt;
    std::uint64_t number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    return number;
}

int moveToNumberedBackup(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string_view base = slash == std::string::npos ? std::string_view(path)
                                                             : std::string_view(path).substr(slash + 1);
    std::string number = nextNumber(folder, base);
    for (int attempt = 0; attempt < kMaxAttempts && number.size() <= kMostBackupDigits; ++attempt) {
        const int error = moveWithoutReplacing(path, path + ".~" + number + "~");
        if (error != EEXIST)
            return error;
        number = incremented(std::move(number));
    }
    return EEXIST;
}

} // namespace runtime
