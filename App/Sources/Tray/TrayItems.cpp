#include "Tray/TrayItems.hpp"

#include "Platform/X11TrayBackdrop.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tavrix::app {

namespace {
// The tray is read this long after its icons appear or the desktop changes (hosts embed and repaint first),
// then once a minute.
constexpr int kSettleMs = 1500;
constexpr int kRereadMs = 60000;
constexpr int kUnreadRetries = 20;
} // namespace

TrayItems::TrayItems(const SettingsStore& settings, LookFor lookFor, QObject* parent)
    : QObject(parent), settings_(settings), lookFor_(std::move(lookFor)) {
    trayReading_.setSingleShot(true);
    connect(&trayReading_, &QTimer::timeout, this, &TrayItems::readTray);
}

TrayItems::~TrayItems() = default;

bool TrayItems::trayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString TrayItems::escapedTooltip(const QString& text) {
    return text.toHtmlEscaped();
}

void TrayItems::setDesktop(std::optional<platform::ColorScheme> scheme, bool darkShellBar) {
    const bool before = backdrop_.dark();
    const bool changed = scheme != backdrop_.scheme || darkShellBar != backdrop_.darkShellBar;
    backdrop_.scheme = scheme;
    backdrop_.darkShellBar = darkShellBar;
    if (backdrop_.dark() != before && !entries_.empty()) refresh();
    if (changed && !entries_.empty()) readTraySoon(kSettleMs);
}

void TrayItems::setTrayDark(std::optional<bool> dark) {
    const bool before = backdrop_.dark();
    backdrop_.trayDark = dark;
    if (backdrop_.dark() != before && !entries_.empty()) refresh();
}

void TrayItems::readTraySoon(int milliseconds) {
    if (!trayReading_.isActive() || trayReading_.remainingTime() > milliseconds) trayReading_.start(milliseconds);
}

void TrayItems::readTray() {
    // Our own icons are left out of the pixels, so the reading does not follow the ink it chose.
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    auto onScreen = [scale](const QRect& r) {
        return QRect(QPoint(qRound(r.x() * scale), qRound(r.y() * scale)), r.size() * scale);
    };
    std::vector<QRect> icons;
    for (const auto& [name, entry] : entries_) {
        const QRect geometry = entry.icon ? entry.icon->geometry() : QRect();
        if (geometry.isValid() && !geometry.isEmpty()) icons.push_back(onScreen(geometry));
    }
    const TrayPixelsX11 tray = X11TrayBackdrop::read(icons.empty() ? QRect() : icons.front());
    std::optional<bool> dark = TrayBackdropRules::darkFromTrayColors(tray.colors);
    if (!dark) {
        for (QRect& icon : icons) icon.translate(-tray.origin);
        dark = TrayBackdropRules::darkFromPixels(tray.pixels, icons);
    }
    setTrayDark(dark);
    // A tray that could not be read yet (the host still embedding the icons) is read again soon, for a while;
    // a host that never shows its pixels (a StatusNotifier host, Wayland) is then asked only now and then.
    unreadTries_ = dark ? 0 : unreadTries_ + 1;
    if (!entries_.empty()) trayReading_.start(!dark && unreadTries_ < kUnreadRetries ? kSettleMs : kRereadMs);
}

std::vector<MenuBarItemId> TrayItems::shown() const {
    std::vector<MenuBarItemId> items;
    for (const auto& item : MenuBarItemId::all())
        if (entries_.count(item.name())) items.push_back(item);
    return items;
}

TrayItemLook TrayItems::current(const MenuBarItemId& item) const {
    auto it = entries_.find(item.name());
    if (it == entries_.end()) return {};
    return {it->second.image, it->second.tooltip};
}

void TrayItems::refresh() {
    // Tray hosts place icons in the order they appear: when the set of items changes, the icons are made
    // again in the declared order.
    std::vector<MenuBarItemId> wanted;
    for (const auto& item : MenuBarItemId::all())
        if (MenuBarItems::present(item, settings_)) wanted.push_back(item);
    std::vector<std::string> wantedNames, haveNames;
    for (const auto& item : wanted) wantedNames.push_back(item.name());
    for (const auto& item : shown()) haveNames.push_back(item.name());
    if (wantedNames != haveNames) {
        bool keepPrefix = true;
        std::map<std::string, Entry> kept;
        for (std::size_t i = 0; i < wantedNames.size(); ++i) {
            keepPrefix = keepPrefix && i < haveNames.size() && haveNames[i] == wantedNames[i];
            if (keepPrefix) kept[wantedNames[i]] = std::move(entries_[wantedNames[i]]);
        }
        entries_ = std::move(kept);
    }
    for (const auto& item : wanted) {
        const std::string name = item.name();
        Entry& entry = entries_[name];
        if (!entry.icon) {
            readTraySoon(kSettleMs);
            entry.icon = std::make_unique<QSystemTrayIcon>();
            const QString itemName = QString::fromStdString(name);
            QSystemTrayIcon* icon = entry.icon.get();
            connect(icon, &QSystemTrayIcon::activated, this, [this, itemName, icon](QSystemTrayIcon::ActivationReason reason) {
                if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
                const QRect geometry = icon->geometry();
                const QPoint anchor = geometry.isValid() && !geometry.isEmpty()
                                          ? QPoint(geometry.center().x(), geometry.bottom() + 1)
                                          : QCursor::pos();
                emit clicked(itemName, anchor);
            });
        }
        TrayItemLook look = lookFor_(item);
        if (look.image != entry.image || entry.image.isNull()) {
            entry.image = look.image;
            entry.icon->setIcon(QIcon(QPixmap::fromImage(look.image)));
            ++iconUpdates_;
        }
        const QString tooltip = escapedTooltip(look.tooltip);
        if (tooltip != entry.tooltip) {
            entry.tooltip = tooltip;
            entry.icon->setToolTip(tooltip);
        }
        if (!entry.icon->isVisible()) entry.icon->show();
    }
}

} // namespace tavrix::app
