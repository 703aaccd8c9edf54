#pragma once

#include "TavrixKit/History/HistoryStore.hpp"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>

class QQmlEngine;
class QJSEngine;

namespace tavrix::app {

/// What the user is told about the files the settings and the history are kept in, where the user looks:
/// the settings window's General and Privacy panes and the Insights page. The stores' own sentences, brought to
/// the main thread by the application. Main thread only.
class StoreStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// Why the settings cannot be read or saved; empty while all is well.
    Q_PROPERTY(QString settingsText READ settingsText NOTIFY changed)
    /// Why a file the sound routes are kept in is left alone or was not written; empty while all is well.
    Q_PROPERTY(QString soundText READ soundText NOTIFY changed)
    /// Why the history is not recorded, or what was done with a damaged file; empty while all is well.
    Q_PROPERTY(QString historyText READ historyText NOTIFY changed)
    /// Why the history is off for this run; empty while it records (or fails a write it will retry).
    Q_PROPERTY(QString historyOffText READ historyOffText NOTIFY changed)

public:
    static StoreStatus& shared();
    static StoreStatus* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// The settings store's status text (one sentence a line).
    void setSettingsStatus(const std::string& status);
    void setHistoryStatus(const HistoryStatus& status);
    /// The sound router's word on its files (one sentence a line).
    void setSoundStatus(const std::string& status);

    QString settingsText() const { return settingsText_; }
    QString soundText() const { return soundText_; }
    QString historyText() const { return historyText_; }
    QString historyOffText() const { return historyOffText_; }

    /// A store status as shown: its sentences one a line, blank lines and spaces at the edges left out.
    static std::string shownLines(const std::string& status);
    /// The history status as the Privacy pane shows it: nothing while the store opens, else its text.
    static std::string historyLine(const HistoryStatus& status);
    /// The history status as Insights shows it instead of its report: only while history is off.
    static std::string historyOffLine(const HistoryStatus& status);

signals:
    void changed();

private:
    // One for the process: QML gets it through `create`.
    StoreStatus() = default;

    QString settingsText_;
    QString soundText_;
    QString historyText_;
    QString historyOffText_;
};

} // namespace tavrix::app
