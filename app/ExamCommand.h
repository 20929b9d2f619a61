// --exam TEST CLASS: the quiz's window, its steps carried out by the exam helper.
#pragma once

#include "app/Requests.h"

namespace app {

// Shows the quiz's window in exam mode until it closes; 1 when the helper cannot be reached or
// fails (said in an error box and on standard error), else 0.
int runExam(const ExamRequest& request, const char* programName);

} // namespace app
