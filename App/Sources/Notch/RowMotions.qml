import QtQuick
import Tavrix.UI

// How the notch's app lists move their rows. A new row rises from `enterFrom` while fading in, a leaving one
// slides out to the trailing edge while fading out, and the rows an app coming or going displaces make room
// with the spring. Only a change of which apps are listed moves rows: apps trading places swap at once
// (`moveDisplaced` takes precedence over `displaced` for a new order). A row still fading in when the list
// changes again loses its own transition, so each of these ends with the row whole.
QtObject {
    id: motions

    required property ListView list
    required property int duration
    property real enterFrom: list.height

    readonly property Transition add: Transition {
        enabled: !Theme.reduceMotion
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: motions.duration }
        NumberAnimation { property: "y"; from: motions.enterFrom; duration: motions.duration; easing.type: Easing.OutCubic }
    }
    readonly property Transition remove: Transition {
        enabled: !Theme.reduceMotion
        NumberAnimation { property: "opacity"; to: 0; duration: motions.duration }
        NumberAnimation { property: "x"; to: motions.list.width; duration: motions.duration; easing.type: Easing.InCubic }
    }
    readonly property Transition displaced: Transition {
        enabled: !Theme.reduceMotion
        NumberAnimation { property: "y"; duration: motions.duration; easing.type: Easing.OutCubic }
        NumberAnimation { property: "opacity"; to: 1; duration: motions.duration }
    }
    readonly property Transition move: Transition {
        enabled: !Theme.reduceMotion
        NumberAnimation { property: "opacity"; to: 1; duration: 0 }
    }
    readonly property Transition moveDisplaced: Transition {
        enabled: !Theme.reduceMotion
        NumberAnimation { property: "opacity"; to: 1; duration: 0 }
    }
}
