#include "runtime/FileBuffer.h"

#include <cstring>
#include <new>
#include <sys/mman.h>

namespace runtime {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kWord = 64;

std::size_t roundUp(std::size_t size, std::size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

// Faults in the pages of [at, at + size) in one go, ahead of the read that fills them. Only
// advice: a kernel without it faults them in one by one as they are written.
void populate(char* at, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    ::madvise(at, size, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)size;
#endif
}

// A fresh anonymous mapping of `size` bytes. Small pages: huge ones, asked for with
// MADV_HUGEPAGE, cost a fresh process a stall while the kernel compacts memory for them.
char* mapFresh(std::size_t size)
{
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    populate(static_cast<char*>(mapped), size);
    return static_cast<char*>(mapped);
}

} // namespace

void FileBuffer::reserve(std::size_t capacity, std::size_t keep)
{
    if (capacity <= m_capacity)
        return;
    if (m_mapped) {
        // A mapping grows without copying: its pages move, in place where the space is free.
        const std::size_t grown = roundUp(capacity, kPage);
        void* moved = ::mremap(m_data, m_capacity, grown, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char*>(moved);
        populate(m_data + m_capacity, grown - m_capacity);
        m_capacity = grown;
        return;
    }
    FileBuffer fresh;
    if (capacity >= kMappedFrom) {
        fresh.m_capacity = roundUp(capacity, kPage);
        fresh.m_data = mapFresh(fresh.m_capacity);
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
