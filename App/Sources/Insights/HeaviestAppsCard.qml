import QtQuick
import Tavrix.UI

// The Insights page's table of the apps that used the most CPU time over the period.
Card {
    id: heaviest

    /// The report's heaviest apps: name, bundlePath, cpuTime, memory, written.
    property var apps: []

    implicitHeight: table.implicitHeight
    Column {
        id: table
        width: parent.width
        PlainText {
            padding: 14
            text: "Heaviest apps"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Rectangle {
            width: parent.width
            height: headerRow.implicitHeight + 12
            color: Qt.rgba(Theme.quaternary.r, Theme.quaternary.g, Theme.quaternary.b, Theme.quaternary.a * 0.4)
            Row {
                id: headerRow
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28
                spacing: 8
                Repeater {
                    model: [{t: "App", w: -1}, {t: "CPU time", w: 80}, {t: "Avg memory", w: 90},
                        {t: "Written", w: 80}]
                    PlainText {
                        width: modelData.w > 0 ? modelData.w : headerRow.width - 250 - 24
                        horizontalAlignment: modelData.w > 0 ? Text.AlignRight : Text.AlignLeft
                        text: modelData.t
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.secondary
                    }
                }
            }
        }
        Repeater {
            model: heaviest.apps
            Column {
                width: table.width
                Item {
                    width: parent.width
                    height: 38
                    Row {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 28
                        spacing: 8
                        Row {
                            width: parent.width - 250 - 24
                            spacing: 9
                            AppIconView {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: modelData.bundlePath !== ""
                                app: ({bundlePath: modelData.bundlePath})
                                size: 22
                            }
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: modelData.bundlePath === ""
                                symbol: "terminal"
                                size: 16
                                width: 22
                                height: 22
                                color: Theme.secondary
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 31
                                text: modelData.name
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        PlainText {
                            width: 80
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: modelData.cpuTime
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        PlainText {
                            width: 90
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: modelData.memory
                            font.pixelSize: 13
                            color: Theme.secondary
                        }
                        PlainText {
                            width: 80
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: modelData.written
                            font.pixelSize: 13
                            color: Theme.secondary
                        }
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.quaternary
                    opacity: 0.5
                }
            }
        }
    }
}
