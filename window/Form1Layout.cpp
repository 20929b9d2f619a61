/*
 * Holds the form's fonts and label places as constants, defined in initialization order: the fonts
 * come first because the labels copy them.
 */
#include "window/Form1Layout.h"

namespace window {

using namespace vcl;

const TFont kFormFont{"Times New Roman", -16, fsRegular, clWindowText};

namespace {

const TFont kHeadlineFont{"Times New Roman", -21, fsBold, clWindowText};
const TFont kAnswerFont{"Times New Roman", -19, fsRegular, clWindowText};

} // namespace

const LabelDesign kLabel1{"Label1", {8, 8, 689, 185}, kHeadlineFont};
// Each answer ends at 56 + 641 = 697, level with Label1's right edge at 8 + 689.
const LabelDesign kAnswerLabels[4] = {
    {"Label2", {56, 208, 641, 33}, kAnswerFont},
    {"Label3", {56, 264, 641, 41}, kAnswerFont},
    {"Label4", {56, 328, 641, 41}, kAnswerFont},
    {"Label5", {56, 392, 641, 41}, kAnswerFont},
};

} // namespace window
