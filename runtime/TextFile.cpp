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
#include <sys/stat.h>
#include <new>
#include <vector>

namespace runtime {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kMaxNumberLength = 32;

// The text at bytes[text], `length` bytes long so far, stands before its first line byte:
// takes a CR LF as the line end, and drops a CR that does not end the line, and every later
// one, by moving the rest of the text up over them, in place. Returns where the text stopped
// (the LF, a Ctrl-Z or the end) and leaves its new length in `length`. The bytes moved over
// are behind the reading position from now on, so nothing reads them again.
std::size_t squeezeOutCarriageReturns(char* bytes, std::size_t text, std::size_t& length,
                                      std::size_t end, const LineBytes& lineBytes)
{
    std::size_t stop = text + length;
    while (stop != end && bytes[stop] == '\r') {
        if (stop + 1 != end && bytes[stop + 1] == '\n')
            return stop + 1;
        const std::size_t from = stop + 1;
        stop = lineBytes.next(from);
        std::memmove(bytes + text + length, bytes + from, stop - from);
        length += stop - from;
    }
    return stop;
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
    struct flock lock{};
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
        writeBlocks(1);
    } catch (const EInOutError& error) {
        std::fprintf(stderr, "znanimetr: %s could not be written out: %s\n",
                     cp1251ToUtf8(m_name).c_str(), error.what());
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
    struct stat status{};
    // A folder, a FIFO, a socket or a device is not read; nor a file being written.
    if (systemCalls().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !lockWholeFile(fd, F_RDLCK)) {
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
    // Nothing changes before the file is known to be this one's to write.
    const int fd = openForOutput(path, O_CREAT);
    int refusal = 0;
    struct stat status{};
    if (systemCalls().fstat(fd, &status) != 0)
        refusal = ioErrorFromErrno(errno, IoOperation::Create);
    else if (!S_ISREG(status.st_mode))
        refusal = kFileNotOpenForOutput;
    else if (!lockWholeFile(fd, F_WRLCK)) // held by a reader too, in this process or another
        refusal = kSharingViolation;
    else if (systemCalls().fstat(fd, &status) != 0) // its size now that no quiz writes it
        refusal = ioErrorFromErrno(errno, IoOperation::Create);
    if (refusal != 0) {
        systemCalls().close(fd);
        throw EInOutError(refusal);
    }
    adopt(status.st_size == 0 ? fd : replaceKeepingBackup(path, fd, status), Mode::Output);
}

int TextFile::openForOutput(const std::string& path, int flags)
{
    // Never through a symbolic link: a planted one would send the output into its target.
    const int fd = systemCalls().open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
    if (fd >= 0)
        return fd;
    const int error = errno;
    if (error == ENXIO) // a FIFO that nobody reads, a socket, a device that is not there
        throw EInOutError(kFileNotOpenForOutput);
    struct stat status{};
    if (error == ELOOP && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        throw EInOutError(kAccessDenied);
    if (error == EEXIST) // created exclusively: another program made the file meanwhile
        throw EInOutError(kSharingViolation);
    throw EInOutError(ioErrorFromErrno(error, IoOperation::Create));
}

int TextFile::replaceKeepingBackup(const std::string& path, int heldFd, const struct stat& held)
{
    // Each step leaves the earlier file whole under one of its two names: it is moved only
    // while locked and only while `path` still names it, and the new file comes under
    // `path` only where `path` is free.
    int refusal = 0;
    struct stat named{};
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        refusal = kSharingViolation; // another program moved it aside meanwhile
    else if (const int error = moveToNumberedBackup(path); error != 0)
        refusal = ioErrorFromErrno(error, IoOperation::Create);
    systemCalls().close(heldFd);
    if (refusal != 0)
        throw EInOutError(refusal);
    const int fd = openForOutput(path, O_CREAT | O_EXCL);
    if (!lockWholeFile(fd, F_WRLCK)) { // another program opened the new file first
        systemCalls().close(fd);
        throw EInOutError(kSharingViolation);
    }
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

void TextFile::loadInput()
{
    if (m_loaded)
        return;
    // The file goes into a buffer of its size and a byte more, so one read takes it all and
    // the next one finds the end; a file whose size says nothing (as in /proc), or one that
    // grows meanwhile, goes in chunks that double.
    const std::size_t capacity = m_sizeWhenOpened > 0 ? m_sizeWhenOpened + 1 : kReadChunk;
    try {
        m_input.reserve(capacity, m_readEnd);
        for (;;) {
            if (m_readEnd == m_input.capacity())
                m_input.reserve(2 * m_input.capacity(), m_readEnd);
            const ssize_t count = systemCalls().read(m_fd, m_input.data() + m_readEnd,
                                                     m_input.capacity() - m_readEnd);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                throw EInOutError(ioErrorFromErrno(errno, IoOperation::Read));
            if (count == 0)
                break;
            m_readEnd += static_cast<std::size_t>(count);
        }
        // Converted once: a read retried after running out of memory finds it done.
        if (!m_convertedFromUtf8) {
            if (const auto converted = convertUtf8TextToCp1251(m_input.data(), m_readEnd)) {
                m_readEnd = *converted;
                m_convertedFromUtf8 = true;
            }
        }
        m_lineBytes.index(m_input.data(), m_readEnd);
    } catch (const std::bad_alloc&) {
        throw EInOutError(ioErrorFromErrno(ENOMEM, IoOperation::Read));
    }
    m_loaded = true;
}

void TextFile::requireLoadedInput()
{
    if (m_loaded)
        return; // only ever set while open for input
    requireInput();
    loadInput();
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
    requireLoadedInput();
    const char* bytes = m_input.data();
    while (m_readPos < m_readEnd && static_cast<unsigned char>(bytes[m_readPos]) <= ' ') {
        if (bytes[m_readPos] == '\n')
            ++m_lineNumber;
        ++m_readPos;
    }
    if (m_readPos == m_readEnd)
        return 0;
    const std::size_t start = m_readPos;
    while (m_readPos < m_readEnd && m_readPos - start < kMaxNumberLength
           && static_cast<unsigned char>(bytes[m_readPos]) > ' ')
        ++m_readPos;
    const auto value = strToInt(std::string_view(bytes + start, m_readPos - start));
    if (!value)
        throw EInOutError(kInvalidNumericInput);
    return *value;
}

std::string_view TextFile::readStringSlowly()
{
    requireLoadedInput();
    char* const bytes = m_input.data();
    const std::size_t begin = m_readPos;
    std::size_t length = m_lineBytes.next(begin) - begin;
    m_readPos = squeezeOutCarriageReturns(bytes, begin, length, m_readEnd, m_lineBytes);
    return {bytes + begin, length};
}

void TextFile::skipLineSlowly()
{
    requireLoadedInput();
    const char* const from = m_input.data() + m_readPos;
    const auto* lineFeed = static_cast<const char*>(std::memchr(from, '\n', m_readEnd - m_readPos));
    if (!lineFeed) {
        m_readPos = m_readEnd;
        return;
    }
    m_readPos += static_cast<std::size_t>(lineFeed - from) + 1;
    ++m_lineNumber;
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
    append("\r\n");
    m_lineStart = m_writeBuffer.size();
}

void TextFile::append(std::string_view bytes)
{
    m_writeBuffer.append(bytes);
    try {
        writeBlocks(kBufferSize);
    } catch (const EInOutError&) {
        dropUnfinishedLine();
        throw;
    }
}

void TextFile::writeBlocks(std::size_t threshold)
{
    std::size_t written = 0;
    auto consume = [this, &written] {
        m_writeBuffer.erase(0, written);
        m_lineStart = m_lineStart > written ? m_lineStart - written : 0;
    };
    while (m_writeBuffer.size() - written >= threshold && written < m_writeBuffer.size()) {
        const std::size_t block = std::min(m_writeBuffer.size() - written, kBufferSize);
        std::size_t done = 0;
        while (done < block) {
            const ssize_t count =
                systemCalls().write(m_fd, m_writeBuffer.data() + written + done, block - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                const int error = count < 0 ? errno : ENOSPC;
                written += done;
                consume();
                throw EInOutError(ioErrorFromErrno(error, IoOperation::Write));
            }
            done += static_cast<std::size_t>(count);
        }
        written += block;
    }
    consume();
}

void TextFile::dropUnfinishedLine() noexcept
{
    m_writeBuffer.resize(std::min(m_lineStart, m_writeBuffer.size()));
}

void TextFile::close()
{
    if (m_mode == Mode::Closed)
        throw EInOutError(kFileNotOpen);
    if (m_mode == Mode::Output)
        writeBlocks(1);
    const IoOperation operation = m_mode == Mode::Output ? IoOperation::Write : IoOperation::Read;
    const int fd = m_fd;
    m_fd = -1;
    closeDescriptor();
    // Don't retry close in case of EINTR: the descriptor is gone either way.
    if (systemCalls().close(fd) != 0 && errno != EINTR)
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
    m_lineBytes.release();
    m_readPos = 0;
    m_readEnd = 0;
    m_loaded = false;
    m_sizeWhenOpened = 0;
    m_lineNumber = 1;
    m_convertedFromUtf8 = false;
    m_writeBuffer.clear();
    m_lineStart = 0;
}

} // namespace runtime
