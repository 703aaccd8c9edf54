/*
 * Finds out, before Qt starts, whether the Wayland compositor has a seat, and turns Qt's input
 * method off when it has none. avoidTextInputWithoutSeat first rules out the cases that need no
 * question, then socketPath names the socket and offered speaks just enough of the wire protocol
 * to list the compositor's globals. An answer that cannot be had stays distinct from "no seat",
 * and only a definite "no seat" changes the environment.
 */
#include "Platform/WaylandSeat.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrix::app::WaylandSeat {

namespace {

// The wire: each message is the object id, then its size in bytes (header included) << 16 | its opcode, then
// its arguments in 32-bit words (a string: its length with the NUL, then its bytes padded to a word).
constexpr std::uint32_t kDisplay = 1, kRegistry = 2, kCallback = 3;
constexpr std::uint32_t kGetRegistry = 1, kSync = 0;
// Opcodes count from 0 separately for each interface, and separately for requests and events, so
// these are told apart by the object id beside them.
constexpr std::uint32_t kGlobal = 0, kDone = 0, kDisplayError = 0;

// Owns the descriptor, so that each early return in `offered` closes it; a copy would close it
// twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string socketPath(const char* waylandDisplay, const char* runtimeDir) {
    // Unset and empty count alike. With "/run/user/1000" as the runtime folder, "wayland-1" gives
    // "/run/user/1000/wayland-1", while a name starting with "/" is returned as it is and needs no
    // folder.
    const std::string name = waylandDisplay && *waylandDisplay ? waylandDisplay : "wayland-0";
    if (name.front() == '/') return name;
    if (!runtimeDir || !*runtimeDir) return {};
    return std::string(runtimeDir) + "/" + name;
}

std::optional<bool> offered(const std::string& socket, std::chrono::milliseconds limit) {
    sockaddr_un address{};
    if (socket.empty() || socket.size() >= sizeof(address.sun_path)) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    Socket fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.fd() < 0 || ::connect(fd.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return std::nullopt;

    // Two requests of three words, 12 bytes each. The compositor handles requests in order, so the
    // callback's `done` arrives after the globals the registry announces at first, and marks the
    // end of the list.
    const std::uint32_t request[] = {kDisplay, (12u << 16) | kGetRegistry, kRegistry,
                                     kDisplay, (12u << 16) | kSync,        kCallback};
    if (::send(fd.fd(), request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request))
        return std::nullopt;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<unsigned char> buffer;
    bool seat = false;
    for (;;) {
        // Whole messages first.
        while (buffer.size() >= 8) {
            std::uint32_t header[2];
            std::memcpy(header, buffer.data(), 8);
            const std::uint32_t size = header[1] >> 16, opcode = header[1] & 0xffff;
            // The size includes the 8-byte header. Without this check a size of 0 would erase
            // nothing below and the loop would never move on.
            if (size < 8 || size % 4 != 0) return std::nullopt;
            if (buffer.size() < size) break;
            if (header[0] == kRegistry && opcode == kGlobal && size >= 16) {
                std::uint32_t length = 0;
                // After the header come the global's name (bytes 8 to 11), the interface string's
                // length (12 to 15) and its text from 16. For "wl_seat" the length is 8 with the
                // NUL, which `length - 1` leaves out.
                std::memcpy(&length, buffer.data() + 12, 4);
                if (length > 0 && 16 + length <= size) {
                    const std::string_view interface(reinterpret_cast<const char*>(buffer.data() + 16), length - 1);
                    seat = seat || interface == "wl_seat";
                }
            } else if (header[0] == kCallback && opcode == kDone) {
                return seat;
            } else if (header[0] == kDisplay && opcode == kDisplayError) {
                return std::nullopt;
            }
            buffer.erase(buffer.begin(), buffer.begin() + size);
        }
        // Worked out anew on each round, so a compositor that sends its answer in small pieces
        // cannot stretch the wait past the one deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd.fd(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        unsigned char chunk[4096];
        const ssize_t n = ::recv(fd.fd(), chunk, sizeof chunk, 0);
        if (n <= 0) return std::nullopt;
        buffer.insert(buffer.end(), chunk, chunk + n);
    }
}

bool avoidTextInputWithoutSeat() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view wanted = platform ? platform : "";
    // Only where Qt may choose Wayland: named, or unnamed in a Wayland session.
    const bool wayland = wanted.empty() ? std::getenv("WAYLAND_DISPLAY") != nullptr : wanted.starts_with("wayland");
    if (!wayland) return false;
    const char* method = std::getenv("QT_IM_MODULE");
    if (method && *method && std::string_view(method) != "wayland") return false;
    const auto seat = offered(socketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR")),
                              std::chrono::milliseconds(500));
    if (!seat || *seat) return false;
    ::setenv("QT_IM_MODULE", "none", 1);
    return true;
}

} // namespace tavrix::app::WaylandSeat
