/*
 * Polls the kernel for TCP sockets over netlink and turns the differences between polls into
 * added, described, counted and removed events. Callers queue a query; one worker thread takes all
 * waiting queries, refreshes once and then calls them back. A refresh either walks the kernel's
 * whole tables or asks only for the sockets already tracked, and both ways fill the same list
 * through the same decoder. That list is then compared with the tracked map, where a generation
 * number marks what was seen. Only the queue and the stop flag are shared between threads under
 * the mutex.
 */
#include "TavrixKit/Platform/Linux/LinuxConnectionStatistics.hpp"

#include "TavrixKit/Platform/Linux/LinuxNetlink.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <tuple>
#include <unistd.h>

namespace tavrix::platform {

namespace lt = tavrix::linux_text;

namespace {

// Copies instead of casting, because the bytes may not be aligned for T. Nothing is checked here:
// the caller must have made sure that offset plus the size of T fits.
template <class T> T load(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Netlink pads messages and attributes to four bytes: 5 becomes 8, and 8 stays 8.
constexpr std::size_t align4(std::size_t n) {
    return (n + 3) & ~std::size_t{3};
}

std::optional<std::uint64_t> tcpInfoField(std::span<const std::uint8_t> info, std::size_t offset) {
    // A field at offset 120, for example, needs at least 128 bytes.
    if (info.size() < offset + sizeof(std::uint64_t)) return std::nullopt; // an older kernel's shorter tcp_info
    return load<std::uint64_t>(info, offset);
}

// Appends one socket from a fixed header followed by attributes. A payload too short for the
// header adds nothing; one without the tcp_info attribute still adds the socket, with its byte
// counts absent.
void decodeSocket(std::span<const std::uint8_t> payload, std::vector<TcpSocketCounts>& sockets) {
    if (payload.size() < sizeof(inet_diag_msg)) return;
    auto message = load<inet_diag_msg>(payload);
    TcpSocketCounts socket;
    socket.family = message.idiag_family;
    socket.state = message.idiag_state;
    socket.uid = message.idiag_uid;
    socket.inode = message.idiag_inode;
    // The cookie comes as two 32-bit halves, low half first: {5, 1} gives 0x100000005. The cast
    // comes before the shift because a 32-bit value cannot be shifted by 32.
    socket.cookie = message.id.idiag_cookie[0] | static_cast<std::uint64_t>(message.id.idiag_cookie[1]) << 32;
    static_assert(sizeof message.id == std::tuple_size_v<decltype(socket.id)>);
    // Kept as raw bytes because lookUpTracked() sends them back to the kernel unchanged.
    std::memcpy(socket.id.data(), &message.id, sizeof message.id);

    std::size_t offset = align4(sizeof(inet_diag_msg));
    while (offset + sizeof(rtattr) <= payload.size()) {
        auto attribute = load<rtattr>(payload, offset);
        // The length includes the attribute's own header. A length of 0 would keep the loop in
        // place forever, and one beyond the payload would read past its end.
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > payload.size() - offset) break;
        if (attribute.rta_type == INET_DIAG_INFO) {
            auto info = payload.subspan(offset + align4(sizeof(rtattr)), attribute.rta_len - align4(sizeof(rtattr)));
            socket.bytesReceived = tcpInfoField(info, offsetof(tcp_info, tcpi_bytes_received));
            socket.bytesAcked = tcpInfoField(info, offsetof(tcp_info, tcpi_bytes_acked));
        }
        // The padding may carry the offset past the end after the last attribute; the loop
        // condition adds rather than subtracts, so it simply ends.
        offset += align4(attribute.rta_len);
    }
    sockets.push_back(socket);
}

// A walk over the kernel's TCP tables costs milliseconds whatever the number of sockets; asking for known
// sockets one by one costs microseconds each. Walk when the census says sockets came or went, and now and then.
constexpr auto kWalkAtLeastEvery = std::chrono::seconds(4);

// Every TCP state that carries data: not LISTEN, and not TIME_WAIT or SYN_RECV (no inode, no counts).
constexpr std::uint32_t kStates =
    (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 11);

} // namespace

InetDiagBatch decodeInetDiagReply(std::span<const std::uint8_t> bytes, std::uint32_t sequence,
                                  std::vector<TcpSocketCounts>& sockets) {
    std::size_t offset = 0;
    // The subtraction cannot wrap, since the step check at the bottom keeps the offset below the
    // size.
    while (bytes.size() - offset >= sizeof(nlmsghdr)) {
        auto header = load<nlmsghdr>(bytes, offset);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > bytes.size() - offset)
            return InetDiagBatch::failed;
        auto payload = bytes.subspan(offset + sizeof(nlmsghdr), header.nlmsg_len - sizeof(nlmsghdr));
        // Replies to an earlier request that was given up may still be queued on the socket; their
        // sequence number tells them apart.
        if (header.nlmsg_seq == sequence) {
            if (header.nlmsg_type == NLMSG_DONE) {
                // The end marker may carry the dump's error code.
                if (payload.size() >= sizeof(int) && load<int>(payload) < 0) return InetDiagBatch::failed;
                return InetDiagBatch::done;
            }
            if (header.nlmsg_type == NLMSG_ERROR) {
                // An error code of 0 is an acknowledgement, so reading goes on.
                if (payload.size() < sizeof(int) || load<int>(payload) != 0) return InetDiagBatch::failed;
            } else if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY || header.nlmsg_type == TCPDIAG_GETSOCK) {
                decodeSocket(payload, sockets);
            }
        }
        std::size_t step = align4(header.nlmsg_len);
        if (step >= bytes.size() - offset) break;
        offset += step;
    }
    return InetDiagBatch::more;
}

std::unique_ptr<LinuxConnectionStatistics> LinuxConnectionStatistics::create(std::shared_ptr<LinuxProcessFiles> files,
                                                                             std::optional<std::uint32_t> uid,
                                                                             bool oneWalk) {
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return nullptr;
    timeval timeout{2, 0}; // a dump that stalls fails instead of holding the worker
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // From here the object owns the descriptor, and the failing return below closes it through the
    // destructor.
    std::unique_ptr<LinuxConnectionStatistics> statistics(
        new LinuxConnectionStatistics(fd, std::move(files), uid.value_or(static_cast<std::uint32_t>(::getuid()))));
    std::vector<TcpSocketCounts> probe;
    // The probe is a real dump, so success shows that the kernel answers this kind of request. If
    // it fails, the flag cleared below makes refresh() send one dump per family. The probed
    // sockets are thrown away.
    if (oneWalk && statistics->dump(Request::bothFamilies, probe)) return statistics;
    statistics->bothFamilies_ = false;
    if (statistics->dump(Request::ipv4, probe)) return statistics;
    return nullptr;
}

LinuxConnectionStatistics::LinuxConnectionStatistics(int socket, std::shared_ptr<LinuxProcessFiles> files,
                                                     std::uint32_t uid)
    : socket_(socket), files_(std::move(files)), uid_(uid), buffer_(64 * 1024) {}

LinuxConnectionStatistics::~LinuxConnectionStatistics() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep. A refresh in progress is finished first, and queries still waiting are
        // dropped without being called back.
        stopping_ = true;
    }
    wake_.notify_one();
    // The worker reads from the socket, so it must have ended before the descriptor is closed.
    if (worker_.joinable()) worker_.join();
    ::close(socket_);
}

bool LinuxConnectionStatistics::start(Handlers handlers) {
    // A second start is refused and leaves the first handlers in place. They are stored before the
    // thread exists, so the worker can read them without a lock.
    if (worker_.joinable()) return false;
    handlers_ = std::move(handlers);
    worker_ = std::thread([this] { run(); });
    // Linux allows thread names of at most 15 characters, which this one fills exactly; a longer
    // one would be rejected.
    pthread_setname_np(worker_.native_handle(), "tavrix-sockdiag");
    return true;
}

// Only queues the callback, which later runs on the worker thread. Queries made before start()
// wait until there is a worker.
void LinuxConnectionStatistics::queryAll(std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(done));
    }
    wake_.notify_one();
}

void LinuxConnectionStatistics::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (stopping_) return;
        // Queries that arrived while the previous refresh ran are all answered by the next one.
        auto waiting = std::move(pending_);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly.
        pending_.clear();
        // Unlocked during the refresh and the callbacks, so queryAll() does not wait on the kernel
        // and a callback may itself queue another query. The callbacks run even when the refresh
        // failed.
        lock.unlock();
        refresh();
        for (auto& done : waiting)
            if (done) done();
        lock.lock();
    }
}

// Sends one dump request and reads until its end marker, appending to the list. Each request takes
// a fresh sequence number, by which the decoder knows its replies.
bool LinuxConnectionStatistics::dump(Request kind, std::vector<TcpSocketCounts>& sockets) {
    std::uint32_t sequence = ++sequence_;
    union {
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } byFamily;
        struct {
            nlmsghdr header;
            inet_diag_req request;
        } bothFamilies;
    } message{};
    std::size_t size;
    nlmsghdr* header;
    if (kind == Request::bothFamilies) {
        // The older request walks the kernel's TCP tables once for IPv4 and IPv6 together: half the cost.
        auto& m = message.bothFamilies;
        size = sizeof m;
        header = &m.header;
        header->nlmsg_type = TCPDIAG_GETSOCK;
        m.request.idiag_family = AF_INET;
        // Extensions are requested by bit, numbered one below the attribute: INET_DIAG_INFO is 2,
        // so bit 1 is set.
        m.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
        m.request.idiag_states = kStates;
    } else {
        auto& m = message.byFamily;
        size = sizeof m;
        header = &m.header;
        header->nlmsg_type = SOCK_DIAG_BY_FAMILY;
        m.request.sdiag_family = kind == Request::ipv4 ? AF_INET : AF_INET6;
        m.request.sdiag_protocol = IPPROTO_TCP;
        m.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
        m.request.idiag_states = kStates;
    }
    header->nlmsg_len = static_cast<std::uint32_t>(size);
    header->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    header->nlmsg_seq = sequence;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
        // A signal may interrupt the send before anything has gone out, so it is repeated.
        sent = ::sendto(socket_, &message, size, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(size)) return false;

    std::size_t before = sockets.size();
    while (auto reply = receiveFromKernel(socket_, buffer_)) {
        auto batch = decodeInetDiagReply(*reply, sequence, sockets);
        if (batch == InetDiagBatch::done) return true;
        if (batch == InetDiagBatch::failed) break;
    }
    // Takes back what a broken dump appended but keeps what was there before, such as the IPv4
    // sockets when this was the IPv6 dump.
    sockets.resize(before);
    return false;
}

// Needs files_, which refresh() checks first. The socket counts as described even when the name
// cannot be read, so its source is described once, possibly with the pid alone.
void LinuxConnectionStatistics::describe(Tracked& tracked, const LinuxProcessFiles::ProcessKey& owner) {
    Description description;
    description.pid = owner.pid;
    auto comm = lt::readLine(lt::rooted(files_->root(), "/proc") / std::to_string(owner.pid) / "comm");
    if (comm) description.name = std::move(*comm);
    tracked.described = true;
    handlers_.described(tracked.source, description);
}

std::string LinuxConnectionStatistics::socketCensus() const {
    std::string census;
    const auto root = files_ ? files_->root() : std::filesystem::path("/");
    for (const char* file : {"/proc/net/sockstat", "/proc/net/sockstat6"}) {
        auto text = lt::readFile(lt::rooted(root, file), 4096);
        // An empty census tells refresh() to walk, so one unreadable file means a full walk each
        // time instead of a guess.
        if (!text) return {};
        lt::forEachLine(*text, [&](std::string_view line) {
            // Matches both the "TCP:" and the "TCP6:" lines.
            if (line.starts_with("TCP")) census.append(line).push_back('\n');
        });
    }
    return census;
}

// Sends the stored ids in batches and waits until each request of a batch has its answer: 1000
// sockets go as 512 and then 488. With nothing tracked it succeeds without sending. A false return
// may leave part of the answers in the list, which refresh() clears before it walks.
bool LinuxConnectionStatistics::lookUpTracked(std::vector<TcpSocketCounts>& sockets) {
    struct Request {
        nlmsghdr header;
        inet_diag_req_v2 request;
    };
    // Requests go in batches that fit one datagram; each is answered by the socket or by an error (gone).
    constexpr std::size_t kBatch = 512;
    std::vector<Request> batch;
    auto it = tracked_.begin();
    while (it != tracked_.end()) {
        batch.clear();
        // A batch owns the sequence numbers from here up to sequence_, so answers to anything
        // older are not counted.
        const std::uint32_t first = sequence_ + 1;
        for (; it != tracked_.end() && batch.size() < kBatch; ++it) {
            Request r{};
            r.header.nlmsg_len = sizeof r;
            r.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
            r.header.nlmsg_flags = NLM_F_REQUEST;
            r.header.nlmsg_seq = ++sequence_;
            r.request.sdiag_family = it->second.family;
            r.request.sdiag_protocol = IPPROTO_TCP;
            r.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
            r.request.idiag_states = ~0u;
            // The id includes the cookie, so a newer socket with the same addresses and ports is
            // not taken for this one.
            std::memcpy(&r.request.id, it->second.id.data(), sizeof r.request.id);
            batch.push_back(r);
        }
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        const std::size_t size = batch.size() * sizeof(Request);
        ssize_t sent;
        do {
            sent = ::sendto(socket_, batch.data(), size, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
        } while (sent < 0 && errno == EINTR);
        if (sent != static_cast<ssize_t>(size)) return false;

        std::size_t answered = 0;
        // Counts answers because single lookups have no end marker. Errors count too; otherwise
        // one closed socket would leave the loop waiting for a reply that never comes.
        while (answered < batch.size()) {
            auto reply = receiveFromKernel(socket_, buffer_);
            if (!reply) return false;
            std::size_t offset = 0;
            while (reply->size() - offset >= sizeof(nlmsghdr)) {
                auto header = load<nlmsghdr>(*reply, offset);
                if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > reply->size() - offset) return false;
                if (header.nlmsg_seq >= first && header.nlmsg_seq <= sequence_) {
                    auto payload = reply->subspan(offset + sizeof(nlmsghdr), header.nlmsg_len - sizeof(nlmsghdr));
                    if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY) decodeSocket(payload, sockets);
                    ++answered; // a socket, or an error: not there any more
                }
                std::size_t step = align4(header.nlmsg_len);
                if (step >= reply->size() - offset) break;
                offset += step;
            }
        }
    }
    return true;
}

void LinuxConnectionStatistics::refresh() {
    sockets_.clear();
    const auto now = std::chrono::steady_clock::now();
    // Read before the walk: a socket that appears in between then shows up as a changed census
    // next time and causes another walk.
    std::string census = socketCensus();
    // Equal totals can hide one socket closing while another opens, so age forces a walk as well.
    // With an unchanged census, a walk 3 s ago allows lookups, and one 4 s ago does not.
    const bool walk = census.empty() || census != census_ || !lastWalk_ || now - *lastWalk_ >= kWalkAtLeastEvery;
    // A failed dump changes nothing: without the whole list, a missing socket does not mean a closed one.
    bool read = false;
    if (!walk) read = lookUpTracked(sockets_);
    if (!read) {
        sockets_.clear();
        // Both families must succeed; one list without the other would make the missing family's
        // sockets look closed.
        read = bothFamilies_ ? dump(Request::bothFamilies, sockets_)
                             : dump(Request::ipv4, sockets_) && dump(Request::ipv6, sockets_);
        if (read) {
            census_ = std::move(census);
            lastWalk_ = now;
        }
    }
    // Leaves before the generation moves on, so the tracked sockets and the events already sent
    // stay valid until the next query.
    if (!read) return;
    ++generation_;

    // Sockets met for the first time may send the index looking through the fds again (once per sample).
    if (files_) {
        // All unknown inodes are gathered first, so that one call covers them before the loop
        // below asks for owners.
        newInodes_.clear();
        for (const TcpSocketCounts& socket : sockets_)
            if (socket.uid == uid_ && socket.inode != 0 && !tracked_.contains({socket.cookie, socket.inode}))
                newInodes_.push_back(socket.inode);
        files_->lookFor(newInodes_);
    }

    for (const TcpSocketCounts& socket : sockets_) {
        if (socket.uid != uid_ || socket.inode == 0) continue;
        // Finds the existing entry or makes an empty one. Source numbers only count up, so a
        // closed socket's number is not given to a later one.
        auto [it, isNew] = tracked_.try_emplace(SocketKey{socket.cookie, socket.inode});
        Tracked& tracked = it->second;
        if (!isNew && tracked.seen == generation_) continue; // listed twice
        tracked.seen = generation_;
        if (isNew) {
            tracked.source = nextSource_++;
            // Family and id are what lookUpTracked() needs to ask for this socket again.
            tracked.family = socket.family;
            tracked.id = socket.id;
            handlers_.added(tracked.source);
        }
        // Tried again on each refresh until an owner is found, so a description can come later
        // than the first counts.
        if (!tracked.described && files_) {
            if (auto owner = files_->socketOwner(socket.inode)) describe(tracked, *owner);
        }
        // A new socket reports once even when its counts are absent. The values are totals, not
        // differences: going from 1000 received and 500 acknowledged to 1000 and 700 reports 1000
        // and 700.
        if (isNew || socket.bytesReceived != tracked.received || socket.bytesAcked != tracked.sent) {
            tracked.received = socket.bytesReceived;
            tracked.sent = socket.bytesAcked;
            handlers_.counted(tracked.source, Counts{socket.bytesReceived, socket.bytesAcked});
        }
    }

    // Whatever this refresh did not mark is gone, whether a walk no longer listed it or a lookup
    // was answered with an error. erase() returns the next entry, so the iterator advances by hand
    // only in the other branch.
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        if (it->second.seen != generation_) {
            handlers_.removed(it->second.source);
            it = tracked_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tavrix::platform
