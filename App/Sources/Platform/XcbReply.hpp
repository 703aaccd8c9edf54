#pragma once

#include <cstdlib>
#include <memory>

namespace tavrix::app {

/// An xcb reply, freed when it goes.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, XcbFree>;

} // namespace tavrix::app
