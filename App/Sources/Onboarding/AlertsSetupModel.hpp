#pragma once

#include "Onboarding/OnboardingServices.hpp"
#include "TavrixKit/Alerts/AlertKind.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// The short title of an alert kind on the first run's chips.
std::string_view onboardingTitle(AlertKind kind);

/// The alerts page: three levels ("important", "everything", "never"), the kinds each turns on, and the
/// example banner. The stored level is shown when the page comes on screen without writing anything; a
/// tap on a level writes all 16 "alert." keys and tells the alert centre. Main thread only.
class AlertsSetupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding context")

    Q_PROPERTY(QString preset READ preset NOTIFY presetChanged)
    /// {preset, title, description} of the three rows, in order.
    Q_PROPERTY(QVariantList levels READ levels CONSTANT)
    /// The chips under the chosen row: {title, dim} each.
    Q_PROPERTY(QVariantList chips READ chipList NOTIFY presetChanged)
    Q_PROPERTY(QString exampleTitle READ exampleTitle NOTIFY presetChanged)
    Q_PROPERTY(QString exampleDetail READ exampleDetail NOTIFY presetChanged)
    /// The page's question: it names the notch only where one shows the alerts.
    Q_PROPERTY(QString question READ question CONSTANT)
    /// Whether the example is the notch's banner (a notch screen) or the desktop notification.
    Q_PROPERTY(bool notchExample READ notchExample CONSTANT)

public:
    struct Chip {
        std::string title;
        bool dim = false;
        bool operator==(const Chip&) const = default;
    };

    /// The important kinds and the others, each in declaration order.
    static const std::vector<AlertKind>& important();
    static const std::vector<AlertKind>& more();
    /// The level that a set of enabled kinds shows as: none "never", all "everything", else "important".
    static std::string level(const std::set<AlertKind>& enabled);
    /// The chips under a level's row.
    static std::vector<Chip> chips(std::string_view preset);
    /// "When should your notch speak up?" with a notch screen; without one the alerts come as desktop
    /// notifications from Tavrix.
    static std::string question(bool hasNotch);

    explicit AlertsSetupModel(const OnboardingServices& services, QObject* parent = nullptr);

    /// A tap on a level: shows it, writes the 16 keys and reloads the alert centre.
    Q_INVOKABLE void apply(const QString& preset);

    QString preset() const { return preset_; }
    QVariantList levels() const;
    QVariantList chipList() const;
    QString exampleTitle() const;
    QString exampleDetail() const;
    QString question() const { return QString::fromStdString(question(hasNotch_)); }
    bool notchExample() const { return hasNotch_; }

signals:
    void presetChanged();

private:
    OnboardingServices services_;
    QString preset_ = QStringLiteral("important");
    bool hasNotch_ = false;
};

} // namespace tavrix::app
