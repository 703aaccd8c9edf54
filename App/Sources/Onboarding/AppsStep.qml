import QtQuick
import Tavrix.UI

// The second page: a dozen of this machine's processes on the left fold into the apps they belong to on
// the right, one app after the other, in a loop while the page is shown.
Item {
    id: root

    property var model: null
    readonly property int phase: model ? model.phase : 0
    readonly property int appTotal: model ? model.apps.length : 0
    // Set once this page's sample is in: from then on an empty app column says why it is empty.
    property bool sampled: false

    Connections {
        target: root.model
        function onLoaded() { root.sampled = true; }
    }

    function appColor(i) {
        return SetupPalette.color("app" + i, Theme.dark);
    }

    Component.onCompleted: {
        if (!model) return;
        model.reduceMotion = Theme.reduceMotion;
        model.start();
    }
    Component.onDestruction: leave()
    // Called as the page starts to fade out: its figures stop moving.
    function leave() { if (model) model.stop(); }

    StepPage {
        width: parent.width
        title: "A thousand processes, a few apps"
        subtitle: "Same computer, same moment. Helpers count with their app."

        Row {
            width: parent.width
            height: 268
            spacing: 12

            Card {
                objectName: "processColumn"
                width: (parent.width - 12) / 2
                height: parent.height
                radius: 14

                Column {
                    x: 6
                    y: 10
                    width: parent.width - 12
                    spacing: 6

                    Item {
                        width: parent.width
                        height: 18
                        PlainText {
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Every process"
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Theme.secondary
                        }
                        PlainText {
                            objectName: "processCount"
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.model ? root.model.processCountText : "0 processes"
                            font.pixelSize: 13
                            font.bold: true
                            color: SetupPalette.color("processCount", Theme.dark)
                        }
                    }

                    Column {
                        width: parent.width

                        Repeater {
                            model: root.model ? root.model.rows : []

                            delegate: Item {
                                required property var modelData
                                readonly property bool system: modelData.group < 0
                                readonly property bool lit: !system && modelData.group < root.phase
                                readonly property color tone: system ? Theme.secondary : root.appColor(modelData.group)

                                width: parent.width
                                height: 19
                                opacity: system && root.phase > root.appTotal ? 0.3 : 1

                                Behavior on opacity { NumberAnimation { duration: Theme.curves.navigation.duration } }

                                Rectangle {
                                    anchors.fill: parent
                                    radius: 5
                                    color: parent.lit ? Qt.rgba(parent.tone.r, parent.tone.g, parent.tone.b, 0.18)
                                                      : "transparent"
                                }

                                Rectangle {
                                    id: dot
                                    x: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 6
                                    height: 6
                                    radius: 3
                                    color: parent.tone
                                }

                                PlainText {
                                    anchors.left: dot.right
                                    anchors.leftMargin: 7
                                    anchors.right: parent.right
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.name
                                    font.pixelSize: 11
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }

            Card {
                objectName: "appColumn"
                width: (parent.width - 12) / 2
                height: parent.height
                radius: 14

                Column {
                    x: 6
                    y: 10
                    width: parent.width - 12
                    spacing: 6

                    Item {
                        width: parent.width
                        height: 18
                        PlainText {
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: "In Tavrix"
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Theme.secondary
                        }
                        PlainText {
                            objectName: "appCount"
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.model ? root.model.appCountText : ""
                            opacity: root.phase > 0 ? 1 : 0
                            font.pixelSize: 13
                            font.bold: true
                            color: SetupPalette.color("appCount", Theme.dark)
                        }
                    }

                    PlainText {
                        objectName: "noApps"
                        x: 8
                        width: parent.width - 16
                        visible: root.sampled && root.appTotal === 0
                        text: "No apps of yours are running right now; only Linux itself is."
                        font.pixelSize: 12
                        color: Theme.secondary
                        wrapMode: Text.WordWrap
                    }

                    Column {
                        width: parent.width
                        spacing: 2

                        Repeater {
                            model: root.model ? root.model.apps : []

                            delegate: Item {
                                id: appLine
                                required property var modelData
                                readonly property bool shown: modelData.id < root.phase

                                visible: shown || opacity > 0
                                width: parent.width
                                height: shown ? 44 : 0
                                opacity: shown ? 1 : 0
                                scale: shown ? 1 : 0.96

                                Behavior on opacity { NumberAnimation { duration: Theme.curves.navigation.duration } }
                                Behavior on scale { NumberAnimation { duration: Theme.curves.navigation.duration } }

                                Item {
                                    anchors.fill: parent
                                    x: appLine.shown ? 0 : -14

                                    Rectangle {
                                        id: tile
                                        x: 10
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 24
                                        height: 24
                                        radius: 6
                                        color: root.appColor(appLine.modelData.id)
                                        opacity: 0.8
                                        visible: !appLine.modelData.bundlePath
                                    }
                                    AppIconView {
                                        x: 10
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: !!appLine.modelData.bundlePath
                                        app: appLine.modelData
                                        size: 24
                                    }

                                    Column {
                                        anchors.left: tile.right
                                        anchors.leftMargin: 10
                                        anchors.right: memory.left
                                        anchors.rightMargin: 4
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 1

                                        PlainText {
                                            width: parent.width
                                            text: appLine.modelData.name
                                            font.pixelSize: 13
                                            font.weight: Font.DemiBold
                                            maximumLineCount: 1
                                            elide: Text.ElideRight
                                        }
                                        PlainText {
                                            text: appLine.modelData.countText
                                            font.pixelSize: 11
                                            color: Theme.secondary
                                        }
                                    }

                                    PlainText {
                                        id: memory
                                        anchors.right: parent.right
                                        anchors.rightMargin: 10
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: appLine.modelData.memory
                                        font.pixelSize: 13
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Grey rows are Linux itself; they stay out of your apps."
            font.pixelSize: 12
            color: Theme.secondary
        }
    }
}
