/*
 * Builds a dialog on the stack and runs it modally; the view and buttons are its children and are
 * destroyed with it on return.
 */
#include "vcl/TextWindow.h"

#include "vcl/QtConvert.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vcl {

void showTextWindow(const std::string& caption, const std::string& text, const TFont& font)
{
    QDialog window;
    window.setObjectName(QStringLiteral("TextWindow"));
    // The caption is read as UTF-8, like the text, whereas form captions are Windows-1251.
    window.setWindowTitle(QString::fromStdString(caption));
    window.resize(900, 480);

    auto* view = new QPlainTextEdit(&window);
    view->setReadOnly(true);
    view->setFont(toQFont(font));
    view->setPlainText(QString::fromStdString(text));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("Закрыть"));
    close->setIcon({}); // as the program's other dialogs: no button icons
    // Qt gives the standard Close button the reject role, so clicking it emits rejected, which
    // ends exec().
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);

    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addWidget(buttons);
    window.exec();
}

} // namespace vcl
