#pragma once

#include "Monitor.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <vector>

namespace tavrix::app {

/// A dropdown model with app rows that ask "Quit?" inline: which row the pointer is on, which row asks, and
/// the quit once the row is confirmed. Each change is told only when it changed something.
class InlineQuitModel : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString hoveredApp READ hoveredApp NOTIFY hoverChanged)
    Q_PROPERTY(QString confirmingQuit READ confirmingQuit NOTIFY confirmingChanged)

public:
    using QObject::QObject;

    QString hoveredApp() const { return hovered_; }
    QString confirmingQuit() const { return confirming_; }

    Q_INVOKABLE void enter(const QString& appId);
    Q_INVOKABLE void leave(const QString& appId);
    /// Asks for the row of `appId` when it is shown and offers Quit.
    Q_INVOKABLE void requestQuit(const QString& appId);
    Q_INVOKABLE void cancelQuit();
    /// Quits the confirmed app when it is still there and still offers Quit; a toast follows only when an
    /// instance was asked to end.
    Q_INVOKABLE void confirmQuit();

signals:
    void hoverChanged();
    void confirmingChanged();

protected:
    /// The rows shown: maps with "id" and "offersQuit".
    virtual QVariantList quitRows() const = 0;
    /// The apps behind the rows in `snapshot`.
    virtual std::vector<AppUsage> quitCandidates(const LiveSnapshot& snapshot) const = 0;
    /// The monitor that quits them, or null.
    virtual Monitor* quitMonitor() const = 0;
    /// Forgets the hover and the question, and tells.
    void resetQuit();

private:
    QString hovered_;
    QString confirming_;
};

} // namespace tavrix::app
