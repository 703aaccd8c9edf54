#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <linux/netlink.h>
#include <sys/socket.h>

namespace tavrix::platform {

/// Receives the next netlink datagram that the kernel sent to `fd` into `buffer`; messages from any other
/// sender are passed over. Absent on an error, at the end of the stream or when a datagram was cut short.
inline std::optional<std::span<const std::uint8_t>> receiveFromKernel(int fd, std::vector<std::uint8_t>& buffer) {
    for (;;) {
        sockaddr_nl sender{};
        iovec io{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(fd, &message, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || (message.msg_flags & MSG_TRUNC)) return std::nullopt;
        if (sender.nl_pid != 0) continue; // only the kernel answers
        return std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace tavrix::platform
