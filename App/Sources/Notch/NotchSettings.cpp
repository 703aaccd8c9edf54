/*
 * Presents the notch preferences to QML as properties that share one changed signal. The getters
 * keep no copies and ask NotchPrefs at every read, while the store's observers merely prompt the
 * views to read again. The store is held by reference, so it must outlive this object.
 */
#include "Notch/NotchSettings.hpp"

#include "Notch/NotchPrefs.hpp"
#include "QtText.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <QPointer>

namespace tavrix::app {

struct NotchSettings::Subscriptions {
    std::vector<SettingsStore::Subscription> list;
};

NotchSettings::NotchSettings(SettingsStore& settings, QObject* parent)
    : QObject(parent), settings_(settings), subscriptions_(std::make_unique<Subscriptions>()) {
    QPointer<NotchSettings> self(this);
    // This list has to cover each setting that the getters below read. A key left out would leave
    // its views showing the old value after a change.
    for (const char* key : {"notchLeft", "notchRight", "notchStyle", "notchLabels", "notchHomeStats"}) {
        // Changes may come from any thread; the views hear of them on ours.
        subscriptions_->list.push_back(settings_.observe(key, [self](const auto&) {
            if (self)
                QMetaObject::invokeMethod(
                    self.data(),
                    [self] {
                        if (self) emit self->changed();
                    },
                    Qt::QueuedConnection);
        }));
    }
}

// Defaulted here rather than in the header because unique_ptr needs the complete Subscriptions
// type to delete it.
NotchSettings::~NotchSettings() = default;

QString NotchSettings::left() const {
    return qt(NotchPrefs::left(settings_));
}
QString NotchSettings::right() const {
    return qt(NotchPrefs::right(settings_));
}
bool NotchSettings::gauges() const {
    return NotchPrefs::gauges(settings_);
}
bool NotchSettings::labels() const {
    return NotchPrefs::labels(settings_);
}

QStringList NotchSettings::home() const {
    QStringList out;
    for (NotchStat s : NotchPrefs::home(settings_))
        out.append(qt(s.rawValue()));
    return out;
}

} // namespace tavrix::app
