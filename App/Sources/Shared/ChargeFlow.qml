import QtQuick
import Tavrix.UI

// The charging sweep: a soft white band that crosses the host from left to right, over and over. It does
// not clip itself (the host clips it to its fill), takes no clicks, and runs only while it is on screen
// with an area; a change of size starts the sweep again from the left.
Item {
    id: root

    readonly property var band: ChargeFlowFigures.band(width, height)
    readonly property bool running: sweep.running

    enabled: false

    Rectangle {
        id: strip
        x: root.band.from
        width: root.band.width
        height: root.height
        visible: root.band.width > 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.55) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
        }
    }

    XAnimator {
        id: sweep
        target: strip
        from: root.band.from
        to: root.band.to
        duration: ChargeFlowFigures.period
        loops: Animation.Infinite
        running: root.band.width > 0 && root.visible && root.Window.window !== null
                 && root.Window.window.visible
    }

    onBandChanged: {
        // A new size starts the sweep again from the left with the new band.
        if (sweep.running) sweep.restart()
    }
}
