#include "vcl/OpenDialog.h"

#include <QFileDialog>

namespace vcl {
namespace {

const QString kFilter = QStringLiteral("Тексты (*.txt);;Все файлы (*)");

} // namespace

std::vector<std::string> chooseFiles(const std::string& caption, const std::string& folder)
{
    const QStringList chosen = QFileDialog::getOpenFileNames(
        nullptr, QString::fromStdString(caption), QString::fromStdString(folder), kFilter);
    std::vector<std::string> paths;
    for (const QString& path : chosen)
        paths.push_back(path.toStdString());
    return paths;
}

std::string chooseFile(const std::string& caption, const std::string& folder)
{
    return QFileDialog::getOpenFileName(nullptr, QString::fromStdString(caption),
                                        QString::fromStdString(folder), kFilter)
        .toStdString();
}

std::string chooseFolder(const std::string& caption, const std::string& folder)
{
    return QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(caption),
                                             QString::fromStdString(folder))
        .toStdString();
}

std::string chooseNewFile(const std::string& caption, const std::string& suggested,
                          const std::string& filter)
{
    return QFileDialog::getSaveFileName(nullptr, QString::fromStdString(caption),
                                        QString::fromStdString(suggested), QString::fromStdString(filter))
        .toStdString();
}

} // namespace vcl
