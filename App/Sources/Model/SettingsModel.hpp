#pragma once

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <QQmlPropertyMap>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <string>

class QQmlEngine;
class QJSEngine;

namespace tavrix::app {

/// The settings as the views see them: one property per key ("theme", "menuBar.cpu", …), each with its own
/// change signal, so every open view follows a write made anywhere (a view, a model, another window). A
/// known key reads its default when absent or of another type (`SettingKeys`); writes go to the store, which
/// saves them. In QML: `Settings["menuBar.cpu"]` to read (and bind), `Settings.set("menuBar.cpu", false)` or
/// an assignment to write. Main thread only; changes made on other threads arrive queued.
class SettingsModel : public QQmlPropertyMap {
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON

    /// `OverviewCards.visible` and `OverviewCards.ordered` as page names.
    Q_PROPERTY(QStringList visibleCards READ visibleCards NOTIFY cardsChanged)
    Q_PROPERTY(QStringList orderedCards READ orderedCards NOTIFY cardsChanged)

public:
    explicit SettingsModel(SettingsStore& store, QObject* parent = nullptr);
    ~SettingsModel() override;

    /// The instance QML gets; the application (or a test) installs it before the first view loads.
    static void setShared(SettingsModel* model);
    static SettingsModel* shared();
    static SettingsModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    SettingsStore& store() { return store_; }

    /// Stores a value (a whole number for an integer key is stored as an integer).
    Q_INVOKABLE void set(const QString& key, const QVariant& value);
    /// Removes the key, so it reads its default again.
    Q_INVOKABLE void remove(const QString& key);
    /// What the key reads now (also for a key that no view has bound yet).
    Q_INVOKABLE QVariant read(const QString& key);

    QStringList visibleCards() const;
    QStringList orderedCards() const;

    /// What opens (or brings forward) the settings window; the application installs it.
    static void setOpenAction(std::function<void()> action);
    /// Opens the settings window on the pane shown last and brings it to the front.
    Q_INVOKABLE void openWindow();

signals:
    /// After the value read under the key changed, whoever changed it.
    void changed(const QString& key);
    void cardsChanged();

protected:
    QVariant updateValue(const QString& key, const QVariant& input) override;

private:
    void track(const std::string& key);
    void refresh(const std::string& key);

    SettingsStore& store_;
    std::map<std::string, SettingsStore::Subscription, std::less<>> subscriptions_;
};

/// JSON values as QML sees them, and back.
QVariant toVariant(const SettingsStore::Value& value);
SettingsStore::Value fromVariant(const QVariant& value);

} // namespace tavrix::app
