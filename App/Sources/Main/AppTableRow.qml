import QtQuick
import Tavrix.UI

// One app of the app table: its row (chevron, icon, name with note and flag, the columns' cells, and a Quit
// button while hovered) and, once opened, a row per process under it, closed by a thin rule.
Column {
    id: rowBlock
    required property string appId
    required property string name
    required property string note
    required property string flag
    required property var app
    required property var cells
    required property string processLine
    required property bool canOpen
    required property bool open
    required property bool offersQuit
    required property string hint
    required property var processRows

    /// The table's model: its columns, which row is hovered, and the row's actions.
    required property AppTableModel table
    /// The width of the name column, as the header lays it out.
    required property real nameWidth

    readonly property bool hovered: rowBlock.table.hovered === appId

    Rectangle {
        id: appRow
        objectName: "appRow:" + rowBlock.appId
        width: parent.width
        height: rowBlock.table.showsProcessCount ? 46 : 38
        color: rowBlock.hovered
               ? Qt.rgba(Theme.quaternary.r, Theme.quaternary.g, Theme.quaternary.b, Theme.quaternary.a * 0.5)
               : "transparent"
        Accessible.role: rowBlock.canOpen ? Accessible.Button : Accessible.Row
        Accessible.name: rowBlock.name
        Accessible.description: rowBlock.hint
        Accessible.onPressAction: rowBlock.table.toggle(rowBlock.appId)

        HoverHandler {
            onHoveredChanged: hovered ? rowBlock.table.enter(rowBlock.appId) : rowBlock.table.leave(rowBlock.appId)
        }
        TapHandler {
            onTapped: rowBlock.table.toggle(rowBlock.appId)
        }

        Row {
            id: cellsRow
            x: 14
            width: parent.width - 28
            height: parent.height
            spacing: 8

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: rowBlock.table.expandable
                width: 10
                symbol: "chevron.right"
                size: 11
                color: Theme.tertiary
                opacity: rowBlock.canOpen ? 1 : 0
                rotation: rowBlock.open ? 90 : 0
                Behavior on rotation {
                    NumberAnimation {
                        duration: Theme.curves.micro.duration
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: Theme.curves.micro.curve
                    }
                }
            }

            Row {
                anchors.verticalCenter: parent.verticalCenter
                width: rowBlock.nameWidth
                spacing: 9

                AppIconView {
                    anchors.verticalCenter: parent.verticalCenter
                    app: rowBlock.app
                    size: 22
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 22 - 9
                    spacing: 1

                    Row {
                        id: nameLine
                        width: parent.width
                        spacing: 9
                        // The flag stays whole. A short note (one that needs at most half of what is left
                        // beside the flag, like a window count) reads whole and the name gives way to it; a
                        // longer one gives way to the name and gets what is left (none under 24 wide).
                        readonly property real flagWidth: pill.visible ? pill.width + 9 : 0
                        readonly property real room: nameLine.width - nameLine.flagWidth
                        readonly property real noteWidth: rowBlock.note === "" ? 0
                            : noteText.implicitWidth <= (room - 9) / 2 ? noteText.implicitWidth
                            : Math.min(noteText.implicitWidth, room - 9 - nameText.implicitWidth)
                        readonly property bool showsNote: noteWidth >= 24
                        PlainText {
                            id: nameText
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, Math.max(24, nameLine.room
                                                                        - (nameLine.showsNote ? nameLine.noteWidth + 9 : 0)))
                            text: rowBlock.name
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                            font.weight: Font.Medium
                        }
                        PlainText {
                            id: noteText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: nameLine.showsNote
                            width: nameLine.noteWidth
                            text: rowBlock.note
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 12
                            color: Theme.secondary
                        }
                        FlagPill {
                            id: pill
                            anchors.verticalCenter: parent.verticalCenter
                            visible: rowBlock.flag !== ""
                            text: rowBlock.flag
                        }
                    }
                    PlainText {
                        visible: rowBlock.table.showsProcessCount
                        text: rowBlock.processLine
                        font.pixelSize: 11
                        color: Theme.secondary
                    }
                }
            }

            Repeater {
                model: rowBlock.table.columns
                PlainText {
                    required property var modelData
                    required property int index
                    anchors.verticalCenter: parent.verticalCenter
                    width: modelData.width
                    text: rowBlock.cells[index] !== undefined ? rowBlock.cells[index] : ""
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideLeft
                    font.pixelSize: 13
                    font.weight: modelData.sorts ? Font.DemiBold : Font.Normal
                    color: modelData.sorts ? Theme.primary : Theme.secondary
                }
            }

            Item {
                width: 56
                height: parent.height

                PillButton {
                    id: quitButton
                    objectName: "quit:" + rowBlock.appId
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Quit"
                    readonly property bool shown: rowBlock.hovered && rowBlock.offersQuit
                    visible: opacity > 0
                    enabled: shown
                    opacity: shown ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation { duration: Theme.curves.micro.duration }
                    }
                    onClicked: rowBlock.table.requestQuit(rowBlock.appId)
                }
            }
        }
    }

    Repeater {
        model: rowBlock.processRows

        Rectangle {
            id: processRow
            required property var modelData
            width: rowBlock.width
            height: 30
            color: Qt.rgba(Theme.quaternary.r, Theme.quaternary.g, Theme.quaternary.b, Theme.quaternary.a * 0.25)

            Row {
                x: 14
                width: parent.width - 28
                height: parent.height
                spacing: 8

                // Starts under the app's name: past the chevron, the icon and their spacing.
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 49
                    width: rowBlock.nameWidth + 18
                    text: processRow.modelData.name
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: Theme.secondary
                }
                Repeater {
                    model: rowBlock.table.columns
                    PlainText {
                        required property var modelData
                        required property int index
                        anchors.verticalCenter: parent.verticalCenter
                        width: modelData.width
                        text: processRow.modelData.cells[index] !== undefined
                              ? processRow.modelData.cells[index] : ""
                        horizontalAlignment: Text.AlignRight
                        font.pixelSize: 12
                        color: Theme.secondary
                    }
                }
                Item { width: 56; height: 1 }
            }
        }
    }

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.cardBorder
        opacity: 0.5
    }
}
