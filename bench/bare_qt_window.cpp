// The yardstick for start-up: a bare Qt 6 program that shows one empty window, or with
// --label one line of text in a serif face, to tell the cost of text from the rest.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(702, 546);
    if (application.arguments().contains(QStringLiteral("--label"))) {
        auto* label = new QLabel(QStringLiteral("Вопрос № 1"), &window);
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPixelSize(21);
        label->setFont(font);
    }
    window.show();
    return QApplication::exec();
}
