/*
 * Puts status items in the desktop's tray over the session bus and reports whether a host shows
 * them. Callers' requests are posted to one worker, which talks to the tray's watcher and
 * publishes each item on a connection of its own. That connection's thread answers the host's
 * questions from the stored items, which a mutex guards because the worker replaces them
 * meanwhile. A further connection follows the watcher's coming and going and posts the resulting
 * work back to the worker. The observer is called from the worker for hosting changes and from the
 * items' threads for clicks, under a second mutex.
 */
#include "TavrixKit/Platform/Linux/LinuxStatusNotifier.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <thread>
#include <utility>

#include <unistd.h>

namespace tavrix::platform {

namespace {

using Pixmaps = std::vector<sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>>;
using ToolTip = sdbus::Struct<std::string, Pixmaps, std::string, std::string>;

// Bounds how long an unresponsive peer can hold up the worker in each call that is given this
// limit.
constexpr auto kQuestionTimeout = std::chrono::seconds(3);

const std::string kBusName = "org.freedesktop.DBus";
const std::string kBusPath = "/org/freedesktop/DBus";

std::string str(std::string_view text) {
    return std::string(text);
}

Pixmaps pixmaps(const StatusItem& item) {
    Pixmaps out;
    for (const auto& picture : item.pictures)
        out.emplace_back(picture.width, picture.height, picture.argb);
    return out;
}

} // namespace

/// One item on the bus: its connection (with a loop of its own, answering the host) and its object.
struct LinuxStatusNotifier::Published {
    std::string busName;
    int serial = 0; ///< items register in the order they came, which hosts keep
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IObject> object;
    std::thread loop; ///< answers the host; ends quietly when the bus goes (the watch reports that)

    // The thread holds a bare pointer to the connection, which is valid because the destructor
    // joins the thread before it frees the connection. An exception leaving the thread would end
    // the program, so all are caught.
    void run() {
        sdbus::IConnection* bus = connection.get();
        loop = std::thread([bus] {
            try {
                bus->enterEventLoop();
            } catch (...) {
            }
        });
    }

    ~Published() {
        // The loop ends first, so no question of the host is being answered while the object goes.
        if (connection) connection->leaveEventLoop();
        // An item whose setup failed before run() has no thread to join.
        if (loop.joinable()) loop.join();
        object.reset();
        connection.reset();
    }
};

// Returns before the bus has been contacted, since start() runs as a worker job. A missing bus
// therefore shows up as a "not hosted" report and not as a null result. The bare pointer stays
// good because the destructor stops the worker before the members go.
std::unique_ptr<LinuxStatusNotifier> LinuxStatusNotifier::create() {
    std::unique_ptr<LinuxStatusNotifier> notifier(new LinuxStatusNotifier());
    LinuxStatusNotifier* self = notifier.get();
    notifier->worker_.post([self] { self->start(); });
    return notifier;
}

LinuxStatusNotifier::LinuxStatusNotifier() = default;

LinuxStatusNotifier::~LinuxStatusNotifier() {
    setObserver({});
    // The worker's jobs run out first; then the items leave the bus (their names go with their connections,
    // which tells the watcher) and the watch ends, its matches before its connection.
    worker_.stop();
    published_.clear();
    if (watch_) watch_->stop();
    ownerMatch_.reset();
    hostMatch_.reset();
    watch_.reset();
    calls_.reset();
}

// Callbacks are made with this mutex held, so once a call from another thread returns, the former
// observer is no longer being called. The destructor relies on this when it clears the observer
// first.
void LinuxStatusNotifier::setObserver(Observer observer) {
    std::lock_guard lock(observerMutex_);
    observer_ = std::move(observer);
}

// The job captures a copy of the item, so the caller's object may go before the worker gets to it.
void LinuxStatusNotifier::show(const StatusItem& item) {
    worker_.post([this, item] { publish(item); });
}

void LinuxStatusNotifier::remove(const std::string& id) {
    worker_.post([this, id] { unpublish(id); });
}

// Returns a copy, because the items' bus threads call this while the worker may be replacing the
// entry. An unknown id gives an empty item, so a question that arrives around a removal still gets
// an answer.
StatusItem LinuxStatusNotifier::current(const std::string& id) const {
    std::lock_guard lock(itemsMutex_);
    auto it = items_.find(id);
    return it == items_.end() ? StatusItem{} : it->second;
}

// On the worker: the matches that follow the watcher, on the watch's connection.
void LinuxStatusNotifier::watchOn(sdbus::IConnection& connection) {
    auto post = [this](auto job) { worker_.post(std::move(job)); };
    // The arg0 filter limits the signal to the watcher's name; otherwise every name change on the
    // bus would arrive here. The handlers only read the message and post a job, leaving the state
    // to the worker.
    ownerMatch_ = connection.addMatch(
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
        "arg0='" +
            str(kWatcherName) + "'",
        [this, post](sdbus::Message& message) {
            // The signal carries the name, its old owner and its new one. An empty new owner means
            // the watcher left. A direct handover, say from ":1.42" to ":1.50", has a non-empty
            // one and registers the items again, since the new watcher has not been told of them.
            std::string name, before, after;
            message >> name >> before >> after;
            const bool present = !after.empty();
            post([this, present] {
                watcherPresent_ = present;
                if (present)
                    registerAll();
                else
                    setHosted(false);
            });
        });
    // A host may arrive after the watcher, when registerAll() has already reported "not hosted";
    // asking again corrects that.
    hostMatch_ = connection.addMatch("type='signal',interface='" + str(kWatcherInterface) +
                                         "',member='StatusNotifierHostRegistered'",
                                     [this, post](sdbus::Message&) {
                                         post([this] {
                                             if (watcherPresent_) registerAll();
                                         });
                                     });
}

// On the worker. When the bus goes, every item goes with it and nothing is hosted; when it is back, the watcher
// is asked again (and the caller shows its items again once a host takes them).
void LinuxStatusNotifier::start() {
    try {
        // This connection carries the worker's own questions to the bus and the watcher, while the
        // matches live on the watch's connection.
        calls_ = sdbus::createSessionBusConnection();
        auto watch = LinuxBusLink::open(LinuxBusLink::Bus::session);
        // The matches are in place before followWatcher() asks about the name, so a watcher that
        // appears in between still raises a signal.
        watchOn(*watch);
        LinuxBusLink::Handlers handlers;
        handlers.connected = [this](sdbus::IConnection& next) {
            // Waits for the job, which uses `next` by reference and must have its matches on it
            // before the handler returns. The questions to the watcher can take seconds, so they
            // are posted and do not hold up this thread.
            worker_.sync([this, &next] {
                calls_ = sdbus::createSessionBusConnection();
                watchOn(next);
            });
            worker_.post([this] { followWatcher(); });
        };
        handlers.lost = [this](const std::string&) {
            bool dropped = false;
            // Waits as well: the matches have to be gone before the link gives up their
            // connection. The flag stays false when the job did not run.
            worker_.sync([this, &dropped] {
                ownerMatch_.reset();
                hostMatch_.reset();
                published_.clear();
                calls_.reset();
                watcherPresent_ = false;
                setHosted(false);
                dropped = true;
            });
            if (!dropped) { // the worker has stopped: the matches go before their connection all the same
                ownerMatch_.reset();
                hostMatch_.reset();
            }
        };
        watch_ = std::make_unique<LinuxBusLink>(LinuxBusLink::Bus::session, std::move(watch), std::move(handlers));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavrix: no status-notifier tray (%s)\n", error.what());
        ownerMatch_.reset();
        hostMatch_.reset();
        watch_.reset();
        calls_.reset();
        // Reported here too, so that the observer learns there is no tray instead of waiting for
        // an answer.
        setHosted(false);
        return;
    }
    followWatcher();
}

// On the worker: whether the watcher is there now; registers the items when it is.
void LinuxStatusNotifier::followWatcher() {
    if (!calls_) return;
    // A failed or timed-out question leaves this false, so it counts as an absent watcher.
    bool present = false;
    try {
        auto bus = sdbus::createProxy(*calls_, kBusName, kBusPath);
        bus->callMethod("NameHasOwner")
            .onInterface(kBusName)
            .withTimeout(kQuestionTimeout)
            .withArguments(str(kWatcherName))
            .storeResultsTo(present);
    } catch (const sdbus::Error&) {
    }
    watcherPresent_ = present;
    if (present)
        registerAll();
    else
        setHosted(false);
}

// On the worker: every item with the watcher, each once per watcher's coming. Hosted while the watcher takes
// them and says a host shows what it holds.
void LinuxStatusNotifier::registerAll() {
    if (!calls_) return;
    bool hostThere = true;
    try {
        auto watcher = sdbus::createProxy(*calls_, str(kWatcherName), str(kWatcherPath));
        sdbus::Variant value =
            watcher->getProperty("IsStatusNotifierHostRegistered").onInterface(str(kWatcherInterface));
        // The type is checked first because get() throws when the variant holds something else.
        if (value.containsValueOfType<bool>()) hostThere = value.get<bool>();
    } catch (const sdbus::Error&) {
        // A watcher without the property is taken at its word.
    }
    // The container is walked in its own order, which need not be the order of arrival, so the
    // items are sorted by serial before they are registered.
    std::vector<const Published*> inOrder;
    for (const auto& [id, item] : published_)
        inOrder.push_back(item.get());
    std::sort(inOrder.begin(), inOrder.end(),
              [](const Published* a, const Published* b) { return a->serial < b->serial; });
    bool taken = true;
    // The call stands before `&& taken` on purpose: the other way round, one refusal would
    // short-circuit and the remaining items would never be offered. With no items `taken` stays
    // true, and the result depends on the watcher and the host alone.
    for (const Published* item : inOrder)
        taken = registerOne(*item) && taken;
    setHosted(watcherPresent_ && hostThere && taken);
}

bool LinuxStatusNotifier::registerOne(const Published& item) {
    if (!calls_) return false;
    try {
        auto watcher = sdbus::createProxy(*calls_, str(kWatcherName), str(kWatcherPath));
        watcher->callMethod("RegisterStatusNotifierItem")
            .onInterface(str(kWatcherInterface))
            .withTimeout(kQuestionTimeout)
            .withArguments(item.busName);
        return true;
    } catch (const sdbus::Error& error) {
        std::fprintf(stderr, "tavrix: the tray's watcher refused an item (%s)\n", error.getMessage().c_str());
        return false;
    }
}

// On the worker: the program that owns the watcher's name (its /proc/PID/comm), empty when unknown.
std::string LinuxStatusNotifier::watcherProgram() const {
    if (!calls_) return {};
    try {
        std::uint32_t pid = 0;
        auto bus = sdbus::createProxy(*calls_, kBusName, kBusPath);
        bus->callMethod("GetConnectionUnixProcessID")
            .onInterface(kBusName)
            .withTimeout(kQuestionTimeout)
            .withArguments(str(kWatcherName))
            .storeResultsTo(pid);
        // If the process has already gone, the file does not open and the name stays empty without
        // an exception. The kernel cuts this name to 15 characters.
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        return name;
    } catch (const sdbus::Error&) {
        return {};
    }
}

void LinuxStatusNotifier::setHosted(bool hosted) {
    // The program is looked up only when hosted, so reporting a loss asks nothing of a bus that
    // may be gone.
    const std::string host = hosted ? watcherProgram() : std::string();
    // A change of host program is reported even when `hosted` stays true, as after one watcher
    // replaced another. `reported_` lets the first result through even if it equals the initial
    // values.
    if (hosted == hosted_ && host == host_ && reported_) return;
    hosted_ = hosted;
    host_ = host;
    reported_ = true;
    std::lock_guard lock(observerMutex_);
    try {
        if (observer_.hostedChanged) observer_.hostedChanged(hosted, host);
    } catch (...) {
    }
}

// Shares its mutex with setHosted(), so calls to the observer from the worker and from several
// items' threads do not overlap.
void LinuxStatusNotifier::clicked(const std::string& id, Click click, int x, int y) {
    std::lock_guard lock(observerMutex_);
    try {
        if (observer_.clicked) observer_.clicked(id, click, x, y);
    } catch (...) {
        // runs on a bus thread, which nothing may leave by an exception
    }
}

// On the worker: a new item gets its connection, name and object and is registered when the watcher is
// there; a known one tells the host what changed.
void LinuxStatusNotifier::publish(const StatusItem& item) {
    StatusItem before;
    bool known = false;
    {
        std::lock_guard lock(itemsMutex_);
        auto it = items_.find(item.id);
        known = it != items_.end();
        if (known) before = it->second;
        // Stored before any signal goes out: the host reacts to a signal by reading the property,
        // whose getter takes it from here, and would otherwise get the old value. The former item
        // is copied first so that the two can be compared.
        items_[item.id] = item;
    }
    auto found = published_.find(item.id);
    if (found != published_.end()) {
        sdbus::IObject& object = *found->second->object;
        const std::string interface = str(kItemInterface);
        try {
            // Only what differs is announced, so showing an identical item again sends nothing.
            if (before.title != item.title) object.emitSignal("NewTitle").onInterface(interface);
            if (before.pictures != item.pictures) object.emitSignal("NewIcon").onInterface(interface);
            if (before.tooltip != item.tooltip) object.emitSignal("NewToolTip").onInterface(interface);
        } catch (const sdbus::Error&) {
        }
        return;
    }
    // Without a bus the item is merely remembered. It has no published entry, so a later show()
    // takes this path again.
    if (!calls_) return;
    auto published = std::make_unique<Published>();
    // Counted up even if the setup below fails, so numbers may be skipped but are not reused. The
    // second item of process 4321 is named "org.kde.StatusNotifierItem-4321-2".
    published->serial = ++serial_;
    published->busName = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(serial_);
    try {
        // Each item needs its own connection because all of them use the same object path, which
        // one connection could hold only once.
        published->connection = sdbus::createSessionBusConnection(published->busName);
        published->object = sdbus::createObject(*published->connection, str(kItemPath));
        sdbus::IObject& object = *published->object;
        const std::string interface = str(kItemInterface);
        // The handlers outlive this call and the referenced item, so they capture their own copy
        // of the id.
        const std::string id = item.id;
        auto click = [this, id](Click kind) {
            return [this, id, kind](std::int32_t x, std::int32_t y) { clicked(id, kind, x, y); };
        };
        object.registerMethod("Activate")
            .onInterface(interface)
            .withInputParamNames("x", "y")
            .implementedAs(click(Click::primary));
        object.registerMethod("SecondaryActivate")
            .onInterface(interface)
            .withInputParamNames("x", "y")
            .implementedAs(click(Click::secondary));
        object.registerMethod("ContextMenu")
            .onInterface(interface)
            .withInputParamNames("x", "y")
            .implementedAs(click(Click::context));
        // Accepted and ignored, so a host that forwards scrolling gets a normal reply and not an
        // unknown-method error.
        object.registerMethod("Scroll")
            .onInterface(interface)
            .withInputParamNames("delta", "orientation")
            .implementedAs([](std::int32_t, const std::string&) {});
        object.registerProperty("Category").onInterface(interface).withGetter([] {
            return std::string("SystemServices");
        });
        object.registerProperty("Id").onInterface(interface).withGetter([id] { return id; });
        // Title, pictures and tooltip are looked up when the host asks, so changing an item never
        // requires registering its object again.
        object.registerProperty("Title").onInterface(interface).withGetter([this, id] { return current(id).title; });
        object.registerProperty("Status").onInterface(interface).withGetter([] { return std::string("Active"); });
        object.registerProperty("WindowId").onInterface(interface).withGetter([] { return std::int32_t(0); });
        object.registerProperty("IconThemePath").onInterface(interface).withGetter([] { return std::string(); });
        object.registerProperty("IconName").onInterface(interface).withGetter([] { return std::string(); });
        object.registerProperty("IconPixmap").onInterface(interface).withGetter([this, id] {
            return pixmaps(current(id));
        });
        object.registerProperty("OverlayIconName").onInterface(interface).withGetter([] { return std::string(); });
        object.registerProperty("OverlayIconPixmap").onInterface(interface).withGetter([] { return Pixmaps(); });
        object.registerProperty("AttentionIconName").onInterface(interface).withGetter([] { return std::string(); });
        object.registerProperty("AttentionIconPixmap").onInterface(interface).withGetter([] { return Pixmaps(); });
        object.registerProperty("AttentionMovieName").onInterface(interface).withGetter([] { return std::string(); });
        object.registerProperty("ToolTip").onInterface(interface).withGetter([this, id] {
            const StatusItem now = current(id);
            return ToolTip(std::string(), Pixmaps(), now.tooltip, std::string());
        });
        // Tells the host that the item is more than a menu, so a primary click should arrive as
        // Activate.
        object.registerProperty("ItemIsMenu").onInterface(interface).withGetter([] { return false; });
        for (const char* signal : {"NewTitle", "NewIcon", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip"})
            object.registerSignal(signal).onInterface(interface);
        object.registerSignal("NewStatus").onInterface(interface).withParameters<std::string>("status");
        // The object is complete before the loop starts, so the host's first question cannot meet
        // a half-registered one.
        object.finishRegistration();
        published->run();
    } catch (const std::exception& error) {
        // The half-built item is destroyed on return, taking its connection with it. As nothing
        // was added to `published_`, the next show() tries afresh.
        std::fprintf(stderr, "tavrix: a tray item could not go on the bus (%s)\n", error.what());
        return;
    }
    const Published& placed = *(published_[item.id] = std::move(published));
    // Registered only once its loop is running, because the host may start asking as soon as it
    // hears of the item. A refusal turns hosting off at once; a success leaves the state as it
    // was.
    if (watcherPresent_ && !registerOne(placed)) setHosted(false);
}

void LinuxStatusNotifier::unpublish(const std::string& id) {
    // Erased before the lock is taken: this joins the item's thread, which may itself be waiting
    // for `itemsMutex_` in current(). Joining it with the mutex held would deadlock.
    published_.erase(id);
    std::lock_guard lock(itemsMutex_);
    items_.erase(id);
}

} // namespace tavrix::platform
