#include "runtime/TextFile.h"

#include "runtime/Cp1251.h"
#include "runtime/IoError.h"
#include "runtime/Numbers.h"
#include "runtime/SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <vector>

namespace runtime {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kMaxNumberLength = 32;
constexpr char kCtrlZ = 0x1A;

bool isBlank(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; });
}

// Every file open now: to tell a created name that is the open test, and to write out
// what is buffered when the process exits.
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
    adopt(fd, Mode::Input, status);
}

void TextFile::rewrite()
{
    if (isOpen())
        close();
    if (isBlank(m_name))
        throw EInOutError(kInvalidFilename);
    const std::string path = cp1251ToUtf8(m_name);
    // Not emptied yet: nothing changes before the file is known to be this one's to write.
    const int fd = systemCalls().open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // ENXIO: a FIFO that nobody reads, a socket, a device that is not there.
        throw EInOutError(errno == ENXIO ? kFileNotOpenForOutput
                                         : ioErrorFromErrno(errno, IoOperation::Create));
    }
    int refusal = 0;
    struct stat status{};
    if (systemCalls().fstat(fd, &status) != 0)
        refusal = ioErrorFromErrno(errno, IoOperation::Create);
    else if (!S_ISREG(status.st_mode))
        refusal = kFileNotOpenForOutput;
    else if (isOpenForInput(status) || !lockWholeFile(fd, F_WRLCK))
        refusal = kSharingViolation;
    else if (systemCalls().ftruncate(fd, 0) != 0)
        refusal = ioErrorFromErrno(errno, IoOperation::Create);
    if (refusal != 0) {
        systemCalls().close(fd);
        throw EInOutError(refusal);
    }
    adopt(fd, Mode::Output, status);
}

void TextFile::adopt(int fd, Mode mode, const struct stat& status)
{
    m_fd = fd;
    m_mode = mode;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    openFiles().push_back(this);
    static const bool writtenOutAtExit = std::atexit([] { writeOutEveryFile(); }) == 0;
    (void)writtenOutAtExit;
}

bool TextFile::isOpenForInput(const struct stat& status)
{
    return std::any_of(openFiles().begin(), openFiles().end(), [&status](const TextFile* file) {
        return file->m_mode == Mode::Input && file->m_device == status.st_dev
               && file->m_inode == status.st_ino;
    });
}

void TextFile::writeOutEveryFile() noexcept
{
    const std::vector<TextFile*> files = openFiles(); // closing takes each out of the list
    for (TextFile* file : files) {
        file->writeOutReporting();
        file->closeDescriptor();
    }
}

bool TextFile::fillReadBuffer()
{
    if (m_atEnd)
        return false;
    m_readBuffer.resize(kReadChunk);
    m_readPos = 0;
    m_readEnd = 0;
    for (;;) {
        const ssize_t count = systemCalls().read(m_fd, m_readBuffer.data(), kReadChunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw EInOutError(ioErrorFromErrno(errno, IoOperation::Read));
        m_readEnd = static_cast<std::size_t>(count);
        m_atEnd = count == 0;
        return count > 0;
    }
}

bool TextFile::hasBufferedInput()
{
    return m_readPos < m_readEnd || fillReadBuffer();
}

int TextFile::peekByte()
{
    if (!hasBufferedInput())
        return -1;
    return static_cast<unsigned char>(m_readBuffer[m_readPos]);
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
    int byte = peekByte();
    while (byte >= 0 && byte <= ' ') {
        advance();
        byte = peekByte();
    }
    if (byte < 0)
        return 0;
    std::string run;
    while (byte > ' ' && run.size() < kMaxNumberLength) {
        run += static_cast<char>(byte);
        advance();
        byte = peekByte();
    }
    const auto value = strToInt(run);
    if (!value)
        throw EInOutError(kInvalidNumericInput);
    return *value;
}

std::string TextFile::readString()
{
    requireInput();
    std::string text;
    while (hasBufferedInput()) {
        const char* begin = m_readBuffer.data() + m_readPos;
        const auto available = m_readEnd - m_readPos;
        const char* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', available));
        const char* stop = lineFeed ? lineFeed : begin + available;
        // A CR is dropped wherever it stands; Ctrl-Z ends the text like the line end.
        const char* carriageReturn = static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(stop - begin)));
        const char* ctrlZ = static_cast<const char*>(std::memchr(begin, kCtrlZ, static_cast<std::size_t>(stop - begin)));
        if (ctrlZ && (!carriageReturn || ctrlZ < carriageReturn)) {
            text.append(begin, static_cast<std::size_t>(ctrlZ - begin));
            m_readPos += static_cast<std::size_t>(ctrlZ - begin);
            break;
        }
        if (carriageReturn) {
            text.append(begin, static_cast<std::size_t>(carriageReturn - begin));
            m_readPos += static_cast<std::size_t>(carriageReturn - begin) + 1;
            continue;
        }
        text.append(begin, static_cast<std::size_t>(stop - begin));
        m_readPos += static_cast<std::size_t>(stop - begin);
        if (lineFeed)
            break;
    }
    return text;
}

void TextFile::skipLine()
{
    requireInput();
    while (hasBufferedInput()) {
        const char* begin = m_readBuffer.data() + m_readPos;
        const auto available = m_readEnd - m_readPos;
        const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', available));
        if (lineFeed) {
            m_readPos += static_cast<std::size_t>(lineFeed - begin) + 1;
            return;
        }
        m_readPos = m_readEnd;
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
    m_readPos = 0;
    m_readEnd = 0;
    m_atEnd = false;
    m_writeBuffer.clear();
    m_lineStart = 0;
}

} // namespace runtime
