#include "vcl/OpenDialog.h"

#include <QFileDialog>

namespace vcl {

std::vector<std::string> chooseFiles(const std::string& caption, const std::string& folder)
{
    const QStringList chosen = QFileDialog::getOpenFileNames(
        nullptr, QString::fromStdString(caption), QString::fromStdString(folder),
        QStringLiteral("Тексты (*.txt);;Все файлы (*)"));
    std::vector<std::string> paths;
    for (const QString& path : chosen)
        paths.push_back(path.toStdString());
    return paths;
}

} // namespace vcl
