#pragma once

#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Vocabulary/Section.hpp"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string_view>

namespace tavrix::app {

/// The main window's page and navigation style, kept in step with the settings "lastSection" and
/// "navigation". A page change writes "lastSection" only when it differs from what is stored; a change of
/// the stored page made elsewhere switches the page only when it differs from the one shown, so the two
/// never answer each other.
class PageSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// The page shown, by its raw value.
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    /// "topTabs" or "sidebar".
    Q_PROPERTY(QString navigation READ navigation NOTIFY navigationChanged)
    Q_PROPERTY(bool topTabs READ topTabs NOTIFY navigationChanged)

public:
    /// The settings the windows made from QML use; set once by the application before the first view loads.
    static void setSharedStore(SettingsStore* store);
    static SettingsStore* sharedStore();

    explicit PageSelection(QObject* parent = nullptr);
    PageSelection(SettingsStore& store, QObject* parent = nullptr);

    QString selection() const;
    /// Shows `section` (an unknown name changes nothing) and stores it when the stored page differs.
    void setSelection(const QString& section);
    QString navigation() const { return topTabs_ ? QStringLiteral("topTabs") : QStringLiteral("sidebar"); }
    bool topTabs() const { return topTabs_; }

    /// Starts again from the stored page, as a window's content does each time it comes on screen.
    Q_INVOKABLE void restart();
    /// The page of Ctrl plus `digit`: the first nine pages by 1 to 9; empty for any other digit.
    Q_INVOKABLE static QString shortcutPage(int digit);

    /// The page a stored "lastSection" names: unknown texts, other types and none read as the Overview.
    static Section storedPage(const std::optional<SettingsStore::Value>& value);
    /// The style a stored "navigation" selects: top tabs only for exactly "topTabs".
    static bool storedTopTabs(const std::optional<SettingsStore::Value>& value);
    static std::optional<Section> shortcut(int digit);

signals:
    void selectionChanged();
    void navigationChanged();

private:
    void attach(SettingsStore* store);
    void storedChanged(const std::optional<SettingsStore::Value>& value);

    SettingsStore* store_ = nullptr;
    Section selection_ = Section::overview;
    bool topTabs_ = false;
    SettingsStore::Subscription lastSection_;
    SettingsStore::Subscription navigationWatch_;
};

} // namespace tavrix::app
