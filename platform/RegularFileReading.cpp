#include "platform/RegularFileReading.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// What a path that is not a regular file names, as the reason it is not read.
const char* notRegularFileText(mode_t mode) {
    if (S_ISDIR(mode)) return "Is a directory";
    if (S_ISFIFO(mode)) return "Is a named pipe (FIFO), not a file";
    if (S_ISCHR(mode)) return "Is a character device, not a file";
    if (S_ISBLK(mode)) return "Is a block device, not a file";
    if (S_ISSOCK(mode)) return "Is a socket, not a file";
    return "Is not a regular file";
}

// Opens path when it names a regular file and hands the descriptor, ready
// for reads that never wait, and what fstat says of it to read(fd, info),
// which returns the byte count or -1 with the errno value in *error. The
// open, the checks and the close are one for both readers below.
template <class Read> int withRegularFile(const char* path, const char** why, Read read) {
    const char* ignored = nullptr;
    const char*& reason = why ? *why : ignored;
    // What the path names is looked at before it is opened, so that a device
    // is never opened at all; the descriptor is looked at again after, since
    // the path may have changed in between. O_NONBLOCK makes the open of a
    // FIFO return at once instead of waiting for a writer.
    struct stat info;
    if (::stat(path, &info) != 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = notRegularFileText(info.st_mode);
        return -1;
    }
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    int total = 0;
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        reason = notRegularFileText(info.st_mode);
        total = -1;
    } else {
        // A regular file never makes a read wait; the flag goes all the same,
        // so that no system may answer a read with "try again".
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1) static_cast<void>(::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
        total = read(fd, info, &error);
    }
    ::close(fd);
    if (error != 0) {
        reason = std::strerror(error);
        return -1;
    }
    return total;
}

// Reads into buffer + total until capacity bytes are there or the file
// ends; the new total, or -1 with *error.
int readUpTo(int fd, char* buffer, int total, int capacity, int* error) {
    while (total < capacity) {
        const ssize_t n = ::read(fd, buffer + total, static_cast<std::size_t>(capacity - total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            return -1;
        }
        if (n == 0) break;
        total += static_cast<int>(n);
    }
    return total;
}

}  // namespace

int readRegularFile(const char* path, char* buffer, int capacity, const char** why) {
    return withRegularFile(path, why, [&](int fd, const struct stat&, int* error) {
        return readUpTo(fd, buffer, 0, capacity, error);
    });
}

int readRegularFile(const char* path, std::vector<char>* bytes, int limit, const char** why) {
    return withRegularFile(path, why, [&](int fd, const struct stat& info, int* error) {
        // As large as the file says it is, and one byte more to see whether
        // it is larger than that (or than the limit) after all; a file that
        // grows while it is read gets more room, up to one past the limit.
        const std::int64_t told = info.st_size < 0 ? 0 : static_cast<std::int64_t>(info.st_size);
        int capacity = static_cast<int>(told < limit ? told : limit) + 1;
        bytes->resize(static_cast<std::size_t>(capacity));
        int total = 0;
        for (;;) {
            total = readUpTo(fd, bytes->data(), total, capacity, error);
            if (total < capacity || capacity > limit) break;
            const std::int64_t more = std::int64_t{capacity} * 2;
            capacity = static_cast<int>(more < std::int64_t{limit} + 1 ? more : std::int64_t{limit} + 1);
            bytes->resize(static_cast<std::size_t>(capacity));
        }
        if (total >= 0) bytes->resize(static_cast<std::size_t>(total));
        return total;
    });
}

}  // namespace platform
