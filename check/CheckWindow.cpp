#include "check/CheckWindow.h"

#include "check/Report.h"
#include "check/TestChecker.h"
#include "runtime/RussianCount.h"
#include "runtime/ShownText.h"
#include "vcl/QtConvert.h"
#include "window/Form1Layout.h"

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <set>

namespace check {
namespace {

enum Column { kLine, kKind, kMessage };

constexpr int kSettleMs = 200;

// Dark enough to read on white, and apart at a glance.
const QColor kErrorColour(0xB0, 0x00, 0x00);
const QColor kWarningColour(0x8A, 0x5A, 0x00);

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QString severityName(Severity severity)
{
    return fromUtf8(std::string(severityWord(severity)));
}

// An icon beside a text of several lines stands at its first line.
class IconAtTop : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationAlignment = Qt::AlignLeft | Qt::AlignTop;
    }
};

QIcon severityIcon(const QStyle& style, Severity severity)
{
    return style.standardIcon(severity == Severity::Error ? QStyle::SP_MessageBoxCritical
                                                          : QStyle::SP_MessageBoxWarning);
}

std::string summary(const std::vector<TestReport>& reports)
{
    std::int64_t errors = 0;
    std::int64_t warnings = 0;
    for (const TestReport& report : reports) {
        for (const Problem& problem : report.problems)
            ++(problem.severity() == Severity::Error ? errors : warnings);
    }
    if (errors == 0 && warnings == 0)
        return "Ошибок и предупреждений нет";
    std::string text;
    if (errors)
        text = runtime::counted(errors, "ошибка", "ошибки", "ошибок");
    if (warnings)
        text += (text.empty() ? "" : ", ")
                + runtime::counted(warnings, "предупреждение", "предупреждения", "предупреждений");
    return text;
}

} // namespace

CheckWindow::CheckWindow(std::vector<CheckedFile> files, QWidget* parent)
    : QDialog(parent)
    , m_files(std::move(files))
    , m_reports(m_files.size())
    , m_stamps(m_files.size())
    , m_fileRows(m_files.size())
    , m_problems(new QTableWidget(0, 3, this))
    , m_summary(new QLabel(this))
{
    setObjectName(QStringLiteral("CheckWindow"));
    setWindowTitle(QStringLiteral("Проверка теста"));
    resize(900, 480);

    m_problems->setObjectName(QStringLiteral("Problems"));
    m_problems->setAccessibleName(QStringLiteral("Найденное в тесте"));
    m_problems->setFont(vcl::toQFont(window::kFormFont));
    m_problems->setHorizontalHeaderLabels(
        {QStringLiteral("Строка"), QStringLiteral("Что"), QStringLiteral("Подробно и как исправить")});
    m_problems->verticalHeader()->hide();
    m_problems->setShowGrid(false);
    m_problems->setWordWrap(true);
    m_problems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_problems->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_problems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_problems->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = m_problems->horizontalHeader();
    header->setStretchLastSection(true);
    const QFontMetrics metrics(m_problems->font());
    m_problems->setColumnWidth(kLine, metrics.horizontalAdvance(QStringLiteral("Строка 00")));
    m_problems->setColumnWidth(kKind, 20 * metrics.averageCharWidth()
                                          + style()->pixelMetric(QStyle::PM_SmallIconSize));
    m_problems->setItemDelegate(new IconAtTop(m_problems));
    // Long messages wrap: the rows grow and shrink with the columns' widths.
    connect(header, &QHeaderView::sectionResized, this, [this] { fitRows(); });

    // Ctrl+C copies the selected rows as the command line's report prints them.
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, [this] { copySelected(); });
    m_problems->addAction(copy);

    m_summary->setObjectName(QStringLiteral("Summary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("Закрыть"));
    close->setIcon({}); // as the program's other dialogs: no button icons
    auto* again = buttons->addButton(QStringLiteral("Проверить снова"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("Recheck"));
    again->setAutoDefault(false);
    connect(again, &QPushButton::clicked, this, [this] { recheck(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_problems);
    layout->addWidget(m_summary);
    layout->addWidget(buttons);

    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { recheck(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { fileChanged(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });

    recheck();
}

void CheckWindow::recheck()
{
    m_settle.stop();
    watch();
    m_problems->setRowCount(0);
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        // Stamped before reading: a change made while the file is read is seen as one.
        m_stamps[i] = stampOf(m_files[i].path);
        m_reports[i] = checkTest(m_files[i].path, m_labels);
        addRows(i, m_reports[i]);
    }
    fitRows();
    m_summary->setText(fromUtf8(summary(m_reports)) + QStringLiteral(". Проверено в ")
                       + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))
                       + QStringLiteral("; при каждом изменении файла проверка повторится сама."));
}

bool CheckWindow::hasError() const
{
    for (const TestReport& report : m_reports) {
        if (report.hasError())
            return true;
    }
    return false;
}

CheckWindow::Stamp CheckWindow::stampOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    constexpr long long kNs = 1'000'000'000;
    return {true,
            static_cast<unsigned long long>(status.st_dev),
            static_cast<unsigned long long>(status.st_ino),
            static_cast<long long>(status.st_size),
            status.st_mtim.tv_sec * kNs + status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec * kNs + status.st_ctim.tv_nsec};
}

// The files themselves, and the folders they are in: an editor that saves by renaming a new
// file over the old one ends the old file's watch, and the folder tells when the name is
// back.
void CheckWindow::watch()
{
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    std::set<QString> paths;
    for (const CheckedFile& file : m_files) {
        const QFileInfo info(fromUtf8(file.path));
        if (info.exists())
            paths.insert(info.absoluteFilePath());
        paths.insert(info.absolutePath());
    }
    for (const QString& path : paths) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}

// A checked file changed: checked again a moment after the first change, so that an editor's
// save in several steps is read whole, and a file that keeps changing is still checked.
void CheckWindow::fileChanged()
{
    watch();
    if (!m_settle.isActive())
        m_settle.start();
}

// Anything in the folders (a pupil's results file, an editor's backup) wakes the watcher:
// only a checked file that is not what it was is checked again.
void CheckWindow::folderChanged()
{
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (stampOf(m_files[i].path) != m_stamps[i]) {
            fileChanged();
            return;
        }
    }
    watch();
}

// One row that names the file and tells what the quiz will make of it, then one a problem.
void CheckWindow::addRows(std::size_t index, const TestReport& report)
{
    auto addRow = [&] {
        const int row = m_problems->rowCount();
        m_problems->insertRow(row);
        for (int column : {kLine, kKind, kMessage})
            m_problems->setItem(row, column, new QTableWidgetItem);
        return row;
    };
    auto cell = [&](int row, int column) { return m_problems->item(row, column); };

    const int fileRow = addRow();
    m_fileRows[index] = fileRow;
    m_problems->setSpan(fileRow, kLine, 1, 3);
    cell(fileRow, kLine)
        ->setText(fromUtf8(runtime::shownText(m_files[index].shownName) + ": " + verdict(report)));
    QFont bold = m_problems->font();
    bold.setBold(true);
    cell(fileRow, kLine)->setFont(bold);

    for (const Problem& problem : report.problems) {
        const Severity severity = problem.severity();
        const int row = addRow();
        if (problem.line)
            cell(row, kLine)->setText(QString::number(problem.line));
        cell(row, kLine)->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
        cell(row, kKind)->setIcon(severityIcon(*style(), severity));
        const QString kind = fromUtf8(std::string(diagnosticInfo(problem.id).text));
        cell(row, kKind)->setText(kind);
        cell(row, kKind)->setToolTip(severityName(severity));
        // What the icon and the colour say, for a screen reader.
        cell(row, kKind)
            ->setData(Qt::AccessibleTextRole, severityName(severity) + QStringLiteral(": ") + kind);
        cell(row, kKind)->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        cell(row, kMessage)->setText(fromUtf8(problem.message));
        cell(row, kMessage)->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        for (int column : {kLine, kKind, kMessage})
            cell(row, column)->setForeground(severity == Severity::Error ? kErrorColour : kWarningColour);
    }
}

// A file's row spans the table: it wraps at the table's width, not at its first column's.
void CheckWindow::fitRows()
{
    for (int row = 0; row < m_problems->rowCount(); ++row) {
        if (m_problems->columnSpan(row, kLine) == 1) {
            m_problems->resizeRowToContents(row);
            continue;
        }
        const QTableWidgetItem* file = m_problems->item(row, kLine);
        const QFontMetrics metrics(file->font());
        const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        const QRect text = metrics.boundingRect(QRect(0, 0, m_problems->viewport()->width() - margins, 0),
                                                Qt::TextWordWrap, file->text());
        m_problems->setRowHeight(row, text.height() + margins);
    }
}

// Each file's selected problems, then its last line if its own row is selected: all rows
// selected give the report the command line prints.
void CheckWindow::copySelected() const
{
    const QItemSelectionModel* selection = m_problems->selectionModel();
    std::string text;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        const std::string name = runtime::shownText(m_files[i].shownName);
        const int fileRow = m_fileRows[i];
        for (std::size_t j = 0; j < m_reports[i].problems.size(); ++j) {
            if (selection->isRowSelected(fileRow + 1 + static_cast<int>(j)))
                text += formatProblem(name, m_reports[i].problems[j]) + "\n";
        }
        if (selection->isRowSelected(fileRow))
            text += name + ": " + verdict(m_reports[i]) + "\n";
    }
    if (!text.empty())
        QGuiApplication::clipboard()->setText(fromUtf8(text));
}

} // namespace check
