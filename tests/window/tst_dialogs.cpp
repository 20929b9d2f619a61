// The real dialogs: the input box, the confirmation and the error box, answered by the test;
// beside them the teacher's chooser of a file that may be left out.
#include "runtime/Cp1251.h"
#include "tests/support/Files.h"
#include "tests/support/TimeLimits.h"
#include "vcl/Dialogs.h"
#include "vcl/Events.h"
#include "vcl/OpenDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// The dialogs return Windows-1251 bytes while the expected texts are QStrings.
QString fromCp1251(const std::string& bytes)
{
    return QString::fromStdString(runtime::cp1251ToUtf8(bytes));
}

const int kDialogDeadlineMs = testing_support::qtWaitMs();

// Runs `act` on the modal dialog once it is up and has the focus. Past the deadline the
// test fails and the dialog that is up, if any, is closed, so that the test goes on.
void whenModalShown(std::function<void(QWidget*)> act,
                    QDeadlineTimer deadline = QDeadlineTimer(kDialogDeadlineMs))
{
    // Has to be called before the dialog is opened. The vcl call blocks in the dialog's own event
    // loop, and the zero timer fires inside that loop. For the same reason the actions may capture
    // the test's locals by reference: the test function is still waiting in that call when they
    // run.
    QTimer::singleShot(0, [act = std::move(act), deadline] {
        QWidget* dialog = QApplication::activeModalWidget();
        // A dialog can be visible before it has the focus, and the tests send keys to
        // QApplication::focusWidget(), which would then be null.
        if (dialog && dialog->isVisible() && QApplication::focusWidget()) {
            // The watch ends here, so the action itself has to close the dialog; otherwise the
            // call that opened it does not return.
            act(dialog);
        } else if (!deadline.hasExpired()) {
            // Passes the same deadline on, so the 5000 ms count from the first call and do not
            // start again with each try. Between tries control returns to the event loop, which
            // lets the dialog come up.
            whenModalShown(act, deadline);
        } else {
            // qFail records the failure and returns, so the dialog still has to be closed below to
            // release the blocked test.
            QTest::qFail("no dialog came up with the keyboard focus in time", __FILE__, __LINE__);
            if (auto* box = qobject_cast<QDialog*>(dialog))
                box->done(QDialog::Rejected);
        }
    });
}

QList<QPushButton*> pushButtons(QWidget* dialog)
{
    // The search goes through all levels, so buttons inside a button box are found too.
    return dialog->findChildren<QPushButton*>();
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the table for
// the slot named without it, which then runs once for each row. No dialog driver is installed
// here, so the vcl calls open real dialogs.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void inputBoxLooksAsDesigned()
    {
        QString title, prompt, text, selected;
        int maxLength = 0;
        QStringList buttons;
        bool okIsDefault = false;
        // Only collects values while the box is open; the comparisons wait until it has closed. A
        // failing QCOMPARE returns from the function it stands in, so inside this lambda it would
        // skip the key press and leave the box open.
        whenModalShown([&](QWidget* dialog) {
            title = dialog->windowTitle();
            prompt = dialog->findChild<QLabel*>()->text();
            auto* edit = dialog->findChild<QLineEdit*>();
            text = edit->text();
            selected = edit->selectedText();
            maxLength = edit->maxLength();
            for (QPushButton* button : pushButtons(dialog)) {
                buttons << button->text();
                if (button->text() == "OK")
                    okIsDefault = button->isDefault();
            }
            QTest::keyClick(edit, Qt::Key_Return);
        });
        const std::string result = vcl::InputBox(runtime::utf8ToCp1251("Ввод данных"),
                                                 runtime::utf8ToCp1251("Введите название теста"), " ");
        QCOMPARE(title, QStringLiteral("Ввод данных"));
        QCOMPARE(prompt, QStringLiteral("Введите название теста"));
        QCOMPARE(text, QStringLiteral(" "));
        // The whole default text comes up selected, so the first key typed replaces it.
        QCOMPARE(selected, QStringLiteral(" "));
        QCOMPARE(maxLength, 255);
        // Sorted, so the check does not depend on the order in which the buttons are found.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Cancel", "OK"}));
        QVERIFY(okIsDefault);
        QCOMPARE(result, std::string(" "));
    }

    void inputBoxAnswers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("finish"); // how the box is left
        QTest::addColumn<QString>("expected");

        // clang-format off
        QTest::newRow("Enter") << "ivanov.txt" << "enter" << "ivanov.txt";
        QTest::newRow("OK keeps spaces") << "  Иванов Иван " << "ok" << "  Иванов Иван ";
        // An emptied line accepted with Enter gives an empty answer, which is not the same as
        // Cancel.
        QTest::newRow("empty") << "" << "clear" << "";
        // The box is opened with " " as its default text, so this row and the next two expect that
        // back and not what was typed.
        QTest::newRow("Cancel") << "typed" << "cancel" << " ";
        QTest::newRow("Esc") << "typed" << "escape" << " ";
        QTest::newRow("close box") << "typed" << "close" << " ";
        // The line takes 255 characters, so the last 45 of the 300 typed are dropped.
        QTest::newRow("too long") << QString(300, 'x') << "enter" << QString(255, 'x');
        // clang-format on
    }

    void inputBoxAnswers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, finish);
        QFETCH(QString, expected);
        whenModalShown([&](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            // One Delete empties the line because the default text is selected. Typing and
            // insert() replace the selection as well, so "ivanov.txt" arrives without a space in
            // front.
            if (finish == "clear")
                QTest::keyClick(edit, Qt::Key_Delete);
            else if (std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 128; }))
                QTest::keyClicks(edit, typed);
            else
                edit->insert(typed); // QTest types only ASCII
            if (finish == "enter" || finish == "clear")
                QTest::keyClick(edit, Qt::Key_Return);
            else if (finish == "escape")
                QTest::keyClick(edit, Qt::Key_Escape);
            else if (finish == "close")
                dialog->close();
            // Only "ok" and "cancel" match a button here; the other ways out were handled above.
            for (QPushButton* button : pushButtons(dialog)) {
                if ((finish == "ok" && button->text() == "OK")
                    || (finish == "cancel" && button->text() == "Cancel"))
                    button->click();
            }
        });
        const std::string result = vcl::InputBox("Caption", "Prompt", " ");
        QCOMPARE(fromCp1251(result), expected);
    }

    void confirmationLooksAsDesigned()
    {
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        bool yesIsDefault = false;
        bool openAfterEscape = false;
        whenModalShown([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            title = box->windowTitle();
            icon = box->icon();
            for (QPushButton* button : pushButtons(box)) {
                buttons << button->text();
                // Keeps the value of the last button seen, which is enough because the list is
                // later required to hold "&Yes" alone.
                yesIsDefault = button->isDefault();
            }
            // Escape must not close a confirmation. Pending events are processed before the
            // visibility is read, so that a close still waiting in the queue would be noticed, and
            // Return then ends the box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            openAfterEscape = box->isVisible();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        const int result = vcl::MessageDlg(runtime::utf8ToCp1251("Ваша оценка: 4"),
                                           vcl::TMsgDlgType::mtConfirmation, vcl::mbYes);
        QCOMPARE(title, QStringLiteral("Confirm"));
        QCOMPARE(icon, QMessageBox::Question);
        // The button's text keeps the "&" that marks its shortcut letter.
        QCOMPARE(buttons, QStringList{"&Yes"});
        QVERIFY(yesIsDefault);
        QVERIFY(openAfterEscape);
        QCOMPARE(result, int(vcl::mrYes));
    }

    void confirmationEnds_data()
    {
        QTest::addColumn<int>("key"); // 0: the close box
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Y") << int(Qt::Key_Y);
        QTest::newRow("close box") << 0;
    }

    void confirmationEnds()
    {
        QFETCH(int, key);
        QString text;
        whenModalShown([&](QWidget* dialog) {
            // Read before the box is closed, since the widget is not to be used once MessageDlg
            // has returned.
            text = qobject_cast<QMessageBox*>(dialog)->text();
            if (key == 0)
                dialog->close();
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        });
        vcl::MessageDlg(runtime::utf8ToCp1251("Ваша оценка: 5"), vcl::TMsgDlgType::mtConfirmation,
                        vcl::mbYes);
        QCOMPARE(text, QStringLiteral("Ваша оценка: 5"));
    }

    void errorBoxOfTheApplication()
    {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        whenModalShown([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QPushButton* button : pushButtons(box))
                buttons << button->text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // With no driver installed the exception reaches the real error box. Its title is the name
        // of this test's executable, and the full stop is added because the last Cyrillic byte
        // sorts after ".".
        vcl::callEvent([] { throw std::runtime_error(runtime::utf8ToCp1251("Тест не загружен")); });
        QCOMPARE(title, QStringLiteral("tst_dialogs"));
        QCOMPARE(text, QStringLiteral("Тест не загружен."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QStringList{"OK"});
    }

    // Its own button goes on without a file, Cancel gives up, a file named is chosen; it
    // starts in the folder it is given.
    void optionalFileChooserAnswers_data()
    {
        // The answer travels as an int because a column of the enum's own type would need that
        // type registered with Qt's meta-type system.
        QTest::addColumn<QString>("act");
        QTest::addColumn<int>("answer");
        QTest::newRow("Без теста") << "leave out" << static_cast<int>(vcl::OptionalFile::Answer::LeftOut);
        QTest::newRow("Cancel") << "cancel" << static_cast<int>(vcl::OptionalFile::Answer::Cancelled);
        QTest::newRow("Esc") << "escape" << static_cast<int>(vcl::OptionalFile::Answer::Cancelled);
        QTest::newRow("a file named") << "name" << static_cast<int>(vcl::OptionalFile::Answer::Chosen);
    }

    void optionalFileChooserAnswers()
    {
        QFETCH(QString, act);
        QFETCH(int, answer);
        testing_support::TempDir dir;
        testing_support::writeBytes(dir.file("geografiya.txt"), "1\r\n0\r\n");
        QString shownFolder, leaveOut;
        whenModalShown([&](QWidget* dialog) {
            // The test works on the chooser's child widgets, so it needs Qt's own file dialog; a
            // native one has no such children.
            auto* chooser = qobject_cast<QFileDialog*>(dialog);
            shownFolder = chooser->directory().absolutePath();
            // Found by its object name, so the caption can be checked separately.
            QPushButton* button = chooser->findChild<QPushButton*>(QStringLiteral("LeaveOut"));
            leaveOut = button->text();
            if (act == "leave out") {
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (act == "cancel") {
                QTest::mouseClick(chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
            } else if (act == "escape") {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                // Relies on the chooser opening with the focus in its file name field. The bare
                // name typed is resolved against the folder shown.
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("geografiya.txt"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
        });
        // These texts are passed as UTF-8, unlike those of InputBox and MessageDlg, which are
        // converted to Windows-1251 first.
        const vcl::OptionalFile chosen = vcl::chooseOptionalFile("Файл теста", dir.path().string(),
                                                                 "Без теста");
        QCOMPARE(shownFolder, QString::fromStdString(dir.path().string()));
        QCOMPARE(leaveOut, QStringLiteral("Без теста"));
        QCOMPARE(static_cast<int>(chosen.answer), answer);
        // The path is filled only for a chosen file, and then in full although just the name was
        // typed; the other answers leave it empty.
        QCOMPARE(chosen.path, answer == static_cast<int>(vcl::OptionalFile::Answer::Chosen)
                                  ? dir.file("geografiya.txt")
                                  : std::string());
    }
};

// Supplies a main() that creates the QApplication the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
