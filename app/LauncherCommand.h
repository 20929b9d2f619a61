// The launcher's commands: a desktop launcher written, the exam store listed.
#pragma once

#include "launcher/LauncherRequest.h"

namespace app {

// znanimetr --launcher TEST FOLDER [--title TITLE] [--accessible] [--exam]: the launcher of
// this running program. Returns launcher::run's or launcher::runExam's exit status.
int runLauncher(const launcher::LauncherRequest& request);

// znanimetr --exam-list: the exam store's tests and classes on standard output.
int runExamList();

} // namespace app
