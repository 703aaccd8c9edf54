#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The Privacy pane's history size (measured off the main thread when the pane comes on screen and after a
/// deletion) and the deletion itself, through the history store.
class PrivacyPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// Empty until measured.
    Q_PROPERTY(QString historySize READ historySize NOTIFY historySizeChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

public:
    using QObject::QObject;

    QString historySize() const { return historySize_; }
    bool deleting() const { return deleting_; }

    Q_INVOKABLE void measure();
    /// Deletes every row of the history (nothing when the store failed to open), then measures again.
    Q_INVOKABLE void deleteHistory();

signals:
    void historySizeChanged();
    void deletingChanged();
    /// After a deletion has finished and the size was measured again.
    void deleted();

private:
    void setSize(QString size);

    QString historySize_;
    bool deleting_ = false;
};

} // namespace tavrix::app
