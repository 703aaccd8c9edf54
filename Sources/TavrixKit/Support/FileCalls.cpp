/*
 * Forwards each file operation to the system call of the same name, leaving its result and `errno`
 * untouched; the leading `::` is what keeps a method from calling itself.
 */
#include "TavrixKit/Support/FileCalls.hpp"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace tavrix {

int FileCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

ssize_t FileCalls::read(int fd, void* buffer, size_t size) {
    return ::read(fd, buffer, size);
}

ssize_t FileCalls::write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int FileCalls::fsync(int fd) {
    return ::fsync(fd);
}

int FileCalls::close(int fd) {
    return ::close(fd);
}

int FileCalls::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}

int FileCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int FileCalls::mkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}

// The function-local static is built on first use, once even when threads race for it, and has no
// data members.
FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

} // namespace tavrix
