// Makes chosen system calls of the text files fail, for the length of a scope.
#pragma once

#include "runtime/SystemCalls.h"

#include <cstddef>
#include <functional>

namespace testing_support {

// While it lives, each call of the kind given goes to the replacement; the replacement may
// call the real one through runtime::realSystemCalls(). Restores the real calls at the end.
class SystemCallFaults {
public:
    SystemCallFaults();
    SystemCallFaults(const SystemCallFaults&) = delete;
    SystemCallFaults& operator=(const SystemCallFaults&) = delete;
    ~SystemCallFaults();

    using OpenCall = std::function<int(const char*, int, mode_t)>;
    using WriteCall = std::function<ssize_t(int, const void*, size_t)>;
    using ReadCall = std::function<ssize_t(int, void*, size_t)>;
    using CloseCall = std::function<int(int)>;
    using LockCall = std::function<int(int, int, struct flock*)>;
    // renameNoReplace, link: from, to.
    using RenameCall = std::function<int(const char*, const char*)>;
    using UnlinkCall = std::function<int(const char*)>;
    using TruncateCall = std::function<int(int, off_t)>;
    using SyncCall = std::function<int(int)>;

    void onOpen(OpenCall call);
    void onWrite(WriteCall call);
    void onRead(ReadCall call);
    void onClose(CloseCall call);
    void onLock(LockCall call);
    void onRename(RenameCall call);
    void onLink(RenameCall call);
    void onUnlink(UnlinkCall call);
    void onTruncate(TruncateCall call);
    void onSync(SyncCall call);

    // A replacement that fails with `errnoValue`.
    static OpenCall failOpen(int errnoValue);
    static WriteCall failWrite(int errnoValue);
    static ReadCall failRead(int errnoValue);
    static CloseCall failClose(int errnoValue);
    // A replacement that reads for real and adds the bytes it read to `total`.
    static ReadCall countRead(std::size_t& total);
};

} // namespace testing_support
