// Memory for the bytes of a file being read: left uninitialised (the file's bytes fill it),
// a whole number of 64-byte words, and for a large file a fresh mapping, its pages faulted in
// at once, which grows without copying.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace runtime {

class FileBuffer {
public:
    // From this capacity on the memory is its own mapping.
    static constexpr std::size_t kMappedFrom = std::size_t(2) << 20;

    FileBuffer() = default;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    FileBuffer(FileBuffer&& other) noexcept { swap(other); }
    FileBuffer& operator=(FileBuffer&& other) noexcept
    {
        FileBuffer moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~FileBuffer() { release(); }

    void swap(FileBuffer& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_mapped, other.m_mapped);
        std::swap(m_heap, other.m_heap);
    }

    // At least `capacity` bytes, keeping the first `keep` bytes held so far (a mapping keeps
    // them all). The memory may move. Throws std::bad_alloc when it cannot be had.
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
