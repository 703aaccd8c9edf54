#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The title and padding rules of the page tabs: which tab shows its title and how much room it keeps.
class TopTabsRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// Whether a tab shows its title: every tab of a titled strip; in the compact form without titles only
    /// the tab that is on; in the full form without titles none.
    Q_INVOKABLE static bool showsTitle(bool stripShowsTitles, bool compact, bool on);
    /// The padding on each side of a tab: 9 with its title, else 4 in the compact form and 10 in the full one.
    Q_INVOKABLE static int padding(bool showsTitle, bool compact);
    /// The strip's title mode: compact strips are never titled as a whole; a full strip keeps its titles while
    /// the titled strip fits the width offered.
    Q_INVOKABLE static bool stripShowsTitles(bool compact, double titledWidth, double offeredWidth);
    /// The width of each tab that is not on in the compact form: the spare width shared equally, never below
    /// the tab's own natural width.
    Q_INVOKABLE static double compactShare(double stripWidth, double onTabWidth, int tabCount, double spacing,
                                           double naturalWidth);
};

} // namespace tavrix::app
