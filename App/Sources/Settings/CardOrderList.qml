import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// The Overview's cards in their order, each with a switch; drag a row by its handle or anywhere on it to
// move it. The order is stored when a drag ends (all six pages, each once).
Item {
    id: root

    readonly property int rowHeight: 40
    // The live order while a drag runs; empty otherwise.
    property var working: []
    property string dragging: ""
    property int startIndex: 0
    property real offset: 0
    readonly property var rows: working.length > 0 ? working : CardOrder.editorOrder(Settings.overviewCardOrder)

    implicitHeight: rows.length * rowHeight
    Layout.fillWidth: true

    function move(page, step) {
        const next = CardOrder.moved(rows, page, step);
        if (next.length > 0)
            Settings.set("overviewCardOrder", next.join(","));
    }

    // One row per page, keyed by the page: a row keeps its switch and slides when the order changes.
    Repeater {
        model: ["cpu", "memory", "gpu", "power", "disk", "network"]
        delegate: Item {
            id: row
            required property string modelData
            readonly property string page: modelData
            readonly property int slot: root.rows.indexOf(page)
            readonly property bool dragged: root.dragging === page
            readonly property string metric: CardOrder.metricOf(page)

            objectName: "cardRow_" + page
            width: root.width
            height: root.rowHeight
            y: slot * root.rowHeight + (dragged ? root.offset : 0)
            z: dragged ? 1 : 0
            scale: dragged ? 1.02 : 1

            // Lifting a row eases out; a row let go or moved slides to its slot.
            Behavior on scale {
                enabled: !Theme.reduceMotion
                NumberAnimation {
                    duration: Theme.curves.micro.duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.curves.micro.curve
                }
            }
            Behavior on y {
                enabled: !row.dragged && !Theme.reduceMotion
                NumberAnimation {
                    duration: Theme.curves.selection.duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.curves.selection.curve
                }
            }

            Accessible.name: CardOrder.titleOf(page)
            Accessible.role: Accessible.ListItem
            // "Move up" and "Move down" for assistive technologies.
            Accessible.onScrollUpAction: root.move(row.page, -1)
            Accessible.onScrollDownAction: root.move(row.page, 1)

            // The lifted row: a card casting a soft shadow 4 points down.
            SoftShadow {
                objectName: "liftShadow"
                visible: row.dragged
                x: -margin
                y: -margin + 4
                width: parent.width + 2 * margin
                height: parent.height + 2 * margin
                margin: 20
                blur: 10
                shapeRadius: 9
                color: Qt.rgba(0, 0, 0, 0.18)
            }
            Rectangle {
                objectName: "liftCard"
                anchors.fill: parent
                visible: row.dragged
                radius: 9
                color: Theme.cardSurface
                border.width: 0
            }
            Rectangle {
                visible: row.slot > 0
                opacity: row.dragged ? 0 : 0.5
                width: parent.width
                height: 1
                color: Theme.cardBorder
            }

            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                dragThreshold: 3
                onActiveChanged: {
                    if (active) {
                        root.working = CardOrder.editorOrder(Settings.overviewCardOrder);
                        root.startIndex = Math.max(0, root.working.indexOf(row.page));
                        root.dragging = row.page;
                    } else {
                        // Let go first, so the row slides from under the pointer to its slot.
                        const order = root.working;
                        root.dragging = "";
                        root.offset = 0;
                        Settings.set("overviewCardOrder", order.join(","));
                        root.working = [];
                    }
                }
                onTranslationChanged: {
                    if (!active)
                        return;
                    const dy = translation.y;
                    const next = CardOrder.dragged(root.working, row.page, root.startIndex, dy);
                    root.working = next;
                    root.offset = dy - root.rowHeight * (next.indexOf(row.page) - root.startIndex);
                }
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: row.dragged ? 8 : 0
                anchors.rightMargin: row.dragged ? 8 : 0
                spacing: 8

                SymbolIcon {
                    objectName: "dragHandle_" + row.page
                    symbol: "line.3.horizontal"
                    size: 11
                    color: Theme.tertiary
                    Layout.preferredWidth: 14
                    Accessible.ignored: true
                    readonly property alias help: handleTip.text
                    HoverHandler {
                        id: handleHover
                    }
                    DropdownTip {
                        id: handleTip
                        shown: handleHover.hovered
                        text: "Drag to reorder"
                    }
                }
                IconChip {
                    symbol: CardOrder.symbolOf(row.page)
                    color: Theme.colors["metric." + row.metric]
                    size: 20
                }
                PlainText {
                    text: CardOrder.titleOf(row.page)
                    Layout.fillWidth: true
                }
                MotionSwitch {
                    objectName: "cardSwitch_" + row.page
                    showsLabel: false
                    text: CardOrder.titleOf(row.page)
                    Accessible.name: text
                    checked: Settings["overviewCard." + row.page]
                    onToggled: Settings.set("overviewCard." + row.page, checked)
                }
            }
        }
    }
}
