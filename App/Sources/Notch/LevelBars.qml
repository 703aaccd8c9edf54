import QtQuick
import Tavrix.UI

// Four small bars that dance with a level, ticking every 1/6 s while on screen (the heights and timing live
// in LevelBarsModel).
Item {
    id: root

    property color color: "#F171F4"
    property var monitor: null
    property bool running: true
    property var level: function () { return 0; }

    LevelBarsModel {
        id: bars
        monitor: root.monitor
    }

    Timer {
        objectName: "levelTick"
        interval: 167
        repeat: true
        running: root.running && root.visible
        onTriggered: bars.tick(root.level(), !Theme.reduceMotion)
    }

    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: 4.5 * index
            width: 2.5
            radius: 1.25
            color: root.color
            height: root.height * bars.heights[index]
            y: root.height - height
            Behavior on height { NumberAnimation { duration: bars.duration; easing.type: Easing.InOutQuad } }
        }
    }
}
