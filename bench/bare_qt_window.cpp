// The yardsticks for start-up: a bare Qt 6 program that shows one empty window; with --label
// one line of text in a serif face on it; with --input-box the window and, over it, an input
// box with a line of text, as a program that asks for something at start does.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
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

    QDialog inputBox(&window);
    if (application.arguments().contains(QStringLiteral("--input-box"))) {
        inputBox.setWindowTitle(QStringLiteral("Input box"));
        auto* layout = new QVBoxLayout(&inputBox);
        layout->addWidget(new QLabel(QStringLiteral("Введите название теста"), &inputBox));
        layout->addWidget(new QLineEdit(QStringLiteral("geografiya.txt"), &inputBox));
        inputBox.show();
    }
    return QApplication::exec();
}
