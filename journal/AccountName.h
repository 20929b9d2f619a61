// Whose account a file belongs to, as the teacher knows accounts: by their login names.
#pragma once

#include <string>
#include <sys/types.h>

namespace journal {

// The login name of `uid`, its bytes as the system keeps them; the uid in decimal where the
// system knows no such account.
std::string accountName(uid_t uid);

} // namespace journal
