// Memory for the whole contents of a file being read: left uninitialised (the file's bytes
// fill it), and for a large file a fresh mapping in huge pages where the kernel offers them.
#pragma once

#include <cstddef>
#include <memory>

namespace runtime {

class FileBuffer {
public:
    // From this capacity on the memory is its own mapping, aligned to and advised for huge pages.
    static constexpr std::size_t kMappedFrom = std::size_t(2) << 20;

    FileBuffer() = default;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer() { release(); }

    // At least `capacity` bytes, keeping the first `keep` bytes held so far. Throws
    // std::bad_alloc when the memory cannot be had.
    void reserve(std::size_t capacity, std::size_t keep);
    void release() noexcept;

    char* data() noexcept { return m_data; }
    const char* data() const noexcept { return m_data; }
    std::size_t capacity() const noexcept { return m_capacity; }

private:
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
    // Set when m_data is a mapping of m_capacity bytes, else m_data is owned by m_heap.
    bool m_mapped = false;
    std::unique_ptr<char[]> m_heap;
};

} // namespace runtime
