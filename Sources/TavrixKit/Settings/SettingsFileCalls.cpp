/*
 * Forwards file operations to the system functions of the same names, with results and errno
 * passed on untouched.
 */
#include "TavrixKit/Settings/SettingsFileCalls.hpp"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace tavrix {

int SettingsFileCalls::open(const char* path, int flags, mode_t mode) {
    // The leading :: is needed: a plain open would find this member and recurse.
    return ::open(path, flags, mode);
}

ssize_t SettingsFileCalls::read(int fd, void* buffer, size_t size) {
    return ::read(fd, buffer, size);
}

ssize_t SettingsFileCalls::write(int fd, const void* data, size_t size) {
    // May write fewer bytes than asked; the count is returned without a retry.
    return ::write(fd, data, size);
}

int SettingsFileCalls::fsync(int fd) {
    return ::fsync(fd);
}

int SettingsFileCalls::close(int fd) {
    return ::close(fd);
}

int SettingsFileCalls::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}

int SettingsFileCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int SettingsFileCalls::mkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}

SettingsFileCalls& SettingsFileCalls::system() {
    // Built once, on first use, even with several threads; callers borrow it and must not delete
    // it.
    static SettingsFileCalls calls;
    return calls;
}

} // namespace tavrix
