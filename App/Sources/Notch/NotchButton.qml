import QtQuick
import Tavrix.UI

// The notch's button: a capsule, light and emphasised when `primary`, red when `destructive`, round when
// `circle`.
Item {
    id: root

    property string text
    property string symbol
    property bool primary: false
    property bool destructive: false
    property bool circle: false
    property string accessibleName: text
    /// The help tag shown while the pointer rests on the button; none when empty.
    property string help
    signal clicked()

    readonly property bool pressed: area.pressed
    readonly property bool hovering: area.containsMouse

    implicitHeight: 28
    implicitWidth: circle ? 28 : label.implicitWidth + 24

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: root.clicked()

    // The capsule's own shape, for the hit area (the drawn capsule shrinks while pressed).
    QtObject {
        id: capsule
        function contains(point: point): bool {
            const r = root.height / 2;
            const x = Math.max(r, Math.min(root.width - r, point.x));
            const dx = point.x - x;
            const dy = point.y - r;
            return point.y >= 0 && point.y <= root.height && dx * dx + dy * dy <= r * r;
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        scale: root.pressed ? 0.92 : 1
        color: root.destructive ? (root.pressed ? Qt.darker(NotchStyle.danger, 1.3) : root.hovering ? Qt.darker(NotchStyle.danger, 1.12) : NotchStyle.danger)
             : root.primary ? (root.pressed ? Qt.rgba(0.78, 0.78, 0.78, 1) : root.hovering ? Qt.rgba(0.9, 0.9, 0.9, 1) : "white")
                            : (root.pressed ? Qt.rgba(85 / 255, 85 / 255, 90 / 255, 1) : root.hovering ? Qt.rgba(63 / 255, 63 / 255, 67 / 255, 1) : NotchStyle.track)
        Behavior on color { ColorAnimation { duration: Theme.reduceMotion ? 0 : 150; easing.type: Easing.OutQuad } }
        Behavior on scale { NumberAnimation { duration: Theme.reduceMotion ? 0 : NotchStyle.press.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: NotchStyle.press.curve } }

        PlainText {
            id: label
            anchors.centerIn: parent
            visible: root.symbol === ""
            text: root.text
            font.pixelSize: 13
            font.weight: root.primary || root.destructive ? Font.DemiBold : Font.Normal
            color: root.primary && !root.destructive ? "black" : "white"
        }
        SymbolIcon {
            anchors.centerIn: parent
            visible: root.symbol !== ""
            symbol: root.symbol
            size: 10
            color: root.primary ? "black" : "white"
        }
    }

    // The capsule is the hit area: a press in a corner outside it goes to what lies below.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        containmentMask: capsule
        onClicked: root.clicked()
    }
    NotchTip {
        shown: root.hovering
        text: root.help
    }
}
