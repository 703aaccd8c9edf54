import QtQuick
import QtQuick.Controls.Basic
import Tavrix.UI

// The main window's Sound page: the output and input in the master card, and every app with its own volume,
// mute state and output device.
Item {
    id: root

    property var monitor
    property var router
    property string selection: "sound"
    signal navigate(string section)

    readonly property var sound: soundModel.state
    readonly property color soundColor: Theme.colors["section.sound"]

    implicitWidth: 940
    implicitHeight: column.implicitHeight + 36

    SoundPageModel {
        id: soundModel
        objectName: "soundModel"
        monitor: root.monitor
        router: root.router
        active: root.visible
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowSurface
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 36
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        Column {
            id: column
            x: 18
            y: 18
            width: flick.width - 36
            spacing: 14

            PageBackRow {
                width: parent.width
                onBack: {
                    root.selection = "overview";
                    root.navigate("overview");
                }
            }

            // The sound server does not answer
            Card {
                objectName: "serverNoteCard"
                width: parent.width
                visible: root.sound.serverNote !== ""
                implicitHeight: serverNote.implicitHeight + 36
                PlainText {
                    id: serverNote
                    x: 18
                    y: 18
                    width: parent.width - 36
                    wrapMode: Text.WordWrap
                    text: root.sound.serverNote
                    color: Theme.secondary
                }
            }

            // Master card: while the server does not answer, what it said last, dimmed
            Card {
                objectName: "masterCard"
                width: parent.width
                visible: root.sound.hasSound
                enabled: !root.sound.stale
                opacity: root.sound.stale ? 0.5 : 1
                implicitHeight: master.implicitHeight + 36
                Column {
                    id: master
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 16

                    Item {
                        width: parent.width
                        height: 28
                        Row {
                            spacing: 10
                            IconChip {
                                symbol: "speaker.wave.2.fill"
                                size: 28
                                color: root.soundColor
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Sound"
                                font.pixelSize: 20
                                font.weight: Font.DemiBold
                            }
                        }
                        StatusPill {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !!root.sound.pill
                            large: true
                            tone: "neutral"
                            text: root.sound.pill || ""
                        }
                    }

                    Row {
                        width: parent.width
                        spacing: 22
                        OutputHalf {
                            id: output
                            width: (parent.width - 44 - 1) / 2
                            sound: root.sound
                            page: soundModel
                        }
                        Rectangle {
                            width: 1
                            height: Math.max(output.implicitHeight, input.implicitHeight)
                            color: Theme.quaternary
                        }
                        InputHalf {
                            id: input
                            width: (parent.width - 44 - 1) / 2
                            monitor: root.monitor
                        }
                    }
                }
            }

            // Apps card
            Card {
                objectName: "appsCard"
                width: parent.width
                visible: root.sound.hasSound
                enabled: !root.sound.stale
                opacity: root.sound.stale ? 0.5 : 1
                implicitHeight: appsColumn.implicitHeight
                Column {
                    id: appsColumn
                    width: parent.width

                    Item {
                        width: parent.width
                        height: appsTitle.implicitHeight + 24
                        PlainText {
                            id: appsTitle
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Apps"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        PlainText {
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.baseline: appsTitle.baseline
                            text: "Each app keeps its own volume and output"
                            font.pixelSize: Math.round(11.5)
                            color: Theme.secondary
                        }
                    }

                    Rectangle {
                        width: parent.width
                        visible: root.sound.permission !== "granted" && !root.sound.stale
                        height: banner.implicitHeight + 20
                        color: Qt.rgba(root.soundColor.r, root.soundColor.g, root.soundColor.b, 0.08)
                        Row {
                            id: banner
                            x: 16
                            width: parent.width - 32
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "waveform.badge.exclamationmark"
                                size: 16
                                color: root.soundColor
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 16 - allow.width - 24
                                spacing: 2
                                PlainText {
                                    text: "Allow Tavrix to adjust each app's sound"
                                    font.pixelSize: Math.round(12.5)
                                    font.weight: Font.DemiBold
                                }
                                PlainText {
                                    width: parent.width
                                    wrapMode: Text.WordWrap
                                    text: "Sound passes through Tavrix; nothing is recorded or stored."
                                    font.pixelSize: Math.round(11.5)
                                    color: Theme.secondary
                                }
                            }
                            PillButton {
                                id: allow
                                anchors.verticalCenter: parent.verticalCenter
                                // No privacy page to open here.
                                enabled: root.sound.permission !== "denied"
                                opacity: enabled ? 1 : 0.5
                                text: root.sound.permission === "denied" ? "Open System Settings" : "Allow"
                                prominent: root.sound.permission !== "denied"
                                tint: root.soundColor
                                onClicked: soundModel.requestPermission()
                            }
                        }
                    }

                    // Column titles
                    Row {
                        x: 16
                        width: parent.width - 32
                        visible: root.sound.hasApps
                        topPadding: 8
                        bottomPadding: 8
                        spacing: 14
                        Repeater {
                            model: [{t: "APP", w: 220}, {t: "STATUS", w: 90}, {t: "VOLUME", w: -1},
                                {t: "LEVEL", w: 64}, {t: "OUTPUT", w: 200}]
                            PlainText {
                                width: modelData.w > 0 ? modelData.w : parent.width - 220 - 90 - 64 - 200 - 56
                                horizontalAlignment: modelData.t === "LEVEL" ? Text.AlignRight : Text.AlignLeft
                                text: modelData.t
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                font.letterSpacing: 0.6
                                color: Theme.secondary
                            }
                        }
                    }

                    PlainText {
                        width: parent.width
                        visible: !root.sound.hasApps && root.sound.serverNote === ""
                        topPadding: 22
                        bottomPadding: 22
                        horizontalAlignment: Text.AlignHCenter
                        text: "No app is using sound right now."
                        font.pixelSize: Math.round(12.5)
                        color: Theme.secondary
                    }

                    Repeater {
                        model: soundModel.apps
                        Column {
                            id: rowColumn
                            required property var model
                            width: appsColumn.width
                            Rectangle {
                                width: parent.width
                                height: 1
                                color: Theme.quaternary
                                opacity: 0.5
                            }
                            AppSoundRow {
                                width: parent.width
                                page: soundModel
                                outputs: root.sound.appOutputs || []
                                appId: rowColumn.model.appId
                                name: rowColumn.model.name
                                bundlePath: rowColumn.model.bundlePath
                                status: rowColumn.model.status
                                playing: rowColumn.model.playing
                                help: rowColumn.model.help
                                muted: rowColumn.model.muted
                                silent: rowColumn.model.silent
                                slider: rowColumn.model.slider
                                level: rowColumn.model.level
                                outputIndex: rowColumn.model.outputIndex
                                rowEnabled: rowColumn.model.rowEnabled
                            }
                        }
                    }
                }
            }
        }
    }
}
