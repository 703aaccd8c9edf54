import QtQuick
import Tavrix.UI

// The right side while apps play sound: the playing app's icon (turning to the next app every 3 s when
// several play) and four bars that follow its output level.
Item {
    id: root

    property var apps: []
    property var router: null
    property var monitor: null
    property int turn: 0

    readonly property var shown: apps.length > 0 ? apps[turn % apps.length] : null
    readonly property string ids: apps.map(function (a) { return a.id; }).join("\n")

    implicitWidth: row.implicitWidth
    implicitHeight: 16
    width: implicitWidth
    height: implicitHeight

    onIdsChanged: {
        turn = 0;
        turns.restart();
    }

    Timer {
        id: turns
        interval: 3000
        repeat: true
        running: root.visible && root.apps.length > 1
        onTriggered: root.turn += 1
    }

    Accessible.name: {
        const names = apps.map(function (a) { return a.name; });
        if (names.length <= 2) return names.join(" and ") + " playing";
        return names.slice(0, -1).join(", ") + ", and " + names[names.length - 1] + " playing";
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Item {
            id: icon
            width: 16
            height: 16
            // The next app's icon comes in by scale and fade; under reduce motion it simply changes.
            ParallelAnimation {
                id: arrive
                NumberAnimation { target: icon; property: "scale"; from: 0.6; to: 1; duration: 350; easing.type: Easing.InOutQuad }
                NumberAnimation { target: icon; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.InOutQuad }
            }
            Connections {
                target: root
                function onTurnChanged() {
                    if (Theme.reduceMotion || root.turn === 0) return;
                    arrive.restart();
                }
            }
            Image {
                anchors.fill: parent
                visible: root.shown && root.shown.bundlePath !== ""
                source: visible ? "image://appicon/" + encodeURIComponent(root.shown.bundlePath) : ""
                sourceSize: Qt.size(32, 32)
                smooth: true
            }
        }

        LevelBars {
            anchors.verticalCenter: parent.verticalCenter
            width: 17
            height: 12
            color: "#F171F4"
            monitor: root.monitor
            running: root.visible
            level: function () {
                return root.router && root.shown ? root.router.liveLevel([root.shown.id]) : 0;
            }
        }
    }
}
