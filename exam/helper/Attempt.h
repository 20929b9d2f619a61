// One pupil's attempt as the helper carries it out: the protocol's requests, in their order,
// over a quiz core that reads the stored test and writes the class's results file.
#pragma once

#include "exam/ExamStore.h"

#include <string>
#include <variant>

namespace exam {

// The helper's exit statuses.
inline constexpr int kAttemptDone = 0;    // closed, or the window went away
inline constexpr int kAttemptRefused = 1; // the store, the class or the lock refused it
inline constexpr int kProtocolError = 3;  // a malformed line or one out of order

// Reads requests from `in` and answers on `out` until the attempt ends; returns the exit
// status. `store` is the checked store, or why there is none (told to the window on its
// first request). The results file is left as it stands at any end; on a protocol error the
// helper answers `fail` and stops.
int serveAttempt(int in, int out, const std::variant<Store, std::string>& store);

} // namespace exam
