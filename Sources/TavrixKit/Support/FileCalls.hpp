#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace tavrix {

/// The system calls through which the app reads and writes the files it keeps. Each behaves like the
/// call it is named after (-1 and `errno` on failure). Writers take them as an object so that a test can
/// make one of them fail the way a full disk, a broken drive or a process out of descriptors would.
class FileCalls {
public:
    virtual ~FileCalls() = default;

    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t read(int fd, void* buffer, size_t size);
    virtual ssize_t write(int fd, const void* data, size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int fstat(int fd, struct stat* info);
    virtual int rename(const char* from, const char* to);
    virtual int mkdir(const char* path, mode_t mode);

    /// The real calls.
    static FileCalls& system();
};

} // namespace tavrix
