// The checker's window: each problem of the checked tests on a row of its own, errors and
// warnings told apart by an icon and a colour, each with its kind from the diagnostics
// table. The files are checked again on «Проверить снова», and by themselves when one of
// them changes on disk: written in place, or replaced by an editor's rename.
#pragma once

#include "check/LabelFit.h"
#include "check/Problem.h"

#include <QDialog>
#include <QFileSystemWatcher>
#include <QTimer>

#include <string>
#include <vector>

class QLabel;
class QTableWidget;

namespace check {

struct CheckedFile {
    // As the system gives it (UTF-8).
    std::string path;
    // How the window names it.
    std::string shownName;
};

class CheckWindow : public QDialog {
public:
    // Checks the files at once. Needs a QApplication.
    explicit CheckWindow(std::vector<CheckedFile> files, QWidget* parent = nullptr);

    // Checks every file now and shows what is found.
    void recheck();
    // Whether the last check found an error in some file.
    bool hasError() const;

private:
    // What a file on disk is at one moment: a file replaced, written or removed differs.
    struct Stamp {
        bool exists = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modifiedNs = 0;
        long long changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const std::string& path);

    void watch();
    void fileChanged();
    void folderChanged();
    void addRows(std::size_t index, const TestReport& report);
    void fitRows();
    void copySelected() const;

    std::vector<CheckedFile> m_files;
    std::vector<TestReport> m_reports;
    std::vector<Stamp> m_stamps;
    // Where each file's rows start: its own, then one a problem.
    std::vector<int> m_fileRows;
    LabelFit m_labels;
    QFileSystemWatcher m_watcher;
    // Editors save in several steps: the check waits a moment after the first.
    QTimer m_settle;
    QTableWidget* m_problems;
    QLabel* m_summary;
};

} // namespace check
