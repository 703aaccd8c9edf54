import QtQuick
import Tavrix.UI

// A thin fraction bar of the notch: a track and a filled part that grows into place the first time it is
// shown and follows later values with a shorter growth (the timing lives in NotchBarMotion).
Item {
    id: root

    property real fraction: 0
    property color color: "white"
    property bool flowing: false
    /// Added to each colour channel of the whole bar (a hovered figure lifts its bar by 0.08).
    property real brightness: 0

    function lifted(c) {
        return Qt.rgba(Math.min(1, c.r + brightness), Math.min(1, c.g + brightness), Math.min(1, c.b + brightness), c.a);
    }

    implicitWidth: 44
    implicitHeight: 4

    NotchBarMotion { id: motion }

    /// The filled part's width on screen as it grows: whole device pixels, each set when the eased growth
    /// reaches it, with pauses between them (NotchBarMotion.show), so a growth of a few pixels over half a
    /// second draws a few frames, not one at every tick.
    property alias shownWidth: motion.shownWidth
    /// Device pixels per point; the screen says 0 until the bar is on one.
    readonly property real pixelScale: Screen.devicePixelRatio || 1

    function run(growth) {
        motion.show(growth, pixelScale);
    }

    onFractionChanged: run(motion.apply(fraction, !Theme.reduceMotion, width, shownWidth))
    onWidthChanged: run(motion.resized(width, shownWidth))
    Component.onCompleted: run(motion.apply(fraction, !Theme.reduceMotion, width, shownWidth))

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.lifted(NotchStyle.track)
    }

    Rectangle {
        id: fill
        objectName: "barFill"
        height: parent.height
        width: Math.round(root.shownWidth * root.pixelScale) / root.pixelScale
        radius: height / 2
        color: root.lifted(root.color)
        clip: true

        // The charging sweep: a soft light passing through the filled part, a third of it wide (24 at least).
        Rectangle {
            id: sweep
            objectName: "chargeSweep"
            visible: root.flowing && !Theme.reduceMotion
            width: Math.max(24, parent.width * 0.35)
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#00ffffff" }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.55) }
                GradientStop { position: 1; color: "#00ffffff" }
            }
            NumberAnimation on x {
                running: root.flowing && !Theme.reduceMotion
                from: -sweep.width
                to: fill.width
                duration: 1600
                loops: Animation.Infinite
            }
        }
    }
}
