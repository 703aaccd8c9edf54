import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// The per-app table: a title line (with the open and background app counts when asked), the column
// header, one row per app ranked by the first column, process rows under an opened app, and a Quit button
// on the hovered row that asks first and then hands the app to the owner through `quit`.
Card {
    id: root

    property alias title: table.title
    property alias columnSet: table.columnSet
    property alias snapshot: table.snapshot
    property alias limit: table.limit
    property alias showsAppCount: table.showsAppCount
    property alias expandable: table.expandable
    property alias showsProcessCount: table.showsProcessCount
    readonly property AppTableModel model: table
    readonly property alias dialog: dialog

    /// The user confirmed quitting `app` ({id, name, bundlePath}).
    signal quit(var app)

    implicitWidth: 560
    implicitHeight: content.implicitHeight
    clip: true

    AppTableModel {
        id: table
        onQuitConfirmed: app => root.quit(app)
    }

    Column {
        id: content
        width: root.width

        // Title line
        Item {
            width: parent.width
            height: titleText.implicitHeight + 20

            PlainText {
                id: titleText
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - 28 - (countRow.visible ? countRow.width + 8 : 0))
                text: table.title
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }

            Row {
                id: countRow
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                visible: table.countLine !== ""

                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: table.countLine
                    font.pixelSize: 12
                    color: Theme.secondary
                }
                InfoTip {
                    anchors.verticalCenter: parent.verticalCenter
                    text: table.countInfo
                }
            }
        }

        // Header
        Rectangle {
            width: parent.width
            height: headerRow.implicitHeight + 12
            color: Qt.rgba(Theme.quaternary.r, Theme.quaternary.g, Theme.quaternary.b, Theme.quaternary.a * 0.4)

            Row {
                id: headerRow
                x: 14
                width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Item { width: 10; height: 1; visible: table.expandable }
                PlainText {
                    width: headerRow.width - headerRow.fixedWidth
                    text: "App"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.secondary
                    elide: Text.ElideRight
                }
                Repeater {
                    model: table.columns
                    PlainText {
                        required property var modelData
                        width: modelData.width
                        text: modelData.sorts ? modelData.title + " \u25BE" : modelData.title
                        horizontalAlignment: Text.AlignRight
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.secondary
                        elide: Text.ElideLeft
                    }
                }
                Item { width: 56; height: 1 }

                // The width taken by everything but the name column.
                readonly property real fixedWidth: {
                    let w = 56 + 8 + (table.expandable ? 10 + 8 : 0)
                    for (let i = 0; i < table.columns.length; ++i) w += table.columns[i].width + 8
                    return w
                }
            }
        }

        Repeater {
            id: rows
            model: table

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

                readonly property bool hovered: table.hovered === appId
                width: content.width

                Rectangle {
                    id: appRow
                    objectName: "appRow:" + rowBlock.appId
                    width: parent.width
                    height: table.showsProcessCount ? 46 : 38
                    color: rowBlock.hovered
                           ? Qt.rgba(Theme.quaternary.r, Theme.quaternary.g, Theme.quaternary.b, Theme.quaternary.a * 0.5)
                           : "transparent"
                    Accessible.role: rowBlock.canOpen ? Accessible.Button : Accessible.Row
                    Accessible.name: rowBlock.name
                    Accessible.description: rowBlock.hint
                    Accessible.onPressAction: table.toggle(rowBlock.appId)

                    HoverHandler {
                        onHoveredChanged: hovered ? table.enter(rowBlock.appId) : table.leave(rowBlock.appId)
                    }
                    TapHandler {
                        onTapped: table.toggle(rowBlock.appId)
                    }

                    Row {
                        id: cellsRow
                        x: 14
                        width: parent.width - 28
                        height: parent.height
                        spacing: 8

                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: table.expandable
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
                            width: headerRow.width - headerRow.fixedWidth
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
                                    // The name comes first: it takes what it needs beside the flag, and the
                                    // note gets what is left (none when too little is).
                                    readonly property real flagWidth: pill.visible ? pill.width + 9 : 0
                                    readonly property real noteRoom: nameLine.width - nameLine.flagWidth
                                                                     - nameText.width - 9
                                    PlainText {
                                        id: nameText
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, Math.max(24, nameLine.width - nameLine.flagWidth
                                                                                    - (rowBlock.note !== "" ? 9 : 0)))
                                        text: rowBlock.name
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.pixelSize: 13
                                        font.weight: Font.Medium
                                    }
                                    PlainText {
                                        id: noteText
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: rowBlock.note !== "" && nameLine.noteRoom >= 24
                                        width: Math.min(implicitWidth, Math.max(0, nameLine.noteRoom))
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
                                    visible: table.showsProcessCount
                                    text: rowBlock.processLine
                                    font.pixelSize: 11
                                    color: Theme.secondary
                                }
                            }
                        }

                        Repeater {
                            model: table.columns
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
                                onClicked: table.requestQuit(rowBlock.appId)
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
                                width: headerRow.width - headerRow.fixedWidth + 18
                                text: processRow.modelData.name
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                font.pixelSize: 12
                                color: Theme.secondary
                            }
                            Repeater {
                                model: table.columns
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
        }

        // No rows: a line under the header says so, rather than a header over nothing.
        Item {
            width: parent.width
            height: emptyLine.implicitHeight + 24
            visible: !!table.snapshot && rows.count === 0
            PlainText {
                id: emptyLine
                objectName: "noAppsLine"
                x: 14
                width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                text: table.columnSet === "network" ? "No app’s network use to show right now."
                                                    : "No apps to show right now."
                font.pixelSize: 12
                color: Theme.secondary
                wrapMode: Text.WordWrap
            }
        }
    }

    Dialog {
        id: dialog
        objectName: "quitDialog"
        parent: root.Window.window ? root.Window.window.contentItem : root
        anchors.centerIn: parent
        modal: true
        width: 300
        padding: 16
        closePolicy: Popup.CloseOnEscape
        // Escape closes it: that is a cancel.
        onClosed: table.cancelQuit()

        Connections {
            target: table
            function onConfirmingChanged() {
                if (table.confirming) dialog.open()
                else dialog.close()
            }
        }

        background: Rectangle {
            radius: 12
            color: Theme.windowSurface
            border.width: 1
            border.color: Theme.cardBorder
        }

        contentItem: Column {
            spacing: 8
            PlainText {
                width: 268
                text: table.confirmTitle
                wrapMode: Text.Wrap
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            PlainText {
                width: 268
                text: "If it has unsaved work, it will ask you to save first."
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.secondary
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                topPadding: 6
                PillButton {
                    objectName: "cancelQuit"
                    text: "Cancel"
                    onClicked: table.cancelQuit()
                }
                PillButton {
                    objectName: "confirmQuit"
                    text: "Quit"
                    prominent: true
                    tint: Theme.danger
                    onClicked: table.confirmQuit()
                }
            }
        }
    }
}
