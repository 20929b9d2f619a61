// EXPECT_INOUT_ERROR(statement, number): the statement throws EInOutError with that number.
#pragma once

#include "runtime/IoError.h"

#include <gtest/gtest.h>

// The loop that runs once makes the expansion a single statement, so it can stand after an
// unbraced if and take a closing semicolon. An exception of another type is not caught here and
// leaves the macro. A statement with a comma outside parentheses would be split into extra macro
// arguments.
#define EXPECT_INOUT_ERROR(statement, number)                                                                \
    do {                                                                                                     \
        try {                                                                                                \
            statement;                                                                                       \
            ADD_FAILURE() << #statement " did not throw EInOutError " << (number);                           \
        } catch (const runtime::EInOutError& error) {                                                        \
            EXPECT_EQ(error.errorCode(), (number)) << error.what();                                          \
        }                                                                                                    \
    } while (false)
