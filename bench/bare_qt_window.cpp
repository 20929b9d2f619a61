// The yardstick for start-up: a bare Qt 6 program that shows one window of the main window's
// size and, from a zero timer, asks for a line of text over it, as a program that asks for
// something at start does.
#include <QApplication>
#include <QInputDialog>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(702, 546);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        QInputDialog::getText(&window, QStringLiteral("Input box"), QStringLiteral("Введите название теста"),
                              QLineEdit::Normal, QStringLiteral("geografiya.txt"));
        QApplication::quit();
    });
    return QApplication::exec();
}
