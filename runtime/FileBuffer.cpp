#include "runtime/FileBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace runtime {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kWord = 64;

std::size_t roundUp(std::size_t size, std::size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

// A fresh anonymous mapping of `size` bytes (a multiple of kHugePage) that starts on a huge
// page boundary, so that the kernel can back all of it with huge pages.
char* mapAligned(std::size_t size)
{
    const std::size_t span = size + kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<char*>(raw);
    auto* aligned = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    if (aligned > start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    const std::size_t tail = static_cast<std::size_t>(start + span - (aligned + size));
    if (tail > 0)
        ::munmap(aligned + size, tail);
#ifdef MADV_HUGEPAGE
    // Only advice: a kernel without transparent huge pages refuses it, and small pages serve.
    ::madvise(aligned, size, MADV_HUGEPAGE);
#endif
    return aligned;
}

} // namespace

void FileBuffer::reserve(std::size_t capacity, std::size_t keep)
{
    if (capacity <= m_capacity)
        return;
    if (m_mapped) {
        // A mapping grows without copying: its pages move, in place where the space is free.
        const std::size_t grown = roundUp(capacity, kHugePage);
        void* moved = ::mremap(m_data, m_capacity, grown, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char*>(moved);
        m_capacity = grown;
        return;
    }
    FileBuffer fresh;
    if (capacity >= kMappedFrom) {
        fresh.m_capacity = roundUp(capacity, kHugePage);
        fresh.m_data = mapAligned(fresh.m_capacity);
        fresh.m_mapped = true;
    } else {
        fresh.m_capacity = roundUp(capacity, kWord);
        fresh.m_heap = std::make_unique_for_overwrite<char[]>(fresh.m_capacity);
        fresh.m_data = fresh.m_heap.get();
    }
    if (keep > 0)
        std::memcpy(fresh.m_data, m_data, keep);
    swap(fresh);
}

void FileBuffer::release() noexcept
{
    if (m_mapped)
        ::munmap(m_data, m_capacity);
    m_heap.reset();
    m_data = nullptr;
    m_capacity = 0;
    m_mapped = false;
}

} // namespace runtime
