// Prints where the design puts each control of Form1, one line each, "name left top width
// height" in the client area, so that the end-to-end tests click where the design says.
#include "window/Form1Design.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto form = window::createForm1();
    for (const QWidget* control : form->clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect place = control->geometry();
        std::printf("%s %d %d %d %d\n", qPrintable(control->objectName()), place.x(), place.y(),
                    place.width(), place.height());
    }
    return 0;
}
