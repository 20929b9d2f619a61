#include "runtime/TextFile.h"

#include "runtime/Cp1251.h"
#include "runtime/IoError.h"
#include "runtime/NumberedBackup.h"
#include "runtime/Numbers.h"
#include "runtime/SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace runtime {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// The most bytes held for input at once: a line longer than that fails to read as out of
// memory, before the system runs out of it.
constexpr std::size_t kMostHeld = std::size_t{2} << 30;
constexpr std::size_t kMaxNumberLength = 32;
constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kLineEnd = "\r\n";

// memchr, for a range that may be empty with no buffer behind it yet.
const void* find(const char* from, char byte, std::size_t size)
{
    return size == 0 ? nullptr : std::memchr(from, byte, size);
}

bool isBlank(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; });
}

// Every file open now: to write out what is buffered when the process exits.
std::vector<TextFile*>& openFiles()
{
    static std::vector<TextFile*> files;
    return files;
}

// An open-file-description lock on the whole file, taken without waiting: shared for
// reading, exclusive for writing. It lasts until the descriptor is closed.
bool lockWholeFile(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return systemCalls().lock(fd, F_OFD_SETLK, &lock) == 0;
}

} // namespace

TextFile::~TextFile()
{
    writeOutReporting();
    closeDescriptor();
}

void TextFile::writeOutReporting() noexcept
{
    if (m_mode != Mode::Output)
        return;
    try {
        writeBuffered(Flush::Everything);
        if (systemCalls().sync(m_fd) != 0)
            throw EInOutError(ioErrorFromErrno(errno, IoOperation::Write));
    } catch (const EInOutError& error) {
        std::fprintf(stderr, "znanimetr: %s could not be written out: %s\n", cp1251ToUtf8(m_name).c_str(),
                     error.what());
    }
}

void TextFile::assign(std::string_view cp1251Name)
{
    m_name = cp1251Name;
}

void TextFile::reset() noexcept
{
    writeOutReporting();
    closeDescriptor();
    const std::string path = cp1251ToUtf8(m_name);
    const int fd = systemCalls().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
        return;
    struct stat status {};
    // A folder, a FIFO, a socket or a device is not read; nor a file being written.
    if (systemCalls().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !lockWholeFile(fd, F_RDLCK)) {
        systemCalls().close(fd);
        return;
    }
    adopt(fd, Mode::Input);
    m_sizeWhenOpened = static_cast<std::size_t>(status.st_size);
}

void TextFile::rewrite()
{
    if (isOpen())
        close();
    if (isBlank(m_name))
        throw EInOutError(kInvalidFilename);
    const std::string path = cp1251ToUtf8(m_name);
    if (const int fd = createNew(path); fd != kNotTaken) {
        adopt(fd, Mode::Output);
        return;
    }
    // The name is taken. Nothing changes before the file there is known to be safe to
    // move: read-locked, so that only a quiz still writing it holds it back, never a reader.
    const int held = openExisting(path);
    int refusal = 0;
    struct stat status {};
    if (systemCalls().fstat(held, &status) != 0)
        refusal = ioErrorFromErrno(errno, IoOperation::Create); // NOLINT(bugprone-branch-clone)
    else if (S_ISDIR(status.st_mode))
        refusal = kAccessDenied;
    else if (!S_ISREG(status.st_mode))
        refusal = kFileNotOpenForOutput;
    else if (isOpenForReadingHere(status))
        refusal = kSharingViolation;
    else if (status.st_uid == ::geteuid() && status.st_size == 0) {
        // An empty file of this account's own is taken as it is.
        if (const int fd = openOwnEmpty(path, status, refusal); fd != kNotTaken) {
            systemCalls().close(held);
            adopt(fd, Mode::Output);
            return;
        }
    }
    if (refusal == 0 && !lockWholeFile(held, F_RDLCK)) // a quiz is writing it
        refusal = kSharingViolation;
    else if (refusal == 0 && systemCalls().fstat(held, &status) != 0) // its size now no quiz writes it
        refusal = ioErrorFromErrno(errno, IoOperation::Create);
    if (refusal != 0) {
        systemCalls().close(held);
        throw EInOutError(refusal);
    }
    adopt(replaceKeepingBackup(path, held, status), Mode::Output);
}

bool TextFile::isOpenForReadingHere(const struct stat& file)
{
    return std::any_of(openFiles().begin(), openFiles().end(), [&](const TextFile* open) {
        struct stat status {};
        return open->m_mode == Mode::Input && systemCalls().fstat(open->m_fd, &status) == 0
               && status.st_dev == file.st_dev && status.st_ino == file.st_ino;
    });
}

int TextFile::openOwnEmpty(const std::string& path, const struct stat& seen, int& refusal)
{
    const int fd = systemCalls().open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) // made read-only, or gone: it is moved aside like any other, or refused there
        return kNotTaken;
    struct stat status {};
    if (systemCalls().fstat(fd, &status) != 0)
        refusal = ioErrorFromErrno(errno, IoOperation::Create);
    else if (status.st_dev != seen.st_dev || status.st_ino != seen.st_ino || !lockWholeFile(fd, F_WRLCK))
        refusal = kSharingViolation; // replaced meanwhile, or held by another program
    else if (systemCalls().fstat(fd, &status) == 0 && status.st_size == 0)
        return fd;
    // Replaced or held (refused by the caller), or written meanwhile (kept aside).
    systemCalls().close(fd);
    return kNotTaken;
}

int TextFile::openExisting(const std::string& path)
{
    const int fd = systemCalls().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0 && errno == ENOENT) // another program moved it away since
        throw EInOutError(kSharingViolation);
    if (fd < 0)
        throwOpenError(path, errno);
    return fd;
}

int TextFile::createNew(const std::string& path)
{
    // Never through a symbolic link, and never group- or other-writable, whatever the
    // umask: no classmate may write into it.
    const int fd = systemCalls().open(
        path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST)
        return kNotTaken;
    if (fd < 0)
        throwOpenError(path, errno);
    if (!lockWholeFile(fd, F_WRLCK)) { // another program opened the new file first
        systemCalls().close(fd);
        throw EInOutError(kSharingViolation);
    }
    return fd;
}

void TextFile::throwOpenError(const std::string& path, int error)
{
    if (error == ENXIO) // a FIFO that nobody reads, a socket, a device that is not there
        throw EInOutError(kFileNotOpenForOutput);
    struct stat status {};
    if (error == ELOOP && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        throw EInOutError(kAccessDenied);
    throw EInOutError(ioErrorFromErrno(error, IoOperation::Create));
}

int TextFile::replaceKeepingBackup(const std::string& path, int heldFd, const struct stat& held)
{
    // Each step leaves the earlier file whole under one of its two names: it is moved only
    // while locked and only while `path` still names it, and the new file comes under
    // `path` only where `path` is free.
    int refusal = 0;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        refusal = kSharingViolation; // another program moved it aside meanwhile
    else if (const int error = moveToNumberedBackup(path); error != 0)
        refusal = ioErrorFromErrno(error, IoOperation::Create);
    systemCalls().close(heldFd);
    if (refusal != 0)
        throw EInOutError(refusal);
    const int fd = createNew(path);
    if (fd == kNotTaken) // another program made the name anew meanwhile
        throw EInOutError(kSharingViolation);
    return fd;
}

void TextFile::adopt(int fd, Mode mode)
{
    m_fd = fd;
    m_mode = mode;
    openFiles().push_back(this);
    static const bool writtenOutAtExit = std::atexit([] { writeOutEveryFile(); }) == 0;
    (void)writtenOutAtExit;
}

void TextFile::writeOutEveryFile() noexcept
{
    const std::vector<TextFile*> files = openFiles(); // closing takes each out of the list
    for (TextFile* file : files) {
        file->writeOutReporting();
        file->closeDescriptor();
    }
}

void TextFile::makeRoom()
{
    const std::size_t kept = m_readEnd - m_readPos;
    // Twice what the line being read holds so far: what is read ahead stays within that.
    std::size_t capacity = std::max(kReadChunk, 2 * kept);
    if (m_sizeWhenOpened > m_fileOffset)
        capacity = std::min(capacity, kept + (m_sizeWhenOpened - m_fileOffset) + 1);
    if (capacity > kMostHeld)
        throw std::bad_alloc();
    if (m_buffersPinned) {
        FileBuffer fresh;
        fresh.reserve(capacity, 0);
        std::memcpy(fresh.data(), m_input.data() + m_readPos, kept);
        m_retired.push_back(std::move(m_input));
        m_input = std::move(fresh);
    } else if (2 * m_readPos >= m_readEnd && m_readPos > 0) {
        // Mostly bytes read past: the rest moves down instead.
        std::memmove(m_input.data(), m_input.data() + m_readPos, kept);
        m_input.reserve(capacity, kept);
    } else {
        m_input.reserve(m_readPos + capacity, m_readEnd);
        return;
    }
    m_readPos = 0;
    m_readEnd = kept;
    m_linesEnd = 0;
}

bool TextFile::readMore()
{
    if (m_atEnd)
        return false;
    try {
        if (m_readEnd == m_input.capacity())
            makeRoom();
    } catch (const std::bad_alloc&) {
        throw EInOutError(ioErrorFromErrno(ENOMEM, IoOperation::Read));
    }
    const std::size_t room = std::min(m_input.capacity() - m_readEnd, m_readLimit - m_fileOffset);
    if (m_fileOffset >= m_readLimit && m_fileOffset < m_sizeWhenOpened)
        m_stoppedAtLimit = true;
    for (;;) {
        const ssize_t count = room == 0 ? 0 : systemCalls().read(m_fd, m_input.data() + m_readEnd, room);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw EInOutError(ioErrorFromErrno(errno, IoOperation::Read));
        if (count == 0) {
            m_atEnd = true;
            return false;
        }
        m_readEnd += static_cast<std::size_t>(count);
        m_fileOffset += static_cast<std::size_t>(count);
        return true;
    }
}

void TextFile::bufferLines(std::size_t count)
{
    requireInput();
    try {
        // Offsets from the reading position, which moves only when the bytes do.
        std::size_t scanned = 0;
        std::size_t lineFeeds = 0;
        bool highBytes = false;
        std::size_t end = 0;
        for (;;) {
            const std::size_t start = m_readPos;
            const auto scan = m_lineBytes.scan(m_input.data(), start + scanned, m_readEnd, count - lineFeeds);
            lineFeeds += scan.lineFeeds;
            highBytes = highBytes || scan.highBytes;
            if (lineFeeds == count) {
                end = scan.end - start;
                break;
            }
            scanned = m_readEnd - start;
            if (!readMore()) {
                end = m_readEnd - m_readPos;
                break;
            }
            if (m_readPos != start) // moved: marked afresh
                scanned = lineFeeds = 0, highBytes = false;
        }
        m_buffersPinned = true;
        const std::size_t start = m_readPos;
        std::size_t stop = start + end;
        m_linesEncoding = highBytes ? textEncoding(std::string_view(m_input.data() + start, stop - start))
                                    : TextEncoding::Cp1251;
        if (m_linesEncoding == TextEncoding::Utf8Russian)
            stop = convertLines(start, stop);
        m_lineBytes.reserve(stop);
        m_lineBytes.markEnd(stop);
        m_linesEnd = stop;
    } catch (const std::bad_alloc&) {
        throw EInOutError(ioErrorFromErrno(ENOMEM, IoOperation::Read));
    }
}

std::size_t TextFile::convertLines(std::size_t start, std::size_t stop)
{
    char* const bytes = m_input.data();
    std::vector<runtime::UnmappedCharacter> unmapped;
    const std::size_t size = convertUtf8ToCp1251InPlace(bytes + start, stop - start, unmapped);
    // What was read ahead moves up to the converted lines' new end.
    std::memmove(bytes + start + size, bytes + stop, m_readEnd - stop);
    m_readEnd -= stop - start - size;
    std::size_t line = m_lineNumber;
    std::size_t counted = start;
    for (const auto& character : unmapped) {
        line += static_cast<std::size_t>(std::count(bytes + counted, bytes + start + character.offset, '\n'));
        counted = start + character.offset;
        m_unmapped.push_back({line, character.character});
    }
    m_lineBytes.scan(bytes, start, start + size, SIZE_MAX);
    return start + size;
}

void TextFile::skipHole() noexcept
{
    // Not before the first read: a file without holes costs no more calls.
    if (m_atEnd || m_readPos != m_readEnd || m_fileOffset == 0 || m_fileOffset >= m_readLimit)
        return;
    const auto here = static_cast<off_t>(m_fileOffset);
    off_t data = systemCalls().seek(m_fd, here, SEEK_DATA);
    if (data < 0 && errno == ENXIO) // holes to the end
        data = systemCalls().seek(m_fd, 0, SEEK_END);
    if (data <= here) // no hole here, or none the file system tells of
        return;
    const std::size_t next = std::min(static_cast<std::size_t>(data), m_readLimit);
    if (systemCalls().seek(m_fd, static_cast<off_t>(next), SEEK_SET) >= 0)
        m_fileOffset = next;
    else
        systemCalls().seek(m_fd, here, SEEK_SET);
}

std::string TextFile::firstBytes(std::size_t count) const
{
    requireInput();
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t read = systemCalls().readAt(m_fd, bytes.data() + done, count - done,
                                                  static_cast<off_t>(done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw EInOutError(ioErrorFromErrno(errno, IoOperation::Read));
        if (read == 0)
            break;
        done += static_cast<std::size_t>(read);
    }
    bytes.resize(done);
    return bytes;
}

void TextFile::stopReadingAfter(std::size_t bytes) noexcept
{
    const std::size_t held = m_readEnd - m_readPos;
    const std::size_t next = m_fileOffset - std::min(held, m_fileOffset); // the next unread byte's offset
    m_readLimit = std::max(m_fileOffset, next + std::min(bytes, SIZE_MAX - next));
}

void TextFile::requireInput() const
{
    if (m_mode != Mode::Input)
        throw EInOutError(kFileNotOpenForInput);
}

void TextFile::requireOutput() const
{
    if (m_mode != Mode::Output)
        throw EInOutError(kFileNotOpenForOutput);
}

std::int32_t TextFile::readInteger()
{
    requireInput();
    for (;;) {
        const char* const from = m_input.data() + m_readPos;
        const char* const end = m_input.data() + m_readEnd;
        const char* const stop = std::find_if(from, end,
                                              [](char c) { return static_cast<unsigned char>(c) > ' '; });
        m_lineNumber += static_cast<std::size_t>(std::count(from, stop, '\n'));
        m_readPos += static_cast<std::size_t>(stop - from);
        if (m_readPos < m_readEnd)
            break;
        skipHole();
        if (!readMore())
            return 0;
    }
    std::size_t length = 0;
    for (;;) {
        const char* const bytes = m_input.data() + m_readPos;
        const std::size_t held = m_readEnd - m_readPos;
        while (length < held && (length < kMaxNumberLength)
               && static_cast<unsigned char>(bytes[length]) > ' ')
            ++length;
        if (length < held || length == kMaxNumberLength || !readMore())
            break;
    }
    const auto value = strToInt(std::string_view(m_input.data() + m_readPos, length));
    m_readPos += length;
    if (!value)
        throw EInOutError(kInvalidNumericInput);
    return *value;
}

std::string_view TextFile::readStringSlowly()
{
    requireInput();
    // The whole line in memory, through its LF.
    std::size_t lineFeed = 0;
    for (std::size_t searched = 0;;) {
        const char* const from = m_input.data() + m_readPos;
        const std::size_t held = m_readEnd - m_readPos;
        if (const void* found = find(from + searched, '\n', held - searched)) {
            lineFeed = static_cast<std::size_t>(static_cast<const char*>(found) - from);
            break;
        }
        searched = held;
        if (!readMore()) {
            lineFeed = m_readEnd - m_readPos;
            break;
        }
    }
    m_buffersPinned = true;
    // The text stops at a Ctrl-Z; every CR in it is dropped, the rest moving up over it.
    char* const text = m_input.data() + m_readPos;
    const void* ctrlZ = find(text, kCtrlZ, lineFeed);
    const std::size_t stop = ctrlZ ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - text)
                                   : lineFeed;
    std::size_t length = 0;
    for (std::size_t from = 0; from < stop;) {
        const void* cr = find(text + from, '\r', stop - from);
        const std::size_t to = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text) : stop;
        std::memmove(text + length, text + from, to - from);
        length += to - from;
        from = to + 1;
    }
    // The bytes moved over lie behind the reading position: nothing reads them again.
    m_readPos += stop;
    return {text, length};
}

void TextFile::skipLineSlowly()
{
    requireInput();
    for (;;) {
        const char* const from = m_input.data() + m_readPos;
        if (const void* lineFeed = find(from, '\n', m_readEnd - m_readPos)) {
            m_readPos += static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) + 1;
            ++m_lineNumber;
            return;
        }
        m_readPos = m_readEnd;
        skipHole();
        if (!readMore())
            return;
    }
}

void TextFile::write(std::string_view text)
{
    requireOutput();
    append(text);
}

void TextFile::write(std::int32_t value)
{
    write(intToStr(value));
}

void TextFile::writeLineEnd()
{
    requireOutput();
    m_writeBuffer.append(kLineEnd);
    writeUnit(Flush::WholeBlocks);
    m_unitStart = m_written + m_writeBuffer.size();
}

void TextFile::writeRecord(std::initializer_list<std::string_view> lines)
{
    requireOutput();
    for (const std::string_view line : lines)
        m_writeBuffer.append(line).append(kLineEnd);
    writeUnit(Flush::Everything);
    m_unitStart = m_written + m_writeBuffer.size();
}

void TextFile::append(std::string_view bytes)
{
    m_writeBuffer.append(bytes);
    writeUnit(Flush::WholeBlocks);
}

void TextFile::writeUnit(Flush flush)
{
    try {
        writeBuffered(flush);
    } catch (const EInOutError&) {
        takeBackUnit();
        throw;
    }
}

void TextFile::writeBuffered(Flush flush)
{
    if (!cutBack())
        throw EInOutError(ioErrorFromErrno(errno, IoOperation::Write));
    const std::size_t size = m_writeBuffer.size();
    const std::size_t due = flush == Flush::Everything ? size : size - size % kBufferSize;
    std::size_t done = 0;
    while (done < due) {
        const ssize_t count = systemCalls().write(m_fd, m_writeBuffer.data() + done, due - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : ENOSPC;
            m_writeBuffer.erase(0, done);
            m_written += done;
            throw EInOutError(ioErrorFromErrno(error, IoOperation::Write));
        }
        done += static_cast<std::size_t>(count);
    }
    m_writeBuffer.erase(0, done);
    m_written += done;
}

void TextFile::takeBackUnit() noexcept
{
    if (m_written <= m_unitStart) {
        m_writeBuffer.resize(m_unitStart - m_written);
        return;
    }
    // Part of the unit is on the disk already, in blocks written before the one that failed.
    m_writeBuffer.clear();
    m_written = m_unitStart;
    m_cutDue = true;
    const int error = errno;
    cutBack(); // when this fails, the next write or the close tries again first
    errno = error;
}

bool TextFile::cutBack() noexcept
{
    if (!m_cutDue)
        return true;
    const auto length = static_cast<off_t>(m_written);
    if (systemCalls().truncate(m_fd, length) != 0 || systemCalls().seek(m_fd, length, SEEK_SET) != length)
        return false;
    m_cutDue = false;
    return true;
}

void TextFile::close()
{
    if (m_mode == Mode::Closed)
        throw EInOutError(kFileNotOpen);
    int syncError = 0;
    if (m_mode == Mode::Output) {
        writeBuffered(Flush::Everything);
        if (systemCalls().sync(m_fd) != 0)
            syncError = errno;
    }
    const IoOperation operation = m_mode == Mode::Output ? IoOperation::Write : IoOperation::Read;
    const int fd = m_fd;
    m_fd = -1;
    closeDescriptor();
    // Don't retry close in case of EINTR: the descriptor is gone either way.
    const bool closed = systemCalls().close(fd) == 0 || errno == EINTR;
    // A failed sync is not tried again: the system reports each lost write once.
    if (syncError != 0)
        throw EInOutError(ioErrorFromErrno(syncError, operation));
    if (!closed)
        throw EInOutError(ioErrorFromErrno(errno, operation));
}

void TextFile::closeDescriptor() noexcept
{
    if (m_mode != Mode::Closed)
        std::erase(openFiles(), this);
    if (m_fd >= 0)
        systemCalls().close(m_fd);
    m_fd = -1;
    m_mode = Mode::Closed;
    m_input.release();
    m_retired.clear();
    m_lineBytes.release();
    m_readPos = 0;
    m_readEnd = 0;
    m_linesEnd = 0;
    m_buffersPinned = false;
    m_fileOffset = 0;
    m_readLimit = SIZE_MAX;
    m_atEnd = false;
    m_stoppedAtLimit = false;
    m_sizeWhenOpened = 0;
    m_lineNumber = 1;
    m_linesEncoding = TextEncoding::Cp1251;
    m_unmapped.clear();
    m_writeBuffer.clear();
    m_written = 0;
    m_unitStart = 0;
    m_cutDue = false;
}

} // namespace runtime
