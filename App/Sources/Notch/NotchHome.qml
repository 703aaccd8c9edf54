import QtQuick
import Tavrix.UI

// The opened notch's Home page: up to three big figures, the sound card and the apps using the most.
Item {
    id: root

    property var notch: null
    property var monitor: null
    property var router: null
    property var actions: null
    property var settings: null
    /// Whether the page is in view; one out of view follows no new sample.
    property bool live: true

    readonly property var figures: settings ? settings.home : ["cpu", "memory", "battery"]
    readonly property bool hasSnapshot: monitor && monitor.snapshot && monitor.snapshot.valid

    Column {
        width: parent.width
        spacing: 12
        visible: root.hasSnapshot

        Row {
            width: parent.width
            spacing: 12
            Repeater {
                model: root.figures
                StatFigure {
                    required property string modelData
                    objectName: "homeFigure_" + modelData
                    width: (root.width - 12 * (root.figures.length - 1)) / root.figures.length
                    stat: modelData
                    snapshot: root.live && root.monitor ? root.monitor.snapshot : null
                    onOpen: if (root.notch) root.notch.detail = modelData
                }
            }
        }

        Row {
            width: parent.width
            spacing: 12
            NotchSoundCard {
                width: (parent.width - 12) * 0.5
                height: 164
                monitor: root.monitor
                router: root.router
            }
            UsingTheMostCard {
                width: (parent.width - 12) * 0.5
                height: 164
                monitor: root.monitor
                actions: root.actions
                live: root.live
            }
        }
    }
}
