// Per-connection bytes on Linux: the sock_diag reply decoder over byte fixtures, and a live loopback connection.
#include "TavrixKit/Platform/Linux/LinuxConnectionStatistics.hpp"
#include "TavrixKit/Readers/NetworkUsageReader.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tavrix::platform {
namespace {

/// Builds sock_diag reply bytes the way the kernel lays them out.
struct Reply {
    // Calls on one Reply append to this buffer, so several messages form one datagram in call
    // order.
    std::vector<std::uint8_t> bytes;

    // Rounds up to the next multiple of 4, the netlink alignment: 10 becomes 12 and 12 stays 12.
    static std::size_t align(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

    void message(std::uint16_t type, std::uint32_t seq, const std::vector<std::uint8_t>& payload) {
        nlmsghdr header{};
        // The length covers header and payload but not the padding added below. A decoder has to
        // round it up itself to find the next header.
        header.nlmsg_len = static_cast<std::uint32_t>(sizeof header + payload.size());
        header.nlmsg_type = type;
        header.nlmsg_flags = NLM_F_MULTI;
        header.nlmsg_seq = seq;
        append(&header, sizeof header);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        bytes.resize(align(bytes.size()));
    }
    void append(const void* data, std::size_t size) {
        auto p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }

    // Appends one attribute to a payload that is not yet wrapped in a message. As with messages,
    // the stored length leaves the padding out: the 6 bytes of "cubic" give 4 + 6 = 10, and the
    // next attribute starts 12 bytes on.
    static void attribute(std::vector<std::uint8_t>& payload, std::uint16_t type, const void* data, std::size_t size) {
        rtattr a{};
        a.rta_len = static_cast<unsigned short>(sizeof a + size);
        a.rta_type = type;
        auto p = reinterpret_cast<const std::uint8_t*>(&a);
        payload.insert(payload.end(), p, p + sizeof a);
        auto d = static_cast<const std::uint8_t*>(data);
        payload.insert(payload.end(), d, d + size);
        payload.resize(align(payload.size()));
    }

    /// One socket; `infoSize` cuts tcp_info short the way older kernels send it (0: no INET_DIAG_INFO).
    void socket(std::uint32_t seq, std::uint8_t family, std::uint32_t uid, std::uint32_t inode, std::uint64_t cookie,
                std::uint64_t received, std::uint64_t acked, std::size_t infoSize = sizeof(tcp_info),
                std::uint16_t type = SOCK_DIAG_BY_FAMILY) {
        inet_diag_msg m{};
        m.idiag_family = family;
        m.idiag_state = 1;
        m.idiag_uid = uid;
        m.idiag_inode = inode;
        // The 64-bit cookie travels as two 32-bit halves, low half first: 0x1'0000'0002 is sent as
        // 2 and 1. The decoder has to join them again.
        m.id.idiag_cookie[0] = static_cast<std::uint32_t>(cookie);
        m.id.idiag_cookie[1] = static_cast<std::uint32_t>(cookie >> 32);
        std::vector<std::uint8_t> payload(sizeof m);
        std::memcpy(payload.data(), &m, sizeof m);
        payload.resize(align(payload.size()));
        const char congestion[] = "cubic"; // 6 bytes: the next attribute starts after padding
        // Placed ahead of the counters so that the decoder must step over an attribute it does not
        // need, padding included, to reach them.
        attribute(payload, INET_DIAG_CONG, congestion, sizeof congestion);
        if (infoSize > 0) {
            tcp_info info{};
            info.tcpi_bytes_received = received;
            info.tcpi_bytes_acked = acked;
            // Copies infoSize bytes out of the local struct, so a caller must not ask for more
            // than sizeof(tcp_info).
            attribute(payload, INET_DIAG_INFO, &info, infoSize);
        }
        message(type, seq, payload);
    }
    // The end message carries a status: 0 for a complete dump, a negative errno for one that broke
    // off.
    void done(std::uint32_t seq, int error = 0) {
        std::vector<std::uint8_t> payload(sizeof error);
        std::memcpy(payload.data(), &error, sizeof error);
        message(NLMSG_DONE, seq, payload);
    }
    void error(std::uint32_t seq, int error) {
        nlmsgerr e{};
        e.error = error;
        std::vector<std::uint8_t> payload(sizeof e);
        std::memcpy(payload.data(), &e, sizeof e);
        message(NLMSG_ERROR, seq, payload);
    }
};

// Sequence 7 is the request that these fixtures answer; a message with another number belongs to
// some other request. The tests clear the vector between decodes where they check its size.
InetDiagBatch decode(const Reply& reply, std::vector<TcpSocketCounts>& sockets, std::uint32_t seq = 7) {
    return decodeInetDiagReply(reply.bytes, seq, sockets);
}

TEST(NetworkUsageLinux, decodesSocketsAndTheirByteCounts) {
    Reply reply;
    reply.socket(7, AF_INET, 1000, 4711, 0x1'0000'0002, 123456, 654321);
    reply.socket(6, AF_INET, 1000, 4712, 3, 1, 1); // an older dump's message: skipped
    // Counters that are present but zero must come back as 0, not as absent.
    reply.socket(7, AF_INET6, 0, 4713, 4, 0, 0);
    // tcp_info as a kernel before 4.1 sends it: shorter, without the byte counters.
    reply.socket(7, AF_INET, 1000, 4714, 5, 9, 9, offsetof(tcp_info, tcpi_bytes_acked));
    // In tcp_info the acknowledged count stands just before the received one. Cutting here
    // therefore keeps the first and loses the second, and the expected entry has no received bytes
    // but 9 acknowledged ones.
    reply.socket(7, AF_INET, 1000, 4715, 6, 9, 9, offsetof(tcp_info, tcpi_bytes_received));
    // With no INET_DIAG_INFO at all the socket is still listed, with both counts absent.
    reply.socket(7, AF_INET, 1000, 4716, 7, 9, 9, 0);
    reply.socket(7, AF_INET6, 1000, 4717, 8, 10, 11, sizeof(tcp_info), TCPDIAG_GETSOCK); // the one-walk request
    std::vector<TcpSocketCounts> sockets;
    // No end message came, so the decoder asks for the next buffer of the same dump.
    EXPECT_EQ(decode(reply, sockets), InetDiagBatch::more);
    std::vector<TcpSocketCounts> expected = {
        {AF_INET, 1, 1000, 4711, 0x1'0000'0002, 123456, 654321}, {AF_INET6, 1, 0, 4713, 4, 0, 0},
        {AF_INET, 1, 1000, 4714, 5, std::nullopt, std::nullopt}, {AF_INET, 1, 1000, 4715, 6, std::nullopt, 9},
        {AF_INET, 1, 1000, 4716, 7, std::nullopt, std::nullopt}, {AF_INET6, 1, 1000, 4717, 8, 10, 11},
    };
    EXPECT_EQ(sockets, expected);

    Reply end;
    end.socket(7, AF_INET, 1000, 1, 1, 2, 3);
    end.done(7);
    end.socket(7, AF_INET, 1000, 2, 2, 2, 3); // nothing after the end counts
    sockets.clear();
    EXPECT_EQ(decode(end, sockets), InetDiagBatch::done);
    EXPECT_EQ(sockets.size(), 1u);
}

TEST(NetworkUsageLinux, failedOrMalformedRepliesFail) {
    std::vector<TcpSocketCounts> sockets;
    Reply error;
    error.error(7, -ENOENT);
    EXPECT_EQ(decode(error, sockets), InetDiagBatch::failed);

    Reply failedDump;
    // The message type says the dump ended, but its status is an error, so the sockets collected
    // so far are not a full list.
    failedDump.done(7, -EINTR);
    EXPECT_EQ(decode(failedDump, sockets), InetDiagBatch::failed);

    Reply otherError; // an error for another request does not end this one
    otherError.error(3, -ENOENT);
    otherError.done(7);
    EXPECT_EQ(decode(otherError, sockets), InetDiagBatch::done);

    Reply tooLong;
    tooLong.socket(7, AF_INET, 1000, 1, 1, 2, 3);
    tooLong.bytes[0] += 4; // nlmsg_len beyond the buffer
    EXPECT_EQ(decode(tooLong, sockets), InetDiagBatch::failed);

    Reply tooShort;
    tooShort.done(7);
    // The length was 16 + 4 = 20. A claim of 8 is below the 16-byte header, and stepping by it
    // would land in the middle of that header.
    tooShort.bytes[0] = 8; // shorter than a header
    EXPECT_EQ(decode(tooShort, sockets), InetDiagBatch::failed);

    // A header cut short at the end of the buffer, or a socket message too short for its record: ignored.
    Reply cut;
    cut.socket(7, AF_INET, 1000, 1, 1, 2, 3);
    // Ten zero bytes are fewer than a header needs. The whole socket message before them still
    // counts and the result is not a failure.
    cut.bytes.resize(cut.bytes.size() + 10);
    sockets.clear();
    EXPECT_EQ(decode(cut, sockets), InetDiagBatch::more);
    EXPECT_EQ(sockets.size(), 1u);
    Reply small;
    // The 0xff bytes would show up as a socket with absurd values if the decoder read a record
    // from a payload of 20 bytes.
    small.message(SOCK_DIAG_BY_FAMILY, 7, std::vector<std::uint8_t>(20, 0xff));
    sockets.clear();
    EXPECT_EQ(decode(small, sockets), InetDiagBatch::more);
    EXPECT_TRUE(sockets.empty());

    // An attribute whose length runs past its message: the socket is kept without counts.
    Reply badAttribute;
    badAttribute.socket(7, AF_INET, 1000, 1, 1, 2, 3);
    // Finds the length field of the first attribute, right after the message header and the padded
    // socket record. Both of its bytes become 0xff, a length of 65535. This is the congestion
    // attribute, which stands before the counters, so they are not reached either.
    std::size_t firstAttribute = sizeof(nlmsghdr) + Reply::align(sizeof(inet_diag_msg));
    badAttribute.bytes[firstAttribute] = 0xff;
    badAttribute.bytes[firstAttribute + 1] = 0xff;
    sockets.clear();
    EXPECT_EQ(decode(badAttribute, sockets), InetDiagBatch::more);
    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_EQ(sockets[0].bytesReceived, std::nullopt);

    // An empty buffer holds neither an end nor an error, so it does not finish the dump.
    EXPECT_EQ(decodeInetDiagReply({}, 7, sockets), InetDiagBatch::more);
}

// Live

LinuxProcessFiles::ProcessKey self() {
    // Takes the key from the process list itself, so the test holds the same key that a full
    // listing would give for this process.
    for (const auto& key : LinuxProcessFiles::readProcessKeys())
        if (key.pid == ::getpid()) return key;
    ADD_FAILURE() << "no start time for this process";
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value is still
    // needed here.
    return {::getpid(), 0};
}

/// A connected pair of TCP sockets on the loopback interface.
struct LoopbackPair {
    // -1 means not open. The server socket is the last one set, so ok() needs to look at that one
    // only; an early return from the constructor leaves it at -1.
    int listener = -1, client = -1, server = -1;
    explicit LoopbackPair(int family) {
        sockaddr_storage address{};
        socklen_t size;
        if (family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&address);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in6*>(&address);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            size = sizeof *a;
        }
        auto* sa = reinterpret_cast<sockaddr*>(&address);
        listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is still 0 from the zeroed address, so the kernel picks a free one. getsockname
        // then writes it into the same address, which is what connect uses below.
        if (listener < 0 || ::bind(listener, sa, size) != 0 || ::listen(listener, 1) != 0) return;
        ::getsockname(listener, sa, &size);
        client = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel completes the handshake through the listen backlog, so connect can return
        // before accept4 runs on this same thread.
        if (::connect(client, sa, size) != 0) return;
        server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    bool ok() const { return server >= 0; }
    void close() {
        // Each descriptor goes back to -1 once closed. Without that, the destructor would close
        // the same numbers again after an explicit close(), and they might belong to other files
        // by then.
        for (int* fd : {&client, &server, &listener})
            if (*fd >= 0) ::close(*fd), *fd = -1;
    }
    ~LoopbackPair() { close(); }

    /// Sends `bytes` from the client and reads them all on the server.
    void transfer(std::size_t bytes) const {
        std::vector<char> data(bytes, 'x');
        std::size_t sent = 0, received = 0;
        // Reading runs on a second thread because the data may exceed what the socket buffers
        // hold; a blocking send with nobody reading would then wait for ever.
        std::thread reader([&] {
            std::vector<char> buffer(65536);
            while (received < bytes) {
                ssize_t n = ::recv(server, buffer.data(), buffer.size(), 0);
                if (n <= 0) break;
                received += static_cast<std::size_t>(n);
            }
        });
        while (sent < bytes) {
            // send may take just a part of the data, so the loop goes on from what was accepted.
            // MSG_NOSIGNAL turns a closed peer into an error return where SIGPIPE would end the
            // test program.
            ssize_t n = ::send(client, data.data() + sent, bytes - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        // received is written by the reader thread without a lock, so it may be looked at here
        // only after the join.
        reader.join();
        ASSERT_EQ(received, bytes);
    }
};

/// An address family, and whether the statistics ask for both families in one request.
class NetworkUsageLive : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(NetworkUsageLive, aLoopbackConnectionCountsForThisProcessBothWays) {
    auto [family, oneWalk] = GetParam();
    auto files = std::make_shared<LinuxProcessFiles>();
    const auto me = self();
    // The index learns of this process alone. Sockets of other processes have no owner in it,
    // which is why a result may hold one entry at most.
    files->refresh({me});
    auto statistics = LinuxConnectionStatistics::create(files, std::nullopt, oneWalk);
    if (!statistics) GTEST_SKIP() << "the kernel answers no TCP sock_diag dump here";
    auto reader = NetworkUsageReader::create(std::move(statistics));
    ASSERT_TRUE(reader);
    // The first read sets the starting point and must come before the pair is opened; otherwise
    // the transferred bytes could count as old and never be reported.
    EXPECT_TRUE(reader->read().empty());

    LoopbackPair pair(family);
    if (!pair.ok()) GTEST_SKIP() << "no loopback for this address family";
    constexpr std::uint64_t kBytes = 100 * 1024;
    pair.transfer(kBytes);

    // Each sample starts with the process list; the new sockets' inodes make the index look again.
    NetworkUsageReader::Usage usage;
    // Each read reports what is new since the one before, so the samples are added up. The
    // acknowledgements may arrive a little late: up to 20 reads with 19 pauses of 20 ms, about 380
    // ms, are allowed for them.
    for (int i = 0; i < 20 && (usage.received < kBytes || usage.sent < kBytes); ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        files->refresh({me});
        auto result = reader->read();
        ASSERT_LE(result.size(), 1u) << "only this process holds sockets the index knows";
        if (auto it = result.find(me.pid); it != result.end()) {
            usage.received += it->second.received;
            usage.sent += it->second.sent;
        }
    }
    EXPECT_GE(usage.received, kBytes); // the server's socket
    EXPECT_GE(usage.sent, kBytes);     // the client's socket, as the server acknowledged it
    // Adding running totals in place of differences would count the same 102400 bytes again with
    // each sample; staying below 204800 rules out a full second count.
    EXPECT_LT(usage.received, 2 * kBytes) << "bytes are reported once";

    // Closed: the connection is read once more, then dropped.
    pair.close();
    files->refresh({me});
    // This read may still return last bytes, so its result is not checked. The one after it must
    // have no entry for this process.
    reader->read();
    files->refresh({me});
    EXPECT_EQ(reader->read().count(me.pid), 0u);
}

// Two families times two request styles make four runs, with names such as IPv4OneWalk. Test names
// must be unique and hold no punctuation.
INSTANTIATE_TEST_SUITE_P(Families, NetworkUsageLive,
                         ::testing::Combine(::testing::Values(AF_INET, AF_INET6), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == AF_INET ? "IPv4" : "IPv6") +
                                    (std::get<1>(info.param) ? "OneWalk" : "PerFamily");
                         });

TEST(NetworkUsageLinux, anotherUsersSocketsAreNotWatched) {
    LinuxProcessFiles::Options options;
    options.bootTime = [] { return std::uint64_t{1} << 62; }; // settled: listed once only
    auto files = std::make_shared<LinuxProcessFiles>(options);
    const auto me = self();
    files->refresh({me});
    // Asks for a user id other than the one this process runs under, so the sockets opened below
    // do not match the filter.
    auto statistics = LinuxConnectionStatistics::create(files, ::getuid() + 4242);
    if (!statistics) GTEST_SKIP() << "the kernel answers no TCP sock_diag dump here";
    auto reader = NetworkUsageReader::create(std::move(statistics));
    reader->read();
    LoopbackPair pair(AF_INET);
    ASSERT_TRUE(pair.ok());
    pair.transfer(4096);
    files->refresh({me});
    // The traffic is real and the process is known to the index, so an empty result can come from
    // the user filter alone.
    EXPECT_TRUE(reader->read().empty());
    EXPECT_EQ(files->listings(), 1u) << "sockets of another user never make the index look again";
}

} // namespace
} // namespace tavrix::platform
