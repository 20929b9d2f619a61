// A results folder made from arbitrary bytes, as a pupil could leave it: files of any
// bytes and names, symbolic links to a file of the teacher's and out of the folder, FIFOs,
// subfolders, sparse files of any size. The folder reader must list each entry once, open
// no link, FIFO or folder, never read the teacher's file, read no more than the limits, and
// the journal must come out of whatever it read with every message free of control characters.
#include "journal/ClassJournal.h"
#include "journal/CsvWriter.h"
#include "journal/FolderReader.h"
#include "runtime/ShownText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kSecret = "the teacher's own secret";

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// A scratch place made once: the teacher's file beside the folder that is made anew each run.
struct Place {
    fs::path root;
    fs::path folder;
    fs::path secret;
};

const Place& place()
{
    static const Place made = [] {
        std::string pattern = (fs::temp_directory_path() / "znanimetr-folder-fuzz-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder");
        Place place{pattern, fs::path(pattern) / "class", fs::path(pattern) / "teacher's"};
        std::FILE* secret = std::fopen(place.secret.c_str(), "wb");
        require(secret != nullptr, "the teacher's file");
        std::fputs(kSecret, secret);
        std::fclose(secret);
        return place;
    }();
    return made;
}

enum class Kind { File, LinkToSecret, LinkOut, Fifo, Folder, Sparse };

// A name the folder can hold: no "/", no NUL, not "." or "..", not empty.
std::string entryName(FuzzedDataProvider& input)
{
    std::string name = input.ConsumeRandomLengthString(40);
    for (char& c : name) {
        if (c == '/' || c == '\0')
            c = '_';
    }
    if (name.empty() || name == "." || name == "..")
        name += "x";
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const Place& at = place();
    std::error_code ignored;
    fs::remove_all(at.folder, ignored);
    fs::create_directory(at.folder);

    std::map<std::string, Kind> made;
    std::map<std::string, std::string> written;
    const int entries = input.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < entries && input.remaining_bytes() > 0; ++i) {
        const std::string name = entryName(input);
        const auto kind = static_cast<Kind>(input.ConsumeIntegralInRange(0, 5));
        if (made.count(name))
            continue;
        const fs::path path = at.folder / name;
        bool ok = true;
        switch (kind) {
        case Kind::File: {
            const std::string bytes = input.ConsumeRandomLengthString(4096);
            std::FILE* out = std::fopen(path.c_str(), "wb");
            ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            if (out)
                std::fclose(out);
            written[name] = bytes;
            break;
        }
        case Kind::LinkToSecret:
            ok = ::symlink(at.secret.c_str(), path.c_str()) == 0;
            break;
        case Kind::LinkOut:
            ok = ::symlink("/etc/passwd", path.c_str()) == 0;
            break;
        case Kind::Fifo:
            ok = ::mkfifo(path.c_str(), 0666) == 0;
            break;
        case Kind::Folder:
            ok = ::mkdir(path.c_str(), 0755) == 0;
            break;
        case Kind::Sparse: {
            // Up to 64 GiB, none of it on the disk.
            const auto length = static_cast<off_t>(
                input.ConsumeIntegralInRange<std::uint64_t>(0, std::uint64_t(64) << 30));
            std::FILE* out = std::fopen(path.c_str(), "wb");
            ok = out && ::ftruncate(::fileno(out), length) == 0;
            if (out)
                std::fclose(out);
            break;
        }
        }
        if (ok)
            made[name] = kind;
    }

    const journal::FolderContents contents = journal::readFolder(at.folder.string(), {}, {});
    const std::vector<journal::FolderFile>& files = contents.files;
    require(files.size() == made.size(), "each entry once");
    std::size_t read = 0;
    for (const journal::FolderFile& file : files) {
        const auto found = made.find(file.name);
        require(found != made.end(), "only the folder's entries");
        require(file.bytes.find(kSecret) == std::string::npos || written.count(file.name),
                "the teacher's file never read");
        require(file.bytes.size() <= journal::kMaxResultsFileSize, "no file beyond the limit");
        read += file.bytes.size();
        if (found->second != Kind::File && found->second != Kind::Sparse)
            require(!file.unreadable.empty() && file.bytes.empty(), "links, FIFOs and folders unread");
        if (found->second == Kind::File && file.unreadable.empty())
            require(file.bytes == written[file.name], "a file read is its bytes");
    }
    require(read <= journal::kMaxFolderBytes, "no more than the folder's limit");

    const journal::ClassJournal journalMade = journal::buildJournal(contents, nullptr);
    for (const journal::SkippedFile& skipped : journalMade.skipped) {
        const std::string line = runtime::shownText(skipped.name) + ": " + runtime::shownText(skipped.why);
        for (const char c : line)
            require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "no control character in a message");
    }
    journal::journalCsv(journalMade);
    return 0;
}
