/*
 * Reads and requests the capture permission through functions looked up by name at run time. An
 * empty lookup means there is no library, and whether the sound server is reachable decides; a
 * lookup that returns null means the function is missing, which gives `notAsked` or false. The
 * overloads without a lookup pass the system's own.
 */
#include "TavrixKit/Audio/AudioCapturePermission.hpp"

#include "TavrixKit/Support/PrivateSymbols.hpp"

#include <array>

namespace tavrix::AudioCapturePermission {

namespace {

using Preflight = int (*)(const void* service, const void* options);
using Completion = void (*)(void* context, bool granted);
using Request = void (*)(const void* service, const void* options, Completion completion, void* context);

AudioCapturePermission::SymbolLookup systemLibrary() {
    void* handle = PrivateSymbols::tcc();
    // The empty function, not one that returns null, is what tells `status` and `request` that no
    // library exists.
    if (!handle) return {};
    return [handle](const char* name) -> void* {
        auto bound = PrivateSymbols::bind(handle, std::array<const char*, 1>{name});
        return bound ? (*bound)[0] : nullptr;
    };
}

} // namespace

Status statusFromPreflight(int result) {
    switch (result) {
    case 0:
        return Status::granted;
    case 1:
        return Status::denied;
    default:
        return Status::notAsked;
    }
}

Status status(const SymbolLookup& library, platform::AudioSystem& audio) {
    if (!library) return audio.isReachable() ? Status::granted : Status::notAsked;
    auto preflight = reinterpret_cast<Preflight>(library("TCCAccessPreflight"));
    if (!preflight) return Status::notAsked;
    return statusFromPreflight(preflight(kService, nullptr));
}

Status status(platform::AudioSystem& audio) {
    return status(systemLibrary(), audio);
}

void request(std::function<void(bool)> done, const SymbolLookup& library, platform::AudioSystem& audio) {
    if (!library) {
        if (done) done(status(library, audio) == Status::granted);
        return;
    }
    auto ask = reinterpret_cast<Request>(library("TCCAccessRequest"));
    if (!ask) {
        if (done) done(false);
        return;
    }
    // The completion is a plain function pointer and may run after this returns, so `done` moves
    // to the heap and travels as the context. The completion owns it and deletes it after the
    // answer, even when `done` is empty.
    auto* context = new std::function<void(bool)>(std::move(done));
    ask(
        kService, nullptr,
        [](void* c, bool granted) {
            auto* callback = static_cast<std::function<void(bool)>*>(c);
            if (*callback) (*callback)(granted);
            delete callback;
        },
        context);
}

void request(std::function<void(bool)> done, platform::AudioSystem& audio) {
    request(std::move(done), systemLibrary(), audio);
}

} // namespace tavrix::AudioCapturePermission
