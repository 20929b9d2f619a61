/*
 * Ties a name to a descriptor and hands the reading to a TextInput or the writing to a TextOutput.
 * reset() and rewrite() open the descriptor and adopt() enters the file in the list shared by all
 * open files, which rewrite() consults and the exit handler walks. Every way of closing ends in
 * closeDescriptor(), which drops the buffers, so buffered output has to be written out before it.
 */
#include "runtime/TextFile.h"

#include "runtime/Cp1251.h"
#include "runtime/FileOpening.h"
#include "runtime/IoError.h"
#include "runtime/Numbers.h"
#include "runtime/SystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace runtime {
namespace {

// Every file open now: to write out what is buffered when the process exits.
std::vector<TextFile*>& openFiles()
{
    static std::vector<TextFile*> files;
    return files;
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
        m_writing.writeOut();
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
    std::size_t size = 0;
    const int fd = openForReading(cp1251ToUtf8(m_name), size);
    if (fd < 0)
        return;
    adopt(fd, Mode::Input);
    m_reading = TextInput(fd, size);
}

// Unlike reset(), closes through close(), so a failure to save the earlier contents is thrown
// before anything new is created. That also takes this file off the list, so its own former
// descriptor is not among those collected below.
void TextFile::rewrite()
{
    if (isOpen())
        close();
    // The descriptors of the files open for reading here: a file one of them reads is not
    // written under it.
    std::vector<int> readingHere;
    for (const TextFile* open : openFiles())
        if (open->m_mode == Mode::Input)
            readingHere.push_back(open->m_fd);
    const int fd = openForWriting(cp1251ToUtf8(m_name), readingHere);
    adopt(fd, Mode::Output);
    m_writing = TextOutput(fd);
}

void TextFile::adopt(int fd, Mode mode)
{
    m_fd = fd;
    m_mode = mode;
    openFiles().push_back(this);
    // The static's initialisation registers the handler once, however many files are opened. It
    // comes after openFiles() has built its list: exit work runs in reverse order, so the handler
    // runs before the list is destroyed.
    static const bool writtenOutAtExit = std::atexit([] { writeOutEveryFile(); }) == 0;
    (void)writtenOutAtExit;
}

void TextFile::writeOutEveryFile() noexcept
{
    const std::vector<TextFile*> files = openFiles(); // closing takes each out of the list
    for (TextFile* file : files) {
        file->writeOutReporting();
        // Leaves the file Closed with no descriptor, so a destructor that runs later finds nothing
        // to write or close.
        file->closeDescriptor();
    }
}

void TextFile::bufferLines(std::size_t count)
{
    m_reading.bufferLines(count);
}

std::string TextFile::firstBytes(std::size_t count) const
{
    return m_reading.firstBytes(count);
}

void TextFile::stopReadingAfter(std::size_t bytes) noexcept
{
    m_reading.stopReadingAfter(bytes);
}

std::int32_t TextFile::readInteger()
{
    return m_reading.readInteger();
}

void TextFile::write(std::string_view text)
{
    m_writing.write(text);
}

void TextFile::write(std::int32_t value)
{
    write(intToStr(value));
}

void TextFile::writeLineEnd()
{
    m_writing.writeLineEnd();
}

void TextFile::writeRecord(std::initializer_list<std::string_view> lines)
{
    m_writing.writeRecord(lines);
}

void TextFile::close()
{
    if (m_mode == Mode::Closed)
        throw EInOutError(kFileNotOpen);
    int syncError = 0;
    if (m_mode == Mode::Output) {
        // A throw here leaves the mode, the descriptor and the list entry untouched, so close()
        // can be called again.
        m_writing.writeOut();
        if (systemCalls().sync(m_fd) != 0)
            syncError = errno;
    }
    // Taken now because closeDescriptor() resets the mode.
    const IoOperation operation = m_mode == Mode::Output ? IoOperation::Write : IoOperation::Read;
    const int fd = m_fd;
    // With the descriptor held only in `fd`, closeDescriptor() clears the state without closing
    // it, and the close below can report its result.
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
    // The mode tells whether the file is in the list, so it is tested before being reset; a second
    // call does nothing more.
    if (m_mode != Mode::Closed)
        std::erase(openFiles(), this);
    if (m_fd >= 0)
        systemCalls().close(m_fd);
    m_fd = -1;
    m_mode = Mode::Closed;
    m_reading = TextInput();
    m_writing = TextOutput();
}

} // namespace runtime
