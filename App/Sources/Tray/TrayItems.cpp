#include "Tray/TrayItems.hpp"

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tavrix::app {

TrayItems::TrayItems(const SettingsStore& settings, LookFor lookFor, QObject* parent)
    : QObject(parent), settings_(settings), lookFor_(std::move(lookFor)) {}

TrayItems::~TrayItems() = default;

bool TrayItems::trayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString TrayItems::escapedTooltip(const QString& text) {
    return text.toHtmlEscaped();
}

std::vector<MenuBarItemId> TrayItems::shown() const {
    std::vector<MenuBarItemId> items;
    for (const auto& item : MenuBarItemId::all())
        if (entries_.count(item.name())) items.push_back(item);
    return items;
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
