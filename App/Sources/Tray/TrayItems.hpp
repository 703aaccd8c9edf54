#pragma once

#include "TavrixKit/Platform/StatusNotifier.hpp"
#include "Tray/TrayBackdrop.hpp"
#include "TrayPictures/MenuBarItems.hpp"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class QSystemTrayIcon;

namespace tavrix::app {

/// What one tray item shows: its square picture and its tooltip (plain text; escaped before the tray sees it,
/// since hosts read tooltips as markup).
struct TrayItemLook {
    QImage image;
    QString tooltip;
};

/// The menu-bar items as tray icons: present or not as the settings say, in their declared order, each icon
/// set only when its pixels change. A click reports the item and where its panel should hang. The icons are
/// drawn in the ink that stands out on the tray behind them: what the tray itself shows when it can be read
/// (an XEmbed tray's colours or pixels, or on X11 the panel that holds a status-notifier host; read a moment
/// after the icons appear, after the desktop's appearance changes and every few seconds), else the desktop's
/// bar and colour scheme.
///
/// Where a status-notifier tray is hosted (its watcher is on the session bus) the items are status items of
/// our own (`notifier`), each with an id and a title of its own; while none is, they are Qt's tray icons in an
/// XEmbed tray. The choice follows the watcher for the life of the process: a tray host that starts later
/// takes the items over from the XEmbed tray, and one that goes away hands them back. Qt's own tray chooses
/// once, when its first icon is made, so none is made until the watcher has been asked.
class TrayItems : public QObject {
    Q_OBJECT
public:
    using LookFor = std::function<TrayItemLook(const MenuBarItemId&)>;
    enum class Backend { undecided, statusNotifier, xembed };

    /// Without `notifier` the items are Qt's tray icons from the start.
    TrayItems(const SettingsStore& settings, LookFor lookFor,
              std::unique_ptr<platform::StatusNotifier> notifier = nullptr, QObject* parent = nullptr);
    ~TrayItems() override;

    /// Whether the desktop has a tray to show icons in; false until that is known (`decided`).
    bool trayAvailable() const;
    Backend backend() const { return backend_; }

    /// The id a host keeps an item's choices by, and the title naming what it shows.
    static QString itemId(const MenuBarItemId& item);
    static QString itemTitle(const MenuBarItemId& item);
    /// A picture as status items carry it: ARGB32 in network byte order.
    static platform::StatusItemPicture statusPicture(const QImage& image);

    /// Adds and removes items after the settings, and redraws the present ones.
    void refresh();
    /// The items shown now, in order.
    std::vector<MenuBarItemId> shown() const;
    /// How many icons were handed to the tray since the start (a redraw with the same pixels is not one).
    int iconUpdates() const { return iconUpdates_; }
    /// What the tray holds for an item now (its tooltip as escaped); empty when the item is not shown.
    TrayItemLook current(const MenuBarItemId& item) const;

    /// The ink of the icons now: white on a dark tray, black on a light one.
    QColor ink() const { return trayInk(backdrop_.dark()); }
    const TrayBackdrop& backdrop() const { return backdrop_; }
    /// The desktop's side of the backdrop (after a change, the tray is read again shortly).
    void setDesktop(std::optional<platform::ColorScheme> scheme, bool darkShellBar);
    /// What the tray itself shows (none when it cannot be read); redraws the icons when the ink changes.
    void setTrayDark(std::optional<bool> dark);

    /// The tooltip as the tray gets it: the text with markup characters escaped.
    static QString escapedTooltip(const QString& text);

signals:
    /// A click on an item; `source` is the icon's rectangle on screen (or the point the host reports, else the
    /// pointer, as a 1 × 1 rectangle), which its panel hangs from.
    void clicked(const QString& item, QRect source);
    /// The tray in use changed (or became known).
    void backendChanged();

private:
    struct Entry {
        std::unique_ptr<QSystemTrayIcon> icon;
        QImage image;
        QString tooltip;
        bool published = false; ///< handed to the status notifier
    };

    void setBackend(Backend backend);
    void statusClicked(const QString& id, int x, int y);
    void dropEntry(const std::string& name, Entry& entry);
    void readTray();
    void readTraySoon(int milliseconds);

    const SettingsStore& settings_;
    LookFor lookFor_;
    TrayBackdrop backdrop_;
    QTimer trayReading_;
    int unreadTries_ = 0; ///< readings in a row that found no tray to read
    std::map<std::string, Entry> entries_;
    int iconUpdates_ = 0;
    std::unique_ptr<platform::StatusNotifier> notifier_;
    Backend backend_ = Backend::undecided;
    bool desktopDarkBar_ = false;     ///< the desktop's bar is dark as it ships
    bool hostDarkBar_ = false;        ///< the status-notifier host's bar is dark as it ships
    std::optional<QPoint> hostPoint_; ///< where the status-notifier host last reported a click (screen pixels)
    QTimer undecided_;                ///< a bus that does not answer soon leaves the items to the XEmbed tray
};

} // namespace tavrix::app
