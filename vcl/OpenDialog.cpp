/*
 * Asks the user for files or folders through Qt's file dialogs, converting between UTF-8
 * std::string and QString on the way in and out. The first three functions use Qt's ready-made
 * static dialogs, where cancelling shows as an empty result. chooseOptionalFile builds its own
 * dialog to add a third answer, and returns which of the three was given along with the path.
 */
#include "vcl/OpenDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

namespace vcl {
namespace {

const QString kFilter = QStringLiteral("Тексты (*.txt);;Все файлы (*)");

// exec()'s result for the button that leaves the file out: neither accepted nor rejected.
constexpr int kLeftOut = QDialog::Accepted + 1;

} // namespace

std::vector<std::string> chooseFiles(const std::string& caption, const std::string& folder)
{
    const QStringList chosen = QFileDialog::getOpenFileNames(nullptr, QString::fromStdString(caption),
                                                             QString::fromStdString(folder), kFilter);
    std::vector<std::string> paths;
    for (const QString& path : chosen)
        paths.push_back(path.toStdString());
    return paths;
}

std::string chooseFolder(const std::string& caption, const std::string& folder)
{
    return QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(caption),
                                             QString::fromStdString(folder))
        .toStdString();
}

std::string chooseNewFile(const std::string& caption, const std::string& suggested, const std::string& filter)
{
    return QFileDialog::getSaveFileName(nullptr, QString::fromStdString(caption),
                                        QString::fromStdString(suggested), QString::fromStdString(filter))
        .toStdString();
}

OptionalFile chooseOptionalFile(const std::string& caption, const std::string& folder,
                                const std::string& leaveOut)
{
    QFileDialog dialog(nullptr, QString::fromStdString(caption), QString::fromStdString(folder), kFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own chooser: a desktop's native one cannot take another button.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The button box belongs to Qt's own chooser, so the option above has to be set before it is
    // looked up.
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QPushButton* without = buttons->addButton(QString::fromStdString(leaveOut), QDialogButtonBox::ActionRole);
    without->setObjectName(QStringLiteral("LeaveOut"));
    // Keeps Enter from pressing this button when the focus is on it.
    without->setAutoDefault(false);
    QDialog& asDialog = dialog; // QFileDialog keeps done() to itself; QDialog's is public
    // An ActionRole button neither accepts nor rejects the dialog, so the click must close it
    // itself; done() makes exec() return kLeftOut.
    QObject::connect(without, &QPushButton::clicked, &dialog, [&asDialog] { asDialog.done(kLeftOut); });

    switch (dialog.exec()) {
    case QDialog::Accepted:
        // value(0) gives an empty string, not an out-of-range access, should the list be empty.
        return {OptionalFile::Answer::Chosen, dialog.selectedFiles().value(0).toStdString()};
    case kLeftOut:
        return {OptionalFile::Answer::LeftOut, {}};
    default:
        return {OptionalFile::Answer::Cancelled, {}};
    }
}

} // namespace vcl
