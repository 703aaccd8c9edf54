import QtQuick
import Tavrix.UI

// The charging sweep: a soft white band that crosses the host from left to right, over and over. Laid
// over its host (anchors.fill), it draws only inside the host's rounded shape of corner `radius` (0: a
// plain rectangle), takes no clicks, and runs only while it is on screen with an area; a change of size
// starts the sweep again from the left.
Item {
    id: root

    /// The corner radius of the host it is laid over.
    property real radius: 0

    readonly property var band: ChargeFlowFigures.band(width, height)
    readonly property bool running: sweep.running

    enabled: false

    ChargeFlowBand {
        id: strip
        objectName: "chargeFlowBand"
        anchors.fill: parent
        visible: root.band.width > 0
        bandWidth: root.band.width
        radius: root.radius
        offset: root.band.from
    }

    NumberAnimation {
        id: sweep
        target: strip
        property: "offset"
        from: root.band.from
        to: root.band.to
        duration: ChargeFlowFigures.period
        loops: Animation.Infinite
        running: root.band.width > 0 && root.visible && root.Window.window !== null
                 && root.Window.window.visible
    }

    onBandChanged: {
        // A new size starts the sweep again from the left with the new band.
        strip.offset = root.band.from
        if (sweep.running) sweep.restart()
    }
}
