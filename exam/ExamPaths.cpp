#include "exam/ExamPaths.h"

// The build defines these for the library that compiles this file.
#if !defined(ZNANIMETR_EXAM_CONFIG) || !defined(ZNANIMETR_EXAM_DEFAULT_STORE)                                \
    || !defined(ZNANIMETR_EXAM_HELPER) || !defined(ZNANIMETR_EXAM_GROUP)                                     \
    || !defined(ZNANIMETR_EXAM_REQUIRE_SETGID)
#error "the exam paths are defined by the build"
#endif

namespace exam {

const ExamPaths& compiledExamPaths()
{
    static const ExamPaths paths{ZNANIMETR_EXAM_CONFIG, ZNANIMETR_EXAM_DEFAULT_STORE, ZNANIMETR_EXAM_HELPER,
                                 ZNANIMETR_EXAM_GROUP, ZNANIMETR_EXAM_REQUIRE_SETGID != 0};
    return paths;
}

} // namespace exam
