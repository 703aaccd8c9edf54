#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tavrix::test {

/// Stands in for the window manager: records what the panels ask it to open.
class FakeWindows : public QObject {
    Q_OBJECT
public:
    QStringList opened;
    int fronted = 0;

    Q_INVOKABLE void open(const QString& id) { opened.append(id); }
    Q_INVOKABLE void bringMainToFront() { ++fronted; }
};

} // namespace tavrix::test
