#include "X11GlobalHotKey.hpp"

#include "Platform/DisplayServer.hpp"
#include "Platform/XcbReply.hpp"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>

namespace tavrix::app {

namespace {

constexpr std::uint32_t kKeysymLowerM = 0x6d;
constexpr std::uint32_t kKeysymUpperM = 0x4d;
constexpr std::uint16_t kAlt = XCB_MOD_MASK_1;
constexpr std::uint16_t kSuper = XCB_MOD_MASK_4;
constexpr std::uint16_t kNumLock = XCB_MOD_MASK_2;
constexpr std::uint16_t kCapsLock = XCB_MOD_MASK_LOCK;
constexpr std::array<std::uint16_t, 4> kLockVariants{0, kNumLock, kCapsLock, kNumLock | kCapsLock};

} // namespace

X11GlobalHotKey& X11GlobalHotKey::shared() {
    static X11GlobalHotKey* instance = new X11GlobalHotKey(); // lives with the process, like the grab
    return *instance;
}

X11GlobalHotKey::~X11GlobalHotKey() {
    notifier_.reset();
    if (connection_) xcb_disconnect(connection_);
}

void X11GlobalHotKey::registerHotKey(std::function<void()> action) {
    auto& self = shared();
    self.action_ = std::move(action);
    if (self.registered_) return;
    if (!self.connect()) return;
    self.grab();
    self.registered_ = true;
}

void X11GlobalHotKey::unregisterHotKey() {
    auto& self = shared();
    if (!self.registered_) return;
    self.ungrab();
    self.registered_ = false;
}

bool X11GlobalHotKey::isRegistered() {
    return shared().registered_;
}

void X11GlobalHotKey::setDisplay(std::string name) {
    shared().display_ = std::move(name);
}

void X11GlobalHotKey::shutdown() {
    auto& self = shared();
    self.notifier_.reset();
    if (self.connection_) xcb_disconnect(self.connection_);
    self.connection_ = nullptr;
    self.registered_ = false;
}

bool X11GlobalHotKey::connect() {
    if (connection_) return true;
    // $DISPLAY only where the app itself is on X11: on Wayland it is XWayland, whose keys are not the session's.
    if (display_.empty() && !DisplayServer::x11()) return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return false;
    }
    root_ = screens.data->root;

    // The key code that carries M.
    const std::uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, static_cast<std::uint8_t>(count)), nullptr);
    keycode_ = 0;
    if (mapping) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perCode = mapping->keysyms_per_keycode;
        for (int code = 0; code < count && !keycode_; ++code) {
            for (int k = 0; k < perCode; ++k) {
                auto sym = syms[code * perCode + k];
                if (sym == kKeysymLowerM || sym == kKeysymUpperM) {
                    keycode_ = static_cast<std::uint8_t>(first + code);
                    break;
                }
            }
        }
        std::free(mapping);
    }
    if (!keycode_) {
        xcb_disconnect(connection);
        return false;
    }
    connection_ = connection;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void X11GlobalHotKey::grab() {
    for (auto locks : kLockVariants) {
        // Unchecked: a key that another client holds gives an error event, which is dropped.
        xcb_grab_key(connection_, 1, root_, kAlt | kSuper | locks, keycode_, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    // A round trip: once registered, the key is held, not merely asked for. Another client's keys could
    // otherwise reach the server before the grab does and go past it.
    xcbSync(connection_);
    // A press that came in while waiting for that reply is already read off the socket, which then says
    // nothing more: it is handled from the event loop.
    QMetaObject::invokeMethod(
        this, [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11GlobalHotKey::ungrab() {
    if (!connection_) return;
    for (auto locks : kLockVariants)
        xcb_ungrab_key(connection_, keycode_, root_, kAlt | kSuper | locks);
    xcb_flush(connection_);
}

void X11GlobalHotKey::readEvents() {
    while (connection_) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) break;
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            const std::uint16_t mods = press->state & ~(kNumLock | kCapsLock);
            if (registered_ && press->detail == keycode_ && (mods & (kAlt | kSuper)) == (kAlt | kSuper) && action_)
                action_();
        }
        std::free(event);
    }
    if (connection_ && xcb_connection_has_error(connection_)) shutdown();
}

} // namespace tavrix::app
