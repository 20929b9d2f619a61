// The dialogs as real Qt dialogs, modal and centred on the screen.
#include "vcl/Dialogs.h"
#include "vcl/InputAfterDialogs.h"
#include "vcl/QtConvert.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace vcl {
namespace {

constexpr int kInputMaxLength = 255;
// Wide enough for the caption and a long name.
constexpr int kInputMinWidth = 280;
// Room in a title bar beside its text, in font heights: the icon, three buttons, margins.
constexpr int kTitleBarButtons = 8;

// Eats Esc, for a message box that has no Cancel button.
class IgnoreEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

struct ButtonSpec {
    TMsgDlgBtn flag;
    const char* text;
    QMessageBox::ButtonRole role;
    int result;
};

constexpr ButtonSpec kButtons[] = {
    {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo},
    {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
};

struct TypeLook {
    const char* caption;
    QMessageBox::Icon icon;
};

TypeLook typeLook(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return {"Warning", QMessageBox::Warning};
    case TMsgDlgType::mtError:
        return {"Error", QMessageBox::Critical};
    case TMsgDlgType::mtInformation:
        return {"Information", QMessageBox::Information};
    case TMsgDlgType::mtConfirmation:
        break;
    }
    return {"Confirm", QMessageBox::Question};
}

// A short message makes a narrow box, whose caption the window manager would cut to
// "zn… etr" beside its buttons: the box is kept wide enough for the whole caption in a bold
// title font, with room for the title bar's icon and buttons.
void keepCaptionWhole(QMessageBox& box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int width = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarButtons * metrics.height();
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class QtDialogDriver : public DialogDriver {
public:
    // A form of its own, not QInputDialog: QInputDialog's standard buttons
    // carry icons, and loading them costs a quarter of the program's memory at start.
    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override
    {
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setWindowTitle(toQString(caption));
        auto* label = new QLabel(toQString(prompt), &dialog);
        label->setTextFormat(Qt::PlainText);
        auto* edit = new QLineEdit(&dialog);
        edit->setMinimumWidth(kInputMinWidth);
        edit->setMaxLength(kInputMaxLength);
        edit->setText(toQString(defaultText));
        edit->selectAll();
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addLayout(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);

        // Cancel, Esc and the close box reject: the default text comes back.
        if (execHoldingLaterInput(dialog) != QDialog::Accepted)
            return defaultText;
        return fromQString(edit->text());
    }

    int messageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        const TypeLook look = typeLook(type);
        QMessageBox box(look.icon, QString::fromLatin1(look.caption), toQString(message));
        box.setWindowModality(Qt::ApplicationModal);
        std::vector<std::pair<QAbstractButton*, int>> results;
        for (const ButtonSpec& button : kButtons) {
            if ((buttons & button.flag) == 0)
                continue;
            QPushButton* added = box.addButton(QString::fromLatin1(button.text), button.role);
            if (results.empty())
                box.setDefaultButton(added);
            if (button.flag == mbCancel)
                box.setEscapeButton(added);
            results.emplace_back(added, button.result);
        }
        IgnoreEscape ignoreEscape;
        if ((buttons & mbCancel) == 0)
            box.installEventFilter(&ignoreEscape);
        execHoldingLaterInput(box);
        for (const auto& [button, result] : results) {
            if (box.clickedButton() == button)
                return result;
        }
        return mrCancel;
    }

    void errorBox(const std::string& caption, const std::string& message) override
    {
        QMessageBox box(QMessageBox::Critical, toQString(caption), toQString(message));
        box.setWindowModality(Qt::ApplicationModal);
        keepCaptionWhole(box);
        box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
        execHoldingLaterInput(box);
    }
};

} // namespace

DialogDriver& qtDialogs()
{
    static QtDialogDriver driver;
    return driver;
}

} // namespace vcl
