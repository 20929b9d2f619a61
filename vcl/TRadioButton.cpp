#include "vcl/TRadioButton.h"

#include "vcl/InputLog.h"
#include "vcl/TForm.h"

#include <QRadioButton>

namespace vcl {
namespace {

class RadioWidget : public QRadioButton {
public:
    explicit RadioWidget(QWidget* parent)
        : QRadioButton(parent)
    {
    }

protected:
    // The whole rectangle is the button, not only its indicator.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace

TRadioButton::TRadioButton(TForm& owner)
    : TControl(owner, new RadioWidget(owner.clientArea()))
{
    auto* radio = static_cast<QRadioButton*>(widget());
    radio->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(radio, &QRadioButton::toggled, radio, [this, radio](bool isChecked) {
        if (isChecked && !m_programChange) {
            logHandler(radio, "OnClick");
            raiseEvent(OnClick, this);
        }
    });
}

void TRadioButton::setChecked(bool checked)
{
    auto* radio = static_cast<QRadioButton*>(widget());
    m_programChange = true;
    // An auto-exclusive radio button cannot be unchecked directly.
    radio->setAutoExclusive(checked);
    radio->setChecked(checked);
    radio->setAutoExclusive(true);
    m_programChange = false;
}

bool TRadioButton::checked() const
{
    return static_cast<QRadioButton*>(widget())->isChecked();
}

void TRadioButton::selectByArrowKey()
{
    if (!checked())
        static_cast<QRadioButton*>(widget())->click();
}

} // namespace vcl
