#include "TavrixKit/Support/PrivateSymbols.hpp"

#include <dlfcn.h>

namespace tavrix {

void* PrivateSymbols::open(const char* path) {
    return ::dlopen(path, RTLD_LAZY);
}

// Function-local statics: the first use opens the library exactly once, even when threads race for it.
void* PrivateSymbols::ioKit() {
    static void* const handle = open(kIOKitPath);
    return handle;
}

void* PrivateSymbols::ioReport() {
    static void* const handle = open(kIOReportPath);
    return handle;
}

void* PrivateSymbols::tcc() {
    static void* const handle = open(kTCCPath);
    return handle;
}

void* PrivateSymbols::lookUp(void* handle, const char* name) {
    return ::dlsym(handle, name);
}

} // namespace tavrix
