/*
 * Holds the shown page and the navigation style and ties them to a settings store. `attach` loads
 * both and subscribes to them; after that the page travels both ways, through `setSelection` and
 * `storedChanged`, while the navigation style is only read. Each path compares before it signals
 * or writes.
 */
#include "Main/PageSelection.hpp"

#include "QtText.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace tavrix::app {

namespace {

// The pointer is not owned: the store has to outlive the objects that took it from here.
SettingsStore*& shared() {
    static SettingsStore* store = nullptr;
    return store;
}

constexpr std::string_view kLastSection = "lastSection";
constexpr std::string_view kNavigation = "navigation";

} // namespace

void PageSelection::setSharedStore(SettingsStore* store) {
    shared() = store;
}
SettingsStore* PageSelection::sharedStore() {
    return shared();
}

PageSelection::PageSelection(QObject* parent) : QObject(parent) {
    attach(shared());
}

PageSelection::PageSelection(SettingsStore& store, QObject* parent) : QObject(parent) {
    attach(&store);
}

// The first values are set without signals, as this runs inside the constructor, before anything
// can connect.
void PageSelection::attach(SettingsStore* store) {
    store_ = store;
    if (!store_) return;
    selection_ = storedPage(store_->value(kLastSection));
    topTabs_ = storedTopTabs(store_->value(kNavigation));
    // Observers run on the thread that changed the setting; the page lives on this object's thread.
    auto onThread = [this](auto job) {
        // On the object's own thread the job runs at once, so the page is already switched when
        // the observer returns.
        if (QThread::currentThread() == thread()) {
            job();
        } else {
            QMetaObject::invokeMethod(this, job, Qt::QueuedConnection);
        }
    };
    lastSection_ = store_->observe(kLastSection, [this, onThread](const std::optional<SettingsStore::Value>& value) {
        // The value is captured by copy because a queued job runs after the observer's reference
        // may have ended.
        onThread([this, value] { storedChanged(value); });
    });
    navigationWatch_ = store_->observe(kNavigation, [this, onThread](const std::optional<SettingsStore::Value>& value) {
        onThread([this, value] {
            bool topTabs = storedTopTabs(value);
            if (topTabs == topTabs_) return;
            topTabs_ = topTabs;
            emit navigationChanged();
        });
    });
}

QString PageSelection::selection() const {
    return qt(selection_.rawValue());
}

// The member changes before the store is written, so the observer's report of that write finds the
// page already shown and stays silent.
void PageSelection::setSelection(const QString& section) {
    auto page = Section::fromRawValue(section.toStdString());
    if (!page) return;
    if (*page != selection_) {
        selection_ = *page;
        emit selectionChanged();
    }
    // Compares pages, not texts: with nothing stored, choosing "overview" writes nothing, since a
    // missing value reads as the Overview too.
    if (store_ && storedPage(store_->value(kLastSection)) != *page)
        store_->set(kLastSection, std::string(page->rawValue()));
}

void PageSelection::storedChanged(const std::optional<SettingsStore::Value>& value) {
    Section page = storedPage(value);
    if (page == selection_) return;
    selection_ = page;
    emit selectionChanged();
}

void PageSelection::restart() {
    if (!store_) return;
    storedChanged(store_->value(kLastSection));
}

Section PageSelection::storedPage(const std::optional<SettingsStore::Value>& value) {
    if (!value || !value->is_string()) return Section::overview;
    return Section::fromRawValue(value->get<std::string>()).value_or(Section::overview);
}

bool PageSelection::storedTopTabs(const std::optional<SettingsStore::Value>& value) {
    return value && value->is_string() && value->get<std::string>() == "topTabs";
}

// Digit 1 is index 0 and digit 9 is index 8; the range check keeps 0 from indexing before the
// start.
std::optional<Section> PageSelection::shortcut(int digit) {
    if (digit < 1 || digit > 9) return std::nullopt;
    return Section(Section::allCases[static_cast<std::size_t>(digit - 1)]);
}

QString PageSelection::shortcutPage(int digit) {
    auto page = shortcut(digit);
    return page ? qt(page->rawValue()) : QString();
}

} // namespace tavrix::app
