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
        onTriggered: root.advance()
    }

    /// The next app's turn.
    function advance() {
        const old = shown ? shown.bundlePath : "";
        turn += 1;
        icon.turned(old);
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

        // The shown app's icon; at each turn the old one scales to 0.8 and fades out while the next one comes
        // in from 0.8 (ease-in-out, 0.35 s). Under reduce motion the icon simply changes.
        Item {
            id: icon
            width: 16
            height: 16
            readonly property string current: root.shown ? root.shown.bundlePath : ""
            function iconSource(path) {
                return path !== "" ? "image://appicon/" + encodeURIComponent(path) : "";
            }
            /// The turn moved on from the app whose icon was `old`.
            function turned(old) {
                turnOver.stop();
                if (Theme.reduceMotion) {
                    outgoing.opacity = 0;
                    incoming.opacity = 1;
                    incoming.scale = 1;
                    return;
                }
                outgoing.source = icon.iconSource(old);
                turnOver.start();
            }
            ParallelAnimation {
                id: turnOver
                NumberAnimation { target: incoming; property: "scale"; from: 0.8; to: 1; duration: 350; easing.type: Easing.InOutQuad }
                NumberAnimation { target: incoming; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.InOutQuad }
                NumberAnimation { target: outgoing; property: "scale"; from: 1; to: 0.8; duration: 350; easing.type: Easing.InOutQuad }
                NumberAnimation { target: outgoing; property: "opacity"; from: 1; to: 0; duration: 350; easing.type: Easing.InOutQuad }
            }
            Image {
                id: outgoing
                objectName: "leavingIcon"
                anchors.fill: parent
                opacity: 0
                visible: opacity > 0 && source !== ""
                sourceSize: Qt.size(32, 32)
                smooth: true
            }
            Image {
                id: incoming
                objectName: "playingIcon"
                anchors.fill: parent
                visible: icon.current !== ""
                source: icon.iconSource(icon.current)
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
