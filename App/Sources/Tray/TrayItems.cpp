#include "Tray/TrayItems.hpp"

#include "Platform/DisplayServer.hpp"
#include "Platform/X11TrayBackdrop.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tavrix::app {

namespace {
// The tray is read this long after its icons appear or the desktop changes (hosts embed and repaint first),
// then every few seconds, so a panel that turns dark gets white icons soon (a reading is a few small X
// requests).
constexpr int kSettleMs = 1500;
constexpr int kRereadMs = 3000;
constexpr int kUnreadRetries = 20;
// How long the status-notifier watcher may take to answer before the items go to the XEmbed tray.
constexpr int kUndecidedMs = 2000;
// How far (in logical pixels) the point a host reports may lie from the pointer and still be a screen point.
constexpr int kHostPointReach = 96;
} // namespace

TrayItems::TrayItems(const SettingsStore& settings, LookFor lookFor, std::unique_ptr<platform::StatusNotifier> notifier,
                     QObject* parent)
    : QObject(parent), settings_(settings), lookFor_(std::move(lookFor)), notifier_(std::move(notifier)) {
    trayReading_.setSingleShot(true);
    connect(&trayReading_, &QTimer::timeout, this, &TrayItems::readTray);
    if (!notifier_) {
        backend_ = Backend::xembed;
        return;
    }
    undecided_.setSingleShot(true);
    connect(&undecided_, &QTimer::timeout, this, [this] {
        if (backend_ == Backend::undecided) setBackend(Backend::xembed);
    });
    undecided_.start(kUndecidedMs);
    // The notifier reports on its bus threads; the answers are taken here, on this object's thread. The
    // destructor removes the observer first, so `this` outlives every report.
    platform::StatusNotifier::Observer observer;
    observer.hostedChanged = [this](bool hosted, const std::string& host) {
        const bool darkBar = TrayBackdropRules::darkHostBar(host);
        QMetaObject::invokeMethod(
            this,
            [this, hosted, darkBar] {
                hostDarkBar_ = hosted && darkBar;
                setDesktop(backdrop_.scheme, desktopDarkBar_);
                setBackend(hosted ? Backend::statusNotifier : Backend::xembed);
            },
            Qt::QueuedConnection);
    };
    observer.clicked = [this](const std::string& id, platform::StatusNotifier::Click, int x, int y) {
        // Every click opens the item's panel: the items offer no menu, so a right click (ContextMenu) and a
        // middle click (SecondaryActivate) do what a left click does instead of nothing.
        const QString item = QString::fromStdString(id);
        QMetaObject::invokeMethod(
            this, [this, item, x, y] { statusClicked(item, x, y); }, Qt::QueuedConnection);
    };
    notifier_->setObserver(std::move(observer));
}

TrayItems::~TrayItems() {
    if (notifier_) notifier_->setObserver({});
}

bool TrayItems::trayAvailable() const {
    switch (backend_) {
    case Backend::statusNotifier:
        return true;
    case Backend::xembed:
        return QSystemTrayIcon::isSystemTrayAvailable();
    case Backend::undecided:
        break;
    }
    return false;
}

QString TrayItems::itemId(const MenuBarItemId& item) {
    return QStringLiteral("tavrix-") + QString::fromStdString(item.name());
}

QString TrayItems::itemTitle(const MenuBarItemId& item) {
    switch (item.kind) {
    case MenuBarItemId::Kind::main:
        return QStringLiteral("Tavrix");
    case MenuBarItemId::Kind::sound:
        return QStringLiteral("Sound");
    case MenuBarItemId::Kind::bluetooth:
        return QStringLiteral("Bluetooth");
    case MenuBarItemId::Kind::metric:
        break;
    }
    const std::string_view title = item.metric.title();
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

platform::StatusItemPicture TrayItems::statusPicture(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    platform::StatusItemPicture picture;
    picture.width = argb.width();
    picture.height = argb.height();
    picture.argb.reserve(static_cast<std::size_t>(argb.width()) * static_cast<std::size_t>(argb.height()) * 4);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = row[x];
            picture.argb.insert(picture.argb.end(),
                                {static_cast<std::uint8_t>(qAlpha(c)), static_cast<std::uint8_t>(qRed(c)),
                                 static_cast<std::uint8_t>(qGreen(c)), static_cast<std::uint8_t>(qBlue(c))});
        }
    }
    return picture;
}

void TrayItems::setBackend(Backend backend) {
    undecided_.stop();
    if (backend == backend_) return;
    // The items leave the tray they were in, and come to the other one in their declared order.
    for (auto& [name, entry] : entries_)
        dropEntry(name, entry);
    entries_.clear();
    backend_ = backend;
    unreadTries_ = 0;
    refresh();
    readTraySoon(kSettleMs);
    emit backendChanged();
}

void TrayItems::dropEntry(const std::string& name, Entry& entry) {
    if (entry.published && notifier_) notifier_->remove("tavrix-" + name);
    entry.published = false;
    entry.icon.reset();
}

void TrayItems::statusClicked(const QString& id, int x, int y) {
    for (const auto& item : shown()) {
        if (itemId(item) != id) continue;
        // Most hosts give the point in screen pixels (where the pointer was); some give it in their own widget's
        // pixels (waybar) or none (0, 0). On X11, where the pointer can be asked, a point far from it is no
        // screen point, and the pointer (still on the icon) stands in.
        const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
        QPoint anchor = x == 0 && y == 0 ? QCursor::pos() : QPoint(qRound(x / scale), qRound(y / scale));
        if (DisplayServer::x11()) {
            const QPoint pointer = QCursor::pos();
            if ((pointer - anchor).manhattanLength() > kHostPointReach) anchor = pointer;
            hostPoint_ = QPoint(qRound(anchor.x() * scale), qRound(anchor.y() * scale));
        }
        emit clicked(QString::fromStdString(item.name()), QRect(anchor, QSize(1, 1)));
        return;
    }
}

QString TrayItems::escapedTooltip(const QString& text) {
    return text.toHtmlEscaped();
}

void TrayItems::setDesktop(std::optional<platform::ColorScheme> scheme, bool darkShellBar) {
    const bool before = backdrop_.dark();
    desktopDarkBar_ = darkShellBar;
    darkShellBar = darkShellBar || hostDarkBar_;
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
    // A status-notifier host shows none of its pixels: the panel (dock) that holds it is read instead.
    const bool statusItems = backend_ == Backend::statusNotifier;
    const TrayPixelsX11 tray = statusItems ? X11TrayBackdrop::readDock(hostPoint_)
                                           : X11TrayBackdrop::read(icons.empty() ? QRect() : icons.front());
    std::optional<bool> dark = TrayBackdropRules::darkFromTrayColors(tray.colors);
    if (!dark) {
        for (QRect& icon : icons)
            icon.translate(-tray.origin);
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
    if (backend_ == Backend::undecided) return;
    // Tray hosts place icons in the order they appear: when the set of items changes, the icons are made
    // again in the declared order.
    std::vector<MenuBarItemId> wanted;
    for (const auto& item : MenuBarItemId::all())
        if (MenuBarItems::present(item, settings_)) wanted.push_back(item);
    std::vector<std::string> wantedNames, haveNames;
    for (const auto& item : wanted)
        wantedNames.push_back(item.name());
    for (const auto& item : shown())
        haveNames.push_back(item.name());
    if (wantedNames != haveNames) {
        bool keepPrefix = true;
        std::map<std::string, Entry> kept;
        for (std::size_t i = 0; i < wantedNames.size(); ++i) {
            keepPrefix = keepPrefix && i < haveNames.size() && haveNames[i] == wantedNames[i];
            if (keepPrefix) kept[wantedNames[i]] = std::move(entries_[wantedNames[i]]);
        }
        for (auto& [name, entry] : entries_)
            if (!kept.count(name)) dropEntry(name, entry);
        entries_ = std::move(kept);
    }
    for (const auto& item : wanted) {
        const std::string name = item.name();
        Entry& entry = entries_[name];
        if (backend_ == Backend::statusNotifier) {
            TrayItemLook look = lookFor_(item);
            const QString tooltip = escapedTooltip(look.tooltip);
            if (entry.published && look.image == entry.image && tooltip == entry.tooltip) continue;
            if (look.image != entry.image || entry.image.isNull()) ++iconUpdates_;
            entry.image = look.image;
            entry.tooltip = tooltip;
            platform::StatusItem status;
            status.id = itemId(item).toStdString();
            status.title = itemTitle(item).toStdString();
            status.tooltip = tooltip.toStdString();
            if (!look.image.isNull()) {
                // The picture in both sizes a host may ask for: its own and the 22 px square.
                status.pictures.push_back(statusPicture(look.image));
                if (look.image.width() != static_cast<int>(SquareIcon::kSide))
                    status.pictures.push_back(statusPicture(
                        look.image.scaled(static_cast<int>(SquareIcon::kSide), static_cast<int>(SquareIcon::kSide),
                                          Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            }
            notifier_->show(status);
            entry.published = true;
            continue;
        }
        if (!entry.icon) {
            readTraySoon(kSettleMs);
            entry.icon = std::make_unique<QSystemTrayIcon>();
            const QString itemName = QString::fromStdString(name);
            QSystemTrayIcon* icon = entry.icon.get();
            connect(icon, &QSystemTrayIcon::activated, this,
                    [this, itemName, icon](QSystemTrayIcon::ActivationReason reason) {
                        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context &&
                            reason != QSystemTrayIcon::MiddleClick)
                            return;
                        // Without the icon's geometry the pointer stands for it.
                        const QRect geometry = icon->geometry();
                        emit clicked(itemName, geometry.isValid() && !geometry.isEmpty()
                                                   ? geometry
                                                   : QRect(QCursor::pos(), QSize(1, 1)));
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
