// What the exam store holds, as a teacher asks for it: the stored tests and the classes.
#pragma once

#include "exam/ExamPaths.h"

#include <iosfwd>

namespace launcher {

// Writes on `out`, one a line, the store's place, each stored test («NAME»), then each class
// («NAME»: its number of results files); names in «» with their control characters written
// out, in byte order. A store refused (exam::findStore), a non-member of its group or a
// folder that cannot be read is one Russian line on `err`: exit status 1.
int listExamStore(const exam::ExamPaths& paths, std::ostream& out, std::ostream& err);

} // namespace launcher
