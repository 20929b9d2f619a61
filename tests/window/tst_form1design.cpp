// Form1 as designed: every control's place, font, colours and caption, found by name.
#include "runtime/Cp1251.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TimeLimits.h"
#include "window/Form1Design.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QImage>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// fromStdString reads its input as UTF-8, so the caption's single-byte Cyrillic has to be
// converted first. Passed directly, the bytes would turn into replacement characters.
QString fromCp1251(const std::string& bytes)
{
    return QString::fromStdString(runtime::cp1251ToUtf8(bytes));
}

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

} // namespace

class TestForm1Design : public QObject {
    Q_OBJECT

    // Answers the test's name that the first activation asks for.
    std::unique_ptr<testing_support::ScriptedDialogs> m_dialogs;
    // Declared after m_dialogs so that implicit destruction also removes the form first, the same
    // order cleanup() uses.
    std::unique_ptr<quiz::TForm1> m_form;

private slots:
    void init()
    {
        m_dialogs = std::make_unique<testing_support::ScriptedDialogs>();
        m_dialogs->cancel();
        m_form = window::createForm1();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form->widget(), testing_support::qtWaitMs()));
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->shown().size(), std::size_t(1), testing_support::qtWaitMs());
    }
    void cleanup()
    {
        m_form.reset();
        m_dialogs.reset();
    }

    void windowAsDesigned()
    {
        QWidget* window = m_form->widget();
        QCOMPARE(window->objectName(), QStringLiteral("Form1"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Знаниметр"));
        QCOMPARE(window->size(), QSize(702, 546));
        QCOMPARE(m_form->clientArea()->size(), QSize(702, 546));
        // For a top-level window pos() is the corner of the frame, not of the client area inside
        // it.
        QCOMPARE(window->pos(), QPoint(160, 94));
        QCOMPARE(m_form->clientArea()->palette().color(QPalette::Window), kSkyBlue);
        // Exactly the client area: no scroll bars at the designed size.
        auto* area = window->findChild<QScrollArea*>();
        // A failed QVERIFY returns from the slot, so the lines below never dereference a null
        // pointer.
        QVERIFY(area);
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());
    }

    void smallerWindowScrolls()
    {
        m_form->widget()->resize(400, 300);
        auto* area = m_form->widget()->findChild<QScrollArea*>();
        QTRY_VERIFY_WITH_TIMEOUT(area->horizontalScrollBar()->isVisible(), testing_support::qtWaitMs());
        QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->isVisible(), testing_support::qtWaitMs());
        QCOMPARE(m_form->clientArea()->size(), QSize(702, 546));
    }

    // Each row feeds one run of controls(). The values must follow the order and types of the
    // columns, and the column names must match the QFETCH variables there.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");

        // These are the families the system is expected to resolve to. Without these fonts
        // installed, QFontInfo reports a substitute and the rows fail.
        const QString times = QStringLiteral("Liberation Serif");
        // The chancery face from its OpenType file (foundry "UKWN"), not its Type 1 files.
        const QString chancery = QStringLiteral("Z003 [UKWN]");
        QTest::newRow("Label1") << "Label1" << times << 21 << true << false;
        QTest::newRow("RadioButton1") << "RadioButton1" << times << 16 << false << false;
        QTest::newRow("RadioButton2") << "RadioButton2" << times << 16 << false << false;
        QTest::newRow("RadioButton3") << "RadioButton3" << times << 16 << false << false;
        QTest::newRow("RadioButton4") << "RadioButton4" << times << 16 << false << false;
        QTest::newRow("RadioButton5") << "RadioButton5" << times << 16 << false << false;
        QTest::newRow("Label2") << "Label2" << times << 19 << false << false;
        QTest::newRow("Label3") << "Label3" << times << 19 << false << false;
        QTest::newRow("Label4") << "Label4" << times << 19 << false << false;
        QTest::newRow("Label5") << "Label5" << times << 19 << false << false;
        QTest::newRow("Button1") << "Button1" << chancery << 27 << true << true;
        QTest::newRow("Label6") << "Label6" << chancery << 21 << true << true;
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(bool, italic);

        // findChild also searches deeper levels, so the parent is compared next. Only for a direct
        // child is geometry() in the client area's coordinates, which the containment check relies
        // on.
        auto* widget = m_form->clientArea()->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), m_form->clientArea());
        QVERIFY(m_form->clientArea()->rect().contains(widget->geometry()));
        QVERIFY(widget->isVisible());
        // QFontInfo describes the font that was actually matched, whereas widget->font() would
        // only repeat what was requested.
        const QFontInfo info(widget->font());
        QCOMPARE(info.family(), family);
        QCOMPARE(info.pixelSize(), pixelSize);
        QCOMPARE(info.bold(), bold);
        QCOMPARE(info.italic(), italic);
        // The face itself has the Russian letters: no fallback face is looked for.
        const QRawFont face = QRawFont::fromFont(widget->font());
        for (const QChar letter : QStringLiteral("ДальшеЁё№"))
            QVERIFY2(face.supportsCharacter(letter), qPrintable(QString(letter)));
    }

    // The layout's shape, whatever the designed numbers: the question above, each radio
    // button in the row of its answer and left of it, the answers in one column.
    void rowsOfTheLayout()
    {
        auto& f = *m_form;
        const vcl::TRadioButton* radios[] = {&f.RadioButton1, &f.RadioButton2, &f.RadioButton3,
                                             &f.RadioButton4};
        const vcl::TLabel* answers[] = {&f.Label2, &f.Label3, &f.Label4, &f.Label5};
        const QRect question = f.Label1.widget()->geometry();
        // Starting from the question's bottom makes the first pass check that row 1 lies under
        // Label1. After that, each row is checked against the one before it.
        int previousBottom = question.bottom();
        for (int i = 0; i < 4; ++i) {
            const QRect radio = radios[i]->widget()->geometry();
            const QRect answer = answers[i]->widget()->geometry();
            QCOMPARE(radio.top(), answer.top());
            QCOMPARE(radio.height(), answer.height());
            QVERIFY(radio.right() < answer.left());
            // QRect::bottom() is the last row inside the rectangle: top 100 and height 20 give
            // 119. A next row starting at 120 passes, so rows may touch but not overlap.
            QVERIFY(radio.top() > previousBottom);
            QCOMPARE(answer.left(), f.Label2.widget()->x());
            QCOMPARE(answer.width(), f.Label2.widget()->width());
            previousBottom = radio.bottom();
        }
        const QRect button = f.Button1.widget()->geometry();
        QVERIFY(button.top() > f.Label5.widget()->geometry().bottom());
        // After the loop previousBottom belongs to RadioButton4, so the fifth button must start
        // below the four answer rows.
        QVERIFY(f.RadioButton5.widget()->y() > previousBottom);
    }

    void coloursCaptionsAndSettings()
    {
        auto& f = *m_form;
        // The expected colour comes from the running system's palette, so the test holds under any
        // theme. Only Label6 has a fixed colour, red.
        const QColor windowText = QGuiApplication::palette().color(QPalette::WindowText);
        for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5"})
            QCOMPARE(f.clientArea()->findChild<QWidget*>(name)->palette().color(QPalette::WindowText),
                     windowText);
        QCOMPARE(f.clientArea()->findChild<QWidget*>("Label6")->palette().color(QPalette::WindowText),
                 QColor(0xFF, 0, 0));

        // Label1 starts with four spaces, not with an empty caption like the other labels.
        QCOMPARE(f.Label1.caption(), std::string("    "));
        for (auto* label : {&f.Label2, &f.Label3, &f.Label4, &f.Label5, &f.Label6})
            QCOMPARE(label->caption(), std::string());

        auto* button = f.clientArea()->findChild<QPushButton*>("Button1");
        QCOMPARE(button->text(), QStringLiteral("Дальше"));
        // The same caption is checked twice: as the text the Qt button holds and as the bytes the
        // form's own control returns.
        QCOMPARE(fromCp1251(f.Button1.caption()), QStringLiteral("Дальше"));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        QVERIFY(button->isEnabled());
        // The caption is drawn in the system's button-text colour.
        QCOMPARE(button->palette().color(QPalette::ButtonText),
                 QGuiApplication::palette().color(QPalette::ButtonText));
        QCOMPARE(f.Button1.tabOrder(), 5);
        QCOMPARE(f.Button1.tag(), 0);

        // Counts the expected positions 0 to 4 along the list, so the radio buttons come directly
        // before Button1 at 5. The arrow key tests of the form's events depend on this order.
        int tabOrder = 0;
        for (auto* radio :
             {&f.RadioButton1, &f.RadioButton2, &f.RadioButton3, &f.RadioButton4, &f.RadioButton5}) {
            // The cast is unchecked and relies on the radio control's widget being a
            // QAbstractButton.
            auto* widget = static_cast<QAbstractButton*>(radio->widget());
            QCOMPARE(widget->text(), QString());
            QVERIFY(!widget->isChecked());
            // Auto-exclusive buttons with the same parent form one group, so checking one unchecks
            // the others.
            QVERIFY(widget->autoExclusive());
            QCOMPARE(radio->tabOrder(), tabOrder++);
        }
        auto* radio5 = f.RadioButton5.widget();
        // RadioButton5 overlaps Label6, so it has to fill its own background, or the label would
        // show through it.
        QVERIFY(radio5->autoFillBackground());
        QCOMPARE(radio5->palette().color(radio5->backgroundRole()), kSkyBlue);
    }

    // Grabs the client area with its children and samples points near the corners, away from the
    // round indicator. Widget points index the image directly, which holds at a device pixel ratio
    // of 1.
    void radioButtonsShowTheFormsColour()
    {
        const QImage image = m_form->clientArea()->grab().toImage();
        const QRect radio1 = m_form->RadioButton1.widget()->geometry();
        const QRect radio5 = m_form->RadioButton5.widget()->geometry();
        for (const QPoint& corner :
             {radio1.topLeft() + QPoint(1, 1), radio5.topLeft() + QPoint(1, 1), radio5.bottomRight()})
            QCOMPARE(QColor(image.pixel(corner)), kSkyBlue);
    }

    void labelPaintsPlainWrappedText()
    {
        auto& label = m_form->Label2;
        // Returns the bounding rectangle of all pixels that differ from the form's colour, or a
        // null rectangle if none do. Each call grabs the label again, so it measures the caption
        // set last.
        auto ink = [&] {
            const QImage image = label.widget()->grab().toImage();
            QRect inked;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (QColor(image.pixel(x, y)) != kSkyBlue)
                        inked |= QRect(x, y, 1, 1);
            return inked;
        };
        label.setCaption("");
        QVERIFY(ink().isNull());

        // Markup is shown as it stands, not rendered.
        label.setCaption("<b>x</b>");
        const int plainWidth = QFontMetrics(label.widget()->font()).horizontalAdvance("<b>x</b>");
        // Rendered as markup, only the "x" would be drawn, far narrower than the nine characters.
        // The quarter of slack allows for ink being a little narrower than the font's advance
        // width.
        QVERIFY(ink().width() > plainWidth * 3 / 4);

        // A long text wraps inside the label: ink below the first line.
        std::string words;
        for (int i = 0; i < 40; ++i)
            words += "word ";
        label.setCaption(words);
        // Ink on a single line at the top stays within one line height, so a bottom edge beyond it
        // proves a second line.
        const int lineHeight = QFontMetrics(label.widget()->font()).height();
        QVERIFY(ink().bottom() > lineHeight);

        // "&" is not drawn, "&&" is: one "&" is narrower than two characters.
        label.setCaption("A&&B");
        // "A&&B" draws three characters, A, & and B, while "A&B" draws only A and B.
        const int withAmpersand = ink().width();
        label.setCaption("A&B");
        QVERIFY(ink().width() < withAmpersand);
    }
};

// Supplies main() with an application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestForm1Design)
#include "tst_form1design.moc"
