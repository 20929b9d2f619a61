// Which clicks and keys reach which events of Form1, and the bindings to the handlers.
#include "runtime/Cp1251.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TimeLimits.h"
#include "window/Form1Design.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QtTest>

#include <array>

namespace {

// Filled by the counting handlers that init installs; radioClicks[n - 1] belongs to RadioButton n.
struct Counts {
    int formClicks = 0;
    int buttonClicks = 0;
    std::array<int, 5> radioClicks{};
    int activations = 0;
};

// Points beside a control's designed place: in the gap below it, or right of it.
QPoint below(const QRect& place)
{
    // QRect::bottom() is the last row inside the rectangle, so a control at y 10 with height 20
    // has bottom() 29 and gives y 37.
    return {place.center().x(), place.bottom() + 8};
}
QPoint rightOf(const QRect& place)
{
    return {place.right() + 35, place.center().y()};
}

} // namespace

// Qt Test runs init and cleanup around every test function and every row of clicks, so each starts
// with a newly built form and zero counts. Mouse input goes through clickAt, sendMouse or
// QTest::mouseClick and keys through press; the tests then compare m_counts, the focus widget and
// the checked radios.
class TestForm1Events : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<quiz::TForm1> m_form;
    Counts m_counts;

    vcl::TRadioButton* radio(int n)
    {
        // n must be 1 to 5, as in the controls' names.
        vcl::TRadioButton* radios[] = {&m_form->RadioButton1, &m_form->RadioButton2, &m_form->RadioButton3,
                                       &m_form->RadioButton4, &m_form->RadioButton5};
        return radios[n - 1];
    }

    void showForm()
    {
        m_form->show();
        // QApplication::focusWidget() is null while no window of the program is active, so the key
        // tests depend on this wait. A failed QVERIFY returns only from showForm, but when init
        // made the call Qt Test then skips the test function.
        QVERIFY(QTest::qWaitForWindowActive(m_form->widget(), testing_support::qtWaitMs()));
        QCoreApplication::processEvents();
    }

    // Points of the client area, from the designed places of the controls.
    QPoint centreOf(const vcl::TControl& control) const { return control.widget()->geometry().center(); }
    // In the gap between Label1 and the answers: the bare area.
    QPoint bareArea() const { return below(m_form->Label1.widget()->geometry()); }

    // A left click at a point of the client area, delivered to the widget found there.
    void clickAt(QPoint pos)
    {
        QWidget* client = m_form->clientArea();
        // childAt passes over hidden children but still finds disabled ones, so a click on a
        // disabled Button1 is sent to the button, not straight to the client area.
        QWidget* target = client->childAt(pos);
        if (!target)
            target = client;
        // mouseClick takes the point in the target's own coordinates: for a control at 40,100 the
        // client point 50,110 becomes 10,10.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(client, pos));
    }

    void sendMouse(QWidget* target, QEvent::Type type, QPoint pos)
    {
        // The buttons argument is the state after the event, so a release carries none. The event
        // goes to the target wherever the point lies, which lets a release outside the client area
        // reach it, as the mouse grab does after a real press.
        QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &event);
    }

    // A key pressed as the keyboard would deliver it: to the focus widget.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = QApplication::focusWidget();
        // With nothing focused the key goes to the form's window.
        QTest::keyClick(target ? target : m_form->widget(), key, modifiers);
    }

    QWidget* focusedControl() const
    {
        QWidget* focus = QApplication::focusWidget();
        // Only a direct child of the client area counts as a control; focus on the window or the
        // scroll area gives nullptr.
        return focus && focus->parentWidget() == m_form->clientArea() ? focus : nullptr;
    }

private slots:
    void init()
    {
        m_counts = {};
        m_form = window::createForm1();
        auto& f = *m_form;
        // The counting handlers replace those bound by createForm1, so a click is counted and
        // nothing else runs. They are set before showForm because showing the form raises
        // OnActivate.
        f.OnActivate = [this](vcl::TObject*) { ++m_counts.activations; };
        f.OnClick = [this](vcl::TObject*) { ++m_counts.formClicks; };
        f.Button1.OnClick = [this](vcl::TObject*) { ++m_counts.buttonClicks; };
        for (int n = 1; n <= 5; ++n)
            radio(n)->OnClick = [this, n](vcl::TObject*) {
                ++m_counts.radioClicks[static_cast<std::size_t>(n - 1)];
            };
        showForm();
    }
    void cleanup() { m_form.reset(); }

    void clicks_data()
    {
        QTest::addColumn<QString>("control"); // the point is on it or beside it
        // "centre", "corner" (bottom right), "below", "right of", "over Label6" (the overlap's centre)
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("buttonDisabled");
        QTest::addColumn<bool>("radio5Hidden");
        QTest::addColumn<int>("formClicks");
        QTest::addColumn<int>("buttonClicks");
        QTest::addColumn<int>("radioClicked"); // 0: none

        // clang-format off
        QTest::newRow("bare area below Label1") << "Label1" << "below" << false << false << 1 << 0 << 0;
        QTest::newRow("bare area right of Label6") << "Label6" << "right of" << false << false << 1 << 0 << 0;
        QTest::newRow("enabled Button1") << "Button1" << "centre" << false << false << 0 << 1 << 0;
        // A disabled button leaves its click to the form.
        QTest::newRow("disabled Button1") << "Button1" << "centre" << true << false << 1 << 0 << 0;
        // A label takes the click: nothing is counted, not even for the form.
        QTest::newRow("Label1") << "Label1" << "centre" << false << false << 0 << 0 << 0;
        QTest::newRow("Label2") << "Label2" << "centre" << false << false << 0 << 0 << 0;
        QTest::newRow("Label6") << "Label6" << "centre" << false << false << 0 << 0 << 0;
        QTest::newRow("RadioButton1") << "RadioButton1" << "centre" << false << false << 0 << 0 << 1;
        QTest::newRow("RadioButton4 corner") << "RadioButton4" << "corner" << false << false << 0 << 0 << 4;
        QTest::newRow("visible RadioButton5") << "RadioButton5" << "centre" << false << false << 0 << 0 << 5;
        QTest::newRow("where RadioButton5 stood") << "RadioButton5" << "centre" << false << true << 1 << 0 << 0;
        // Label6 is drawn under RadioButton5 where they overlap.
        QTest::newRow("RadioButton5 over Label6") << "RadioButton5" << "over Label6" << false << false << 0 << 0 << 5;
        // The same point with RadioButton5 hidden falls on Label6, which keeps the click from the
        // form.
        QTest::newRow("Label6 where RadioButton5 stood") << "RadioButton5" << "over Label6" << false << true << 0 << 0 << 0;
        // clang-format on
    }

    void clicks()
    {
        QFETCH(QString, control);
        QFETCH(QString, where);
        QFETCH(bool, buttonDisabled);
        QFETCH(bool, radio5Hidden);
        QFETCH(int, formClicks);
        QFETCH(int, buttonClicks);
        QFETCH(int, radioClicked);

        // The lookup is by objectName, so the names in the rows must match those set on the
        // widgets.
        auto* widget = m_form->clientArea()->findChild<QWidget*>(control);
        QVERIFY(widget);
        const QRect place = widget->geometry();
        QPoint point = place.center();
        // bottomRight() is the last pixel inside the rectangle, so two pixels back is still on the
        // control: 0,0 with size 100 by 20 gives 97,17.
        if (where == "corner")
            point = place.bottomRight() - QPoint(2, 2);
        else if (where == "below")
            point = below(place);
        else if (where == "right of")
            point = rightOf(place);
        else if (where == "over Label6")
            point = place.intersected(m_form->Label6.widget()->geometry()).center();
        // Guards the row itself: with a control at this point, the form's count would say nothing
        // about the bare area.
        if (where == "below" || where == "right of")
            QCOMPARE(m_form->clientArea()->childAt(point), nullptr);

        // The state changes only after the point is worked out, so a hidden RadioButton5 is
        // clicked where it stood.
        m_form->Button1.setEnabled(!buttonDisabled);
        m_form->RadioButton5.setVisible(!radio5Hidden);
        clickAt(point);
        QCOMPARE(m_counts.formClicks, formClicks);
        QCOMPARE(m_counts.buttonClicks, buttonClicks);
        // The other radios must stay at 0; radioClicked 0 matches no n, so then all five must.
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(m_counts.radioClicks[static_cast<std::size_t>(n - 1)], n == radioClicked ? 1 : 0);
    }

    void doubleClickOnTheBareAreaRunsOnce()
    {
        QWidget* client = m_form->clientArea();
        const QPoint pos = bareArea();
        // Qt sends the second press of a double click as MouseButtonDblClick, followed by its own
        // release. Sending the four events directly keeps the sequence independent of the system's
        // double-click time.
        sendMouse(client, QEvent::MouseButtonPress, pos);
        sendMouse(client, QEvent::MouseButtonRelease, pos);
        sendMouse(client, QEvent::MouseButtonDblClick, pos);
        sendMouse(client, QEvent::MouseButtonRelease, pos);
        QCOMPARE(m_counts.formClicks, 1);
    }

    void otherButtonsAndDragsOutDoNothing()
    {
        QWidget* client = m_form->clientArea();
        QTest::mouseClick(client, Qt::RightButton, {}, bareArea());
        sendMouse(client, QEvent::MouseButtonPress, bareArea());
        // 100 pixels right of and 150 below the last pixel of the client area.
        const QPoint outside = client->rect().bottomRight() + QPoint(100, 150);
        sendMouse(client, QEvent::MouseButtonRelease, outside); // released outside
        QCOMPARE(m_counts.formClicks, 0);
    }

    void beyondTheClientAreaOfALargerWindowIsBareArea()
    {
        m_form->widget()->resize(900, 700);
        QCoreApplication::processEvents();
        QWidget* viewport = m_form->widget()->findChild<QScrollArea*>()->viewport();
        // Measured from the client area's corner but used as a viewport point; the two checks
        // below confirm that it is inside the viewport and on no child.
        const QPoint beyond = m_form->clientArea()->rect().bottomRight() + QPoint(98, 104);
        QVERIFY(viewport->rect().contains(beyond));
        QVERIFY(viewport->childAt(beyond) == nullptr);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, beyond);
        QCOMPARE(m_counts.formClicks, 1);
    }

    void radioOnClickOnlyWhenTheUserTurnsItOn()
    {
        clickAt(centreOf(*radio(2)));
        clickAt(centreOf(*radio(2))); // already checked: nothing
        QCOMPARE(m_counts.radioClicks[1], 1);

        // The keyboard counts as the user too: Space on the focused radio checks it and raises one
        // OnClick.
        radio(3)->widget()->setFocus();
        press(Qt::Key_Space);
        QCOMPARE(m_counts.radioClicks[2], 1);
        QVERIFY(radio(3)->checked());
        QVERIFY(!radio(2)->checked()); // one group

        // The program's own changes raise nothing.
        m_form->RadioButton5.setChecked(true);
        m_form->RadioButton5.setChecked(true);
        m_form->RadioButton5.setVisible(false);
        // Takes the check from a radio that is hidden by now, which must be just as silent.
        radio(1)->setChecked(true);
        QCOMPARE(m_counts.radioClicks, (std::array<int, 5>{0, 1, 1, 0, 0}));
        QVERIFY(!radio(3)->checked());
    }

    void focusStartsOnButton1AndTabVisitsTabStops()
    {
        QCOMPARE(QApplication::focusWidget(), m_form->Button1.widget());
        press(Qt::Key_Tab); // no radio checked: Button1 is the only tab stop
        QCOMPARE(QApplication::focusWidget(), m_form->Button1.widget());
        // A checked radio becomes a second tab stop. With only two stops, Tab and Shift+Tab both
        // lead from Button1 to RadioButton2.
        radio(2)->setChecked(true);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), radio(2)->widget());
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_form->Button1.widget());
        // Qt reports Shift+Tab as Key_Backtab with the shift modifier.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), radio(2)->widget());
        QCOMPARE(m_counts.radioClicks, (std::array<int, 5>{}));
    }

    void arrowKeysWalkTheTabOrderAndCheckRadios()
    {
        press(Qt::Key_Down); // from Button1, wrapping to RadioButton1
        QCOMPARE(QApplication::focusWidget(), radio(1)->widget());
        QVERIFY(radio(1)->checked());
        press(Qt::Key_Right);
        QVERIFY(radio(2)->checked());
        QVERIFY(!radio(1)->checked());
        // Up checks RadioButton1 a second time, which gives the 2 in the expected counts.
        press(Qt::Key_Up);
        press(Qt::Key_Left); // back past RadioButton1 to Button1
        QCOMPARE(QApplication::focusWidget(), m_form->Button1.widget());
        QCOMPARE(m_counts.radioClicks, (std::array<int, 5>{2, 1, 0, 0, 0}));

        // Hidden and disabled controls are passed over.
        m_form->RadioButton5.setVisible(false);
        radio(2)->setEnabled(false);
        // The first Down reaches RadioButton1, the second skips the disabled RadioButton2.
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), radio(3)->widget());
        // RadioButton4 first, then past the hidden RadioButton5 and round to Button1.
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), m_form->Button1.widget());
        QCOMPARE(m_counts.buttonClicks, 0);
    }

    void disablingTheFocusedButtonLeavesNoFocus()
    {
        QCOMPARE(QApplication::focusWidget(), m_form->Button1.widget());
        // Qt by itself hands the focus of a disabled widget on to the next one; here no control
        // may get it.
        m_form->Button1.setEnabled(false);
        QCOMPARE(focusedControl(), nullptr);
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return})
            press(key);
        QCOMPARE(focusedControl(), nullptr);
        for (int n = 1; n <= 4; ++n)
            QVERIFY(!radio(n)->checked());
        QCOMPARE(m_counts.buttonClicks, 0);
        QCOMPARE(m_counts.formClicks, 0);
    }

    void enterAndSpaceClickTheFocusedButton()
    {
        press(Qt::Key_Return);
        press(Qt::Key_Enter);
        press(Qt::Key_Space);
        // One click for each key, though keyClick sends both a press and a release.
        QCOMPARE(m_counts.buttonClicks, 3);
    }

    void escapeAndF1DoNothing()
    {
        press(Qt::Key_Escape);
        press(Qt::Key_F1);
        QVERIFY(m_form->widget()->isVisible());
        QCOMPARE(QApplication::focusWidget(), m_form->Button1.widget());
        QCOMPARE(m_counts.buttonClicks + m_counts.formClicks, 0);
    }

    void activationIsRaisedOnce()
    {
        QCOMPARE(m_counts.activations, 1);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, testing_support::qtWaitMs()));
        m_form->widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form->widget(), testing_support::qtWaitMs()));
        // Lets a second activation, if one were queued, arrive before the count is compared.
        QCoreApplication::processEvents();
        QCOMPARE(m_counts.activations, 1);
    }

    void designedBindingsReachTheHandlers()
    {
        // The form from init has counting handlers, so a new one is built to keep those
        // createForm1 binds.
        m_form.reset();
        testing_support::ScriptedDialogs dialogs;
        // The answer must be in place before showForm, since activating the form asks for the
        // test's name.
        dialogs.answer("/nonexistent/test.txt");
        m_form = window::createForm1();
        showForm();
        // The dialog may come in a later turn of the event loop, hence the retrying comparison.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.shown().size(), std::size_t(1), testing_support::qtWaitMs());
        QCOMPARE(dialogs.shown()[0].text, runtime::utf8ToCp1251("Введите название теста"));

        dialogs.expectError("I/O error 104.");
        clickAt(bareArea()); // Form1.OnClick: loading fails, the test is missing
        QCOMPARE(dialogs.errors().size(), std::size_t(1));
        clickAt(centreOf(m_form->RadioButton3));
        QCOMPARE(m_form->state().choice, 3);
        dialogs.expectError("I/O error 104.");
        clickAt(centreOf(m_form->Button1)); // Button1.OnClick
        // errors() still holds the first box, so the second failure makes 2.
        QCOMPARE(dialogs.errors().size(), std::size_t(2));
        QCOMPARE(m_form->state().testname, std::string("/nonexistent/test.txt"));
    }
};

QTEST_MAIN(TestForm1Events)
#include "tst_form1events.moc"
