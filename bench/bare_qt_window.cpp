// The yardstick for start-up: a bare Qt 6 program that shows one empty window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(702, 546);
    window.show();
    return QApplication::exec();
}
