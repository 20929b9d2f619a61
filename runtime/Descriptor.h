// A file descriptor owned by one place and closed when it goes: move-only.
#pragma once

#include <unistd.h>

#include <utility>

namespace runtime {

class Descriptor {
public:
    Descriptor() noexcept = default;
    // Takes `fd` (-1 for none).
    explicit Descriptor(int fd) noexcept
        : m_fd(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor()
    {
        // Not retried on EINTR: the descriptor is gone either way.
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const noexcept { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace runtime
