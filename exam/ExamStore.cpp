/*
 * Finds the folder that holds the exam's tests and results and checks that its owner, group and
 * rights are as required. findStore takes the path from the configuration, or the default when
 * there is none, then checks the folder, the group and the three folders inside; the first problem
 * ends the search and comes back as a Russian message with its cure. plainNameProblem stands apart
 * and judges a bare file name without touching the disk.
 */
#include "exam/ExamStore.h"

#include "runtime/FileNames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exam {
namespace {

// A configuration longer than this is not one line naming a folder.
constexpr std::size_t kMaxConfigBytes = 4096;

std::string configProblem(const std::string& path, const std::string& what, const std::string& mend)
{
    return "Файл настройки экзамена " + runtime::quoted(path) + " " + what + ": " + mend;
}

// The configuration's bytes, or the problem with it; nothing at all when it is missing.
std::variant<std::optional<std::string>, std::string> readConfig(const std::string& path)
{
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, O_NONBLOCK keeps the open from hanging on
    // a named pipe, O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A missing file is no problem and gives an empty optional. An empty file is different: it
        // gives an empty string, which findStore later refuses as badly written.
        if (errno == ENOENT)
            return std::optional<std::string>();
        if (errno == ELOOP)
            return configProblem(path, "— символическая ссылка",
                                 "замените её обычным файлом, принадлежащим root (mode 0644)");
        return configProblem(path, std::string("не открывается (") + std::strerror(errno) + ")",
                             "сделайте его обычным файлом root с mode 0644");
    }
    struct stat status {};
    std::string bytes;
    std::string problem;
    // The open descriptor is examined, not the path, so the owner and mode belong to the very file
    // that is read below, even if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0) {
        problem = configProblem(path, "не проверить", std::strerror(errno));
    } else if (!S_ISREG(status.st_mode)) {
        problem = configProblem(path, "— не обычный файл", "замените его обычным файлом root с mode 0644");
    } else if (status.st_uid != 0) {
        problem = configProblem(path, "принадлежит не root", "выполните sudo chown root: " + path);
    } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        problem = configProblem(path, "может изменить не только root", "выполните sudo chmod go-w " + path);
    } else {
        // One byte more than the limit, so that a full buffer proves the file too long while one
        // of exactly 4096 bytes passes.
        char buffer[kMaxConfigBytes + 1];
        std::size_t held = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buffer + held, sizeof buffer - held);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                problem = configProblem(path, std::string("не читается (") + std::strerror(errno) + ")",
                                        "проверьте диск");
                break;
            }
            if (got == 0)
                break;
            held += static_cast<std::size_t>(got);
            // Must be tested before the next read: with no room left, read would be asked for 0
            // bytes, return 0 and look like the end of the file.
            if (held == sizeof buffer) {
                problem = configProblem(path, "слишком длинный", "оставьте в нём одну строку store=ПАПКА");
                break;
            }
        }
        bytes.assign(buffer, held);
    }
    ::close(fd);
    if (!problem.empty())
        return problem;
    // The optional is spelled out because a plain string would select the variant's other
    // alternative, and the contents would be taken for a problem.
    return std::optional<std::string>(std::move(bytes));
}

// The store named by the configuration's bytes, or nothing when they are not one line
// `store=PATH` with PATH absolute.
std::optional<std::string> storeNamed(std::string_view config)
{
    std::optional<std::string> store;
    while (!config.empty()) {
        const std::size_t end = config.find('\n');
        std::string_view line = config.substr(0, end);
        // The last line may lack a newline; the rest is then set to empty, which ends the loop.
        config = end == std::string_view::npos ? std::string_view() : config.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        constexpr std::string_view kKey = "store=";
        // A second store line makes the whole configuration invalid instead of overriding the
        // first, and so does an unknown line.
        if (store || !line.starts_with(kKey))
            return std::nullopt;
        line.remove_prefix(kKey.size());
        // Blanks are not trimmed, so "store= /srv/exam" is refused for its first character. A zero
        // byte would end the path early in the system calls, which would then look at another
        // folder than the one named.
        if (line.empty() || line.front() != '/' || line.find('\0') != std::string_view::npos)
            return std::nullopt;
        store = std::string(line);
    }
    return store;
}

std::string storeProblem(const std::string& path, const std::string& what, const std::string& mend)
{
    return "Хранилище экзамена " + runtime::quoted(path) + " " + what + ": " + mend;
}

// The problem with the store's folder itself, or nothing.
std::optional<std::string> rootProblem(const std::string& root)
{
    struct stat status {};
    if (::stat(root.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return storeProblem(root, "не найдено",
                                "создайте папку: sudo install -d -o root -g root -m 0755 " + root);
        return storeProblem(root, std::string("не проверить (") + std::strerror(errno) + ")",
                            "сделайте его папкой root с mode 0755");
    }
    if (!S_ISDIR(status.st_mode))
        return storeProblem(root, "— не папка", "сделайте его папкой root с mode 0755");
    if (status.st_uid != 0)
        return storeProblem(root, "принадлежит не root", "выполните sudo chown root: " + root);
    if ((status.st_mode & S_IWOTH) != 0)
        return storeProblem(root, "открыто для записи всем", "выполните sudo chmod o-w " + root);
    return std::nullopt;
}

// The problem with one of the store's three folders, or nothing.
std::optional<std::string> folderProblem(const std::string& path, const std::string& group, gid_t groupId)
{
    // Mode 2770 gives owner and group full access and others none; its setgid bit makes files
    // created inside take the folder's group.
    const std::string make = "sudo install -d -o root -g " + group + " -m 2770 " + path;
    struct stat status {};
    // lstat does not follow links, so a link in place of the folder is seen as one and refused.
    // The store's root is checked with stat, which looks at the folder behind a link.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return "В хранилище экзамена нет папки " + runtime::quoted(path) + ": создайте её: " + make;
        return "Папку хранилища экзамена " + runtime::quoted(path) + " не проверить (" + std::strerror(errno)
               + "): сделайте её заново: " + make;
    }
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode))
        return runtime::quoted(path) + " в хранилище экзамена — не папка"
               + (S_ISLNK(status.st_mode) ? " (ссылка)" : "") + ": уберите это и создайте папку: " + make;
    if (status.st_gid != groupId)
        return "Папка хранилища экзамена " + runtime::quoted(path) + " принадлежит не группе " + group
               + ": выполните sudo chgrp " + group + " " + path;
    if ((status.st_mode & S_IRWXO) != 0)
        return "У папки хранилища экзамена " + runtime::quoted(path)
               + " есть права для всех: выполните sudo chmod o= " + path;
    return std::nullopt;
}

} // namespace

std::variant<Store, std::string> findStore(const ExamPaths& paths)
{
    auto config = readConfig(paths.configPath);
    if (auto* problem = std::get_if<std::string>(&config))
        return std::move(*problem);
    std::string root = paths.defaultStore;
    if (const auto& bytes = std::get<std::optional<std::string>>(config)) {
        const auto named = storeNamed(*bytes);
        // A configuration that is there but wrong stops the search; falling back to the default
        // would hide a typing error and use another store.
        if (!named)
            return configProblem(paths.configPath, "записан неверно",
                                 "оставьте в нём одну строку store=ПАПКА с абсолютным путём к папке");
        root = *named;
    }
    if (auto problem = rootProblem(root))
        return std::move(*problem);

    const struct group* entry = ::getgrnam(paths.group.c_str());
    if (!entry)
        return "Группы " + paths.group
               + " нет: переустановите пакет znanimetr или создайте её: sudo addgroup --system "
               + paths.group;
    // Copied at once, because getgrnam returns storage that a later lookup may overwrite.
    const gid_t groupId = entry->gr_gid;
    Store store(std::move(root), groupId);
    for (const std::string& folder : {store.testsDir(), store.resultsDir(), store.runningDir()}) {
        if (auto problem = folderProblem(folder, paths.group, groupId))
            return std::move(*problem);
    }
    return store;
}

// Returns only the reason, without the name, for the caller to build into a message. The name is
// in Windows-1251, where a byte is a character, so size() counts the characters the message speaks
// of.
std::optional<std::string> plainNameProblem(std::string_view cp1251)
{
    if (cp1251.empty())
        return "имя пустое";
    if (cp1251.size() > 255)
        return "имя длиннее 255 знаков";
    // Must come before the test for a leading dot, which would otherwise call these two hidden
    // files.
    if (cp1251 == "." || cp1251 == "..")
        return "«.» и «..» — не имена файлов";
    if (cp1251.front() == '.')
        return "имя начинается с точки: такой файл скрыт";
    for (const char byte : cp1251) {
        if (byte == '/')
            return "в имени есть «/»";
        // Where char is signed, Russian letters are negative and would pass for control
        // characters: "А" is 0xC0, which is -64 as a signed char but 192 after the cast.
        const auto code = static_cast<unsigned char>(byte);
        if (code < 32 || code == 127)
            return "в имени есть управляющий знак";
    }
    return std::nullopt;
}

} // namespace exam
