#include "vcl/TButton.h"

#include "vcl/InputLog.h"
#include "vcl/QtConvert.h"
#include "vcl/TForm.h"

#include <QKeyEvent>
#include <QPushButton>

#include <optional>

namespace vcl {
namespace {

class ButtonWidget : public QPushButton {
public:
    ButtonWidget(QWidget* parent, const TButton& button)
        : QPushButton(parent)
        , m_button(button)
    {
    }

    // Qt tells a screen reader of every new text, and asking the first time whether one
    // listens connects to the session bus: a caption given before the button is first shown
    // is set at that show, after the window is mapped.
    void setCaption(const QString& caption)
    {
        if (isVisible())
            setText(caption);
        else
            m_pendingCaption = caption;
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        if (m_pendingCaption) {
            setText(*m_pendingCaption);
            m_pendingCaption.reset();
        }
        QPushButton::showEvent(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        m_button.paintFocusFrame();
    }

    bool event(QEvent* event) override
    {
        // A disabled QPushButton swallows clicks; pass them on to the form.
        if (!isEnabled() && isMouseButtonEvent(event->type())) {
            event->ignore();
            return false;
        }
        return QPushButton::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Outside a dialog Qt clicks only on Space.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

private:
    const TButton& m_button;
    std::optional<QString> m_pendingCaption;

    static bool isMouseButtonEvent(QEvent::Type type)
    {
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
               || type == QEvent::MouseButtonDblClick;
    }
};

} // namespace

TButton::TButton(TForm& owner)
    : TControl(owner, new ButtonWidget(owner.clientArea(), *this))
{
    auto* button = static_cast<QPushButton*>(widget());
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this, button] {
        logHandler(button, "OnClick");
        raiseEvent(OnClick, this);
    });
}

void TButton::click()
{
    static_cast<QPushButton*>(widget())->click();
}

void TButton::setDefault(bool isDefault)
{
    owner().setDefaultButton(isDefault ? this : nullptr);
}

void TButton::setCaption(const std::string& caption)
{
    m_caption = caption;
    static_cast<ButtonWidget*>(widget())->setCaption(toQString(caption));
}

} // namespace vcl
