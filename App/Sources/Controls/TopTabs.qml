import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavrix.UI

// A strip of page tabs with the lens sliding to the current page. `selection` is the page's raw value and is
// written back when a tab is pressed (the owner's binding stays); `sections` lists the tabs in order. The full
// form shows every title while the titled strip fits the width it is given, and icons only otherwise; the
// compact form shows only the current tab's title and shares the spare width among the others.
Item {
    id: root

    property string selection
    property var sections: []
    property bool compact: false

    // The page the lens stands on; empty until the strip first comes on screen.
    property string lens: ""
    readonly property string current: lens !== "" ? lens : selection

    readonly property real titledWidth: {
        let sum = 6 + Math.max(0, tabs.count - 1) * row.spacing;
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i);
            if (tab) sum += tab.titledWidth;
        }
        return sum;
    }
    readonly property real naturalWidth: {
        let sum = 6 + Math.max(0, tabs.count - 1) * row.spacing;
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i);
            if (tab) sum += tab.naturalWidth;
        }
        return sum;
    }
    readonly property bool showsTitles: TopTabsRules.stripShowsTitles(compact, titledWidth, width)
    readonly property Item currentTab: {
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i);
            if (tab && tab.section === current) return tab;
        }
        return null;
    }
    // The tab laid out as the current one (wide, its title shown in the compact form): always the tab the
    // lens stands on, so the title and the lens name the same page.
    readonly property string wide: current
    readonly property Item wideTab: {
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i);
            if (tab && tab.section === wide) return tab;
        }
        return null;
    }
    // True while the lens slides to a new page; geometry changes otherwise (a resize) place it at once.
    property bool sliding: false

    function moveLens(section) {
        if (lens === section) return;
        sliding = lens !== "";
        lens = section;
        slideEnd.restart();
    }

    implicitWidth: compact ? naturalWidth : titledWidth
    implicitHeight: 34

    onSelectionChanged: moveLens(selection)
    Component.onCompleted: lens = selection

    Timer {
        id: slideEnd
        interval: Theme.curves.selection.duration + 50
        onTriggered: root.sliding = false
    }

    Item {
        id: strip
        anchors.centerIn: parent
        width: root.compact ? root.width : row.width + 6
        height: 34

        StripBackground {
            anchors.fill: parent
        }

        Lens {
            objectName: "lens"
            visible: root.currentTab !== null
            tint: root.currentTab ? (Theme.dark ? root.currentTab.tint.dark : root.currentTab.tint.light)
                                  : Theme.primary
            x: root.currentTab ? row.x + root.currentTab.x : 0
            y: row.y
            width: root.currentTab ? root.currentTab.width : 0
            height: row.height

            Behavior on x {
                enabled: root.sliding
                NumberAnimation {
                    duration: Theme.curves.selection.duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.curves.selection.curve
                }
            }
            Behavior on width {
                enabled: root.sliding
                NumberAnimation {
                    duration: Theme.curves.selection.duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.curves.selection.curve
                }
            }
        }

        Row {
            id: row
            x: 3
            y: 3
            spacing: 2

            Repeater {
                id: tabs
                model: root.sections

                T.AbstractButton {
                    id: tab

                    readonly property string section: modelData
                    readonly property bool on: section === root.current
                    readonly property bool showsTitle: TopTabsRules.showsTitle(root.showsTitles, root.compact,
                                                                               section === root.wide)
                    readonly property int sidePadding: TopTabsRules.padding(showsTitle, root.compact)
                    readonly property var tint: vocabulary.color
                    readonly property real titledWidth: 11 + 4 + metrics.advanceWidth + 2 * TopTabsRules.padding(true, root.compact)
                    readonly property real naturalWidth: 11 + (showsTitle ? 4 + metrics.advanceWidth : 0) + 2 * sidePadding

                    objectName: "tab-" + section
                    implicitHeight: 28
                    implicitWidth: naturalWidth
                    width: root.compact && section !== root.wide
                           ? TopTabsRules.compactShare(strip.width - 6, root.wideTab ? root.wideTab.naturalWidth : 0,
                                                       tabs.count, row.spacing, naturalWidth)
                           : naturalWidth
                    height: 28
                    hoverEnabled: true

                    Accessible.role: Accessible.PageTab
                    Accessible.name: vocabulary.title
                    Accessible.selected: on
                    ToolTip.visible: hovered
                    ToolTip.delay: 700
                    ToolTip.text: vocabulary.title

                    onClicked: Layouts.select(root, section)

                    SectionModel {
                        id: vocabulary
                        section: tab.section
                    }
                    TextMetrics {
                        id: metrics
                        text: vocabulary.title
                        font: title.font
                    }

                    // The press area is the capsule filling the tab.
                    containmentMask: QtObject {
                        function contains(point: point): bool {
                            const r = tab.height / 2;
                            const cx = Math.min(Math.max(point.x, r), tab.width - r);
                            const dx = point.x - cx, dy = point.y - r;
                            return dx * dx + dy * dy <= r * r;
                        }
                    }

                    Row {
                        anchors.centerIn: parent
                        spacing: 4

                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: vocabulary.symbol
                            size: 11
                            color: tab.section === "bluetooth" ? Theme.secondary
                                   : (Theme.dark ? vocabulary.color.dark : vocabulary.color.light)
                        }
                        PlainText {
                            id: title
                            anchors.verticalCenter: parent.verticalCenter
                            visible: tab.showsTitle
                            text: vocabulary.title
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: tab.on ? Theme.primary : Theme.secondary
                        }
                    }
                }
            }
        }
    }
}
