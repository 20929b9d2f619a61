/*
 * Appends text to a buffer and hands it to the system in whole blocks or all at once. Two file
 * offsets guide recovery: m_written, up to which output counts as written, and m_unitStart, where
 * the unfinished unit begins. A failed write drops the unit from the buffer and cuts off what
 * reached the disk, at once or before the next write.
 */
#include "runtime/TextOutput.h"

#include "runtime/IoError.h"
#include "runtime/SystemCalls.h"

#include <cerrno>
#include <unistd.h>

namespace runtime {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

} // namespace

void TextOutput::write(std::string_view text)
{
    requireOutput();
    m_writeBuffer.append(text);
    writeUnit(Flush::WholeBlocks);
}

void TextOutput::writeLineEnd()
{
    requireOutput();
    m_writeBuffer.append(kLineEnd);
    writeUnit(Flush::WholeBlocks);
    // Until here a line built by several write calls is one unit, so a failure drops its earlier
    // pieces too.
    m_unitStart = m_written + m_writeBuffer.size();
}

void TextOutput::writeRecord(std::initializer_list<std::string_view> lines)
{
    requireOutput();
    for (const std::string_view line : lines)
        m_writeBuffer.append(line).append(kLineEnd);
    writeUnit(Flush::Everything);
    m_unitStart = m_written + m_writeBuffer.size();
}

void TextOutput::writeOut()
{
    writeBuffered(Flush::Everything);
}

void TextOutput::requireOutput() const
{
    if (m_fd < 0)
        throw EInOutError(kFileNotOpenForOutput);
}

void TextOutput::writeUnit(Flush flush)
{
    try {
        writeBuffered(flush);
    } catch (const EInOutError&) {
        takeBackUnit();
        throw;
    }
}

void TextOutput::writeBuffered(Flush flush)
{
    if (!cutBack())
        throw EInOutError(ioErrorFromErrno(errno, IoOperation::Write));
    const std::size_t size = m_writeBuffer.size();
    // With 300 bytes held, WholeBlocks sends 300 - 300 % 128 = 256 and keeps 44.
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

void TextOutput::takeBackUnit() noexcept
{
    if (m_written <= m_unitStart) {
        // With m_written 256 and m_unitStart 300, the first 44 bytes belong to accepted lines and
        // stay.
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

bool TextOutput::cutBack() noexcept
{
    if (!m_cutDue)
        return true;
    const auto length = static_cast<off_t>(m_written);
    // Truncating does not move the descriptor's offset; without the seek the next write would
    // leave a gap of zero bytes.
    if (systemCalls().truncate(m_fd, length) != 0 || systemCalls().seek(m_fd, length, SEEK_SET) != length)
        return false;
    m_cutDue = false;
    return true;
}

} // namespace runtime
