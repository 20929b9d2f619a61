/*
 * Makes a radio button out of a Qt widget and an accessible interface that takes its name from
 * labels. A hand click, an arrow key and a screen reader's toggle all end in the widget's toggled
 * signal, which raises OnClick. A change made through setChecked sends the same signal, but a flag
 * held around it keeps OnClick quiet.
 */
#include "vcl/TRadioButton.h"

#include "vcl/InputLog.h"
#include "vcl/QtConvert.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRadioButton>

namespace vcl {
namespace {

class RadioWidget : public QRadioButton {
public:
    // `radio` is still under construction here: its reference may be stored, but nothing called on
    // it yet.
    RadioWidget(QWidget* parent, const TRadioButton& radio)
        : QRadioButton(parent)
        , m_radio(radio)
    {
    }

    const TRadioButton& radio() const noexcept { return m_radio; }

protected:
    // The whole rectangle is the button, not only its indicator.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent* event) override
    {
        // The base paints first, so that the focus frame lies on top.
        QRadioButton::paintEvent(event);
        m_radio.paintFocusFrame();
    }

private:
    const TRadioButton& m_radio;
};

// What a screen reader gets of a radio button: the role, checked or not, and as its name
// the caption of the label beside it, which it is labelled by.
class RadioAccessible : public QAccessibleWidget {
public:
    explicit RadioAccessible(RadioWidget* radio)
        : QAccessibleWidget(radio, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            // Without a label the name falls through to the widget's own.
            if (QAccessibleInterface* label = interfaceOf(radio().radio().label()))
                return label->text(QAccessible::Name);
        }
        if (kind == QAccessible::Description && !radio().radio().spokenDescription().empty())
            return toQString(radio().radio().spokenDescription());
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = radio().isChecked();
        return state;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        if (match & QAccessible::Label) {
            // A screen reader reads the first label before the name.
            for (const TLabel* label : {radio().radio().spokenHeading(), radio().radio().label()}) {
                // Either label may be null and is then left out; with both set, the heading comes
                // first.
                if (QAccessibleInterface* labelling = interfaceOf(label))
                    related.append({labelling, QAccessible::Label});
            }
        }
        return related;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled button does not offer the toggle, and doAction refuses it too.
        if (radio().isEnabled())
            names.prepend(toggleAction());
        return names;
    }

    // Choosing it through the screen reader is choosing it by hand.
    void doAction(const QString& action) override
    {
        if ((action == toggleAction() || action == pressAction()) && radio().isEnabled())
            static_cast<QRadioButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    const RadioWidget& radio() const { return *static_cast<const RadioWidget*>(widget()); }

    static QAccessibleInterface* interfaceOf(const TLabel* label)
    {
        return label ? QAccessible::queryAccessibleInterface(label->widget()) : nullptr;
    }
};

QAccessibleInterface* radioAccessible(const QString&, QObject* object)
{
    // Qt asks a factory about other objects as well; null leaves those to the other factories.
    auto* radio = dynamic_cast<RadioWidget*>(object);
    return radio ? new RadioAccessible(radio) : nullptr;
}

} // namespace

TRadioButton::TRadioButton(TForm& owner)
    : TControl(owner, new RadioWidget(owner.clientArea(), *this))
{
    QAccessible::installFactory(radioAccessible);
    auto* radio = static_cast<QRadioButton*>(widget());
    radio->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(radio, &QRadioButton::toggled, radio, [this, radio](bool isChecked) {
        // When button B is chosen while A is checked, both send toggled: A with false, which is
        // dropped here, and B with true, which raises OnClick. Clicking B again toggles nothing
        // and raises nothing.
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
    // toggled is sent inside this call, so the flag must be set before it and cleared after it.
    // Checking keeps exclusivity on, so the sibling checked before is unchecked; unchecking leaves
    // the group with none checked.
    radio->setChecked(checked);
    radio->setAutoExclusive(true);
    m_programChange = false;
}

bool TRadioButton::checked() const
{
    return static_cast<QRadioButton*>(widget())->isChecked();
}

// TForm::keyPressed has already moved the focus here; click() rather than setChecked, so that
// OnClick is raised as for a choice by hand.
void TRadioButton::selectByArrowKey()
{
    if (!checked())
        static_cast<QRadioButton*>(widget())->click();
}

} // namespace vcl
