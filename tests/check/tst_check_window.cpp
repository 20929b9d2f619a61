// The checker's window: each problem on its row with its kind from the table, errors and
// warnings apart by icon and colour, and the files checked again when they change on disk.
#include "check/CheckWindow.h"
#include "check/Report.h"
#include "check/TestChecker.h"
#include "tests/check/Fixtures.h"
#include "tests/support/Files.h"
#include "tests/support/TimeLimits.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QtTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

namespace {

using check::Diagnostic;
using check::Severity;
using testing_support::Expected;

// An upper limit, not a pause: the waits that use it poll and go on as soon as the expected rows
// show.
const int kChangeSeenMs = testing_support::qtWaitMs();

// Finds the table by its object name, which the window has to keep; findChild gives null when no
// child carries it.
QTableWidget* problemsOf(check::CheckWindow& window)
{
    return window.findChild<QTableWidget*>(QStringLiteral("Problems"));
}

// Rows that show a problem: those with something in the kind column.
std::vector<int> problemRows(check::CheckWindow& window)
{
    std::vector<int> rows;
    QTableWidget* table = problemsOf(window);
    // A file's heading row has an item in the kind column too, with empty text; that is how it is
    // told from a problem's row.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->item(row, 1)->text().isEmpty())
            rows.push_back(row);
    }
    return rows;
}

// The kinds shown, read back from the rows' texts: the line column and the table's text.
QStringList shownKinds(check::CheckWindow& window)
{
    // Each entry is "line kind". A problem without a line leaves the first part empty, so its
    // entry begins with the blank.
    QStringList kinds;
    QTableWidget* table = problemsOf(window);
    for (int row : problemRows(window))
        kinds << table->item(row, 0)->text() + QStringLiteral(" ") + table->item(row, 1)->text();
    return kinds;
}

QStringList kindsOf(const std::vector<Expected>& problems)
{
    QStringList kinds;
    for (const Expected& problem : problems)
        kinds << (problem.line ? QString::number(problem.line) : QString()) + QStringLiteral(" ")
                     + QString::fromUtf8(
                         check::diagnosticInfo(problem.id).text.data(),
                         static_cast<qsizetype>(check::diagnosticInfo(problem.id).text.size()));
    return kinds;
}

// QIcon has no comparison of its own, so icons are drawn at one fixed size and compared as images,
// pixel by pixel.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Taken from the running style, so the expectation holds on whatever style the tests run with.
QImage severityImage(Severity severity)
{
    return iconImage(QApplication::style()->standardIcon(
        severity == Severity::Error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning));
}

// A test with one error (an empty answer on line 10) and one warning (a blank after the
// question on line 13), then the same mended.
const std::string kBroken = testing_support::cp1251(
    "3\r\n2\r\nСтолица России —\r\nМосква\r\nСанкт-Петербург\r\nНовосибирск\r\nКазань\r\n"
    "Самое глубокое озеро мира —\r\nБайкал\r\n\r\nОнежское озеро\r\nКаспийское море\r\n"
    "Какой океан омывает Россию с севера? \r\nСеверный Ледовитый\r\nТихий\r\nАтлантический\r\nИндийский\r\n");
const std::vector<Expected> kBrokenProblems = {{10, Diagnostic::EmptyText}, {13, Diagnostic::BlanksAround}};
const std::string kMended = testing_support::cp1251(
    "3\r\n2\r\nСтолица России —\r\nМосква\r\nСанкт-Петербург\r\nНовосибирск\r\nКазань\r\n"
    "Самое глубокое озеро мира —\r\nБайкал\r\nЛадожское озеро\r\nОнежское озеро\r\nКаспийское море\r\n"
    "Какой океан омывает Россию с севера?\r\nСеверный Ледовитый\r\nТихий\r\nАтлантический\r\nИндийский\r\n");

// An editor's save: the new text in a file of its own, renamed over the old one.
void replaceByRename(const std::string& path, const std::string& bytes)
{
    // Put beside the old file so that the rename stays within one file system. Afterwards the path
    // names another file, and a watch held on the old one would no longer report later writes.
    const std::string fresh = path + ".new";
    testing_support::writeBytes(fresh, bytes);
    std::filesystem::rename(fresh, path);
}

} // namespace

using Change = std::function<void(const std::string& path)>;
// QTest can carry a type in a data column, and QFETCH can read it back, once it is declared as a
// metatype.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(std::vector<Expected>)

class TestCheckWindow : public QObject {
    Q_OBJECT

private slots:
    // Makes one row from each shared checker fixture, so a fixture added there is tried on the
    // window with no change here.
    void eachProblemShowsItsKindAndSeverity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<std::vector<Expected>>("problems");
        for (const testing_support::Fixture& fixture : testing_support::checkerFixtures()) {
            QTest::newRow(fixture.name.c_str())
                << QString::fromStdString(fixture.name) << QByteArray::fromStdString(fixture.bytes)
                << fixture.exists << fixture.problems;
        }
    }

    void eachProblemShowsItsKindAndSeverity()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(std::vector<Expected>, problems);
        testing_support::TempDir dir;
        // For a fixture that does not exist nothing is written, and the window is given a path
        // with no file behind it.
        const std::string path = dir.file(name.toStdString());
        if (exists)
            testing_support::writeBytes(path, bytes.toStdString());

        check::CheckWindow window({{path, name.toStdString()}});
        // Must come before the loop: a failed QCOMPARE leaves the function, so problems[i] below
        // is read only when rows and problems agree in number and order.
        QCOMPARE(shownKinds(window), kindsOf(problems));
        QTableWidget* table = problemsOf(window);
        const std::vector<int> rows = problemRows(window);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Severity severity = check::severityOf(problems[i].id);
            QCOMPARE(iconImage(table->item(rows[i], 1)->icon()), severityImage(severity));
            // A screen reader hears what the icon and the colour show.
            QCOMPARE(table->item(rows[i], 1)->data(Qt::AccessibleTextRole).toString(),
                     QString::fromUtf8(std::string(check::severityWord(severity)) + ": ")
                         + table->item(rows[i], 1)->text());
            // The colour covers the whole row, all three columns, while the icon is looked for in
            // the kind column alone.
            for (int column = 0; column < 3; ++column) {
                const QColor colour = table->item(rows[i], column)->foreground().color();
                // The two shades are written out here, so a change of colour in the window has to
                // be made here as well.
                QCOMPARE(colour,
                         severity == Severity::Error ? QColor(0xB0, 0x00, 0x00) : QColor(0x8A, 0x5A, 0x00));
            }
        }
        // Warnings alone leave hasError false; one error among the problems is enough to make it
        // true.
        QCOMPARE(window.hasError(),
                 std::any_of(problems.begin(), problems.end(), [](const Expected& problem) {
                     return check::severityOf(problem.id) == Severity::Error;
                 }));
    }

    void errorsAndWarningsAreCountedApart()
    {
        testing_support::TempDir dir;
        testing_support::writeBytes(dir.file("broken.txt"), kBroken);
        testing_support::writeBytes(dir.file("good.txt"), kMended);
        check::CheckWindow window(
            {{dir.file("broken.txt"), "broken.txt"}, {dir.file("good.txt"), "good.txt"}});
        QTableWidget* table = problemsOf(window);
        // A row for each file, naming it and what the quiz will make of it, above its problems.
        QCOMPARE(table->rowCount(), 4);
        QVERIFY(table->item(0, 0)->text().startsWith(QStringLiteral("broken.txt: 3 вопроса, задаются 2;")));
        QVERIFY(table->item(0, 0)->text().endsWith(QStringLiteral("; исправьте ошибки")));
        QVERIFY(table->item(3, 0)->text().startsWith(QStringLiteral("good.txt: 3 вопроса, задаются 2;")));
        QVERIFY(table->item(0, 0)->font().bold());
        QCOMPARE(table->columnSpan(0, 0), 3);
        // The columns on either side of the kind carry no icon.
        QVERIFY(table->item(1, 0)->icon().isNull() && table->item(1, 2)->icon().isNull());
        QVERIFY(iconImage(table->item(1, 1)->icon()) != iconImage(table->item(2, 1)->icon()));
        QVERIFY(table->item(1, 1)->foreground().color() != table->item(2, 1)->foreground().color());
        auto* summary = window.findChild<QLabel*>(QStringLiteral("Summary"));
        // The counts run over both files together. Only the beginning is compared, and the text is
        // printed on failure to show what came instead.
        QVERIFY2(summary->text().startsWith(QStringLiteral("1 ошибка, 1 предупреждение. Проверено в ")),
                 qPrintable(summary->text()));
    }

    // Each row pairs a way of changing the file with the kinds the window must come to show. The
    // function runs in the test proper, once the window is up.
    void rechecksWhenTheFileChangesOnDisk_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("shown");
        const QStringList mended = {};
        QTest::newRow("written in place")
            << Change([](const std::string& path) { testing_support::writeBytes(path, kMended); }) << mended;
        QTest::newRow("replaced by an editor's rename")
            << Change([](const std::string& path) { replaceByRename(path, kMended); }) << mended;
        QTest::newRow("removed") << Change([](const std::string& path) { std::filesystem::remove(path); })
                                 << kindsOf({{0, Diagnostic::FileMissing}});
        // The wait runs the event loop, so the window can notice the removal before the file is
        // back; without it the two steps could pass as one change.
        QTest::newRow("removed, then written anew") << Change([](const std::string& path) {
            std::filesystem::remove(path);
            QTest::qWait(500);
            testing_support::writeBytes(path, kMended);
        }) << mended;
        // A write in place after a rename is seen too: the file's watch was taken up again.
        QTest::newRow("replaced by a rename, then written in place") << Change([](const std::string& path) {
            replaceByRename(path, kMended);
            QTest::qWait(500);
            testing_support::writeBytes(path,
                                        kMended.substr(0, kMended.find(testing_support::cp1251("Какой"))));
        }) << kindsOf({{1, Diagnostic::FewerBlocks}});
    }

    void rechecksWhenTheFileChangesOnDisk()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, shown);
        testing_support::TempDir dir;
        const std::string path = dir.file("geografiya.txt");
        testing_support::writeBytes(path, kBroken);
        check::CheckWindow window({{path, "geografiya.txt"}});
        window.show();
        // Makes sure the broken state is on show first; otherwise an empty list later would not
        // prove a new check.
        QCOMPARE(shownKinds(window), kindsOf(kBrokenProblems));
        change(path);
        QTRY_COMPARE_WITH_TIMEOUT(shownKinds(window), shown, kChangeSeenMs);
        // Works because the rows expect either no problem or one that counts as an error. A row
        // that expected just a warning would need its own value here.
        QCOMPARE(window.hasError(), !shown.isEmpty());
    }

    void aFileThatKeepsChangingIsCheckedAllTheSame()
    {
        testing_support::TempDir dir;
        const std::string path = dir.file("geografiya.txt");
        testing_support::writeBytes(path, kBroken);
        check::CheckWindow window({{path, "geografiya.txt"}});
        window.show();
        QTimer writer;
        // Writes every 50 ms, about twenty times in the unscaled limit of 1000 ms. A window that
        // put off its check anew at each change would not get to it while the writer runs.
        connect(&writer, &QTimer::timeout, [&path] { testing_support::writeBytes(path, kMended); });
        writer.start(50);
        QTRY_COMPARE_WITH_TIMEOUT(shownKinds(window), QStringList(), testing_support::scaledMs(1000));
    }

    void checkAgainChecksAtOnce()
    {
        testing_support::TempDir dir;
        const std::string path = dir.file("geografiya.txt");
        testing_support::writeBytes(path, kBroken);
        check::CheckWindow window({{path, "geografiya.txt"}});
        window.show();
        testing_support::writeBytes(path, kMended);
        auto* again = window.findChild<QPushButton*>(QStringLiteral("Recheck"));
        QCOMPARE(again->text(), QStringLiteral("Проверить снова"));
        QTest::mouseClick(again, Qt::LeftButton);
        // Compared without any waiting, unlike the tests of changes on disk: the check has to be
        // finished when the click returns.
        QCOMPARE(shownKinds(window), QStringList());
        QVERIFY(!window.hasError());
    }

    void copiesTheSelectedRowsAsTheReportPrintsThem()
    {
        testing_support::TempDir dir;
        const std::string path = dir.file("geografiya.txt");
        testing_support::writeBytes(path, kBroken);
        check::CheckWindow window({{path, "geografiya.txt"}});
        window.show();
        // Key events go to the focused widget of the active window, so the copy shortcut waits for
        // activation and then for the table's focus.
        QVERIFY(QTest::qWaitForWindowActive(&window, testing_support::qtWaitMs()));
        QTableWidget* table = problemsOf(window);
        table->setFocus();
        table->selectAll();
        QTest::keySequence(table, QKeySequence::Copy);
        const check::LabelFit labels;
        // With all rows selected, headings included, the clipboard must equal the whole report.
        // The expected text comes from checking the same file directly, without the window.
        QCOMPARE(
            QGuiApplication::clipboard()->text(),
            QString::fromStdString(check::formatReport("geografiya.txt", check::checkTest(path, labels))));
    }
};

// The class is declared in this .cpp, so the moc output is included at its end; QTEST_MAIN
// supplies main with the application object that widgets need.
QTEST_MAIN(TestCheckWindow)
#include "tst_check_window.moc"
