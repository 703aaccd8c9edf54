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

            AppTableRow {
                width: content.width
                table: root.model
                nameWidth: headerRow.width - headerRow.fixedWidth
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
