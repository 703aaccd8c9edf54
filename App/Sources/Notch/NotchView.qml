import QtQuick
import Tavrix.UI

// The root of the notch panel: one black shape hanging from the top of the screen around the notch, with
// the figures beside it at rest, an alert banner, or the opened panel. Always dark.
Item {
    id: root

    property var monitor: null
    property var router: null
    property var notch: null    // NotchModel
    property var actions: null  // the controller's actions: openSection, quit, close, quitApp, openNotchSettings
    property var settings: null // NotchSettings

    readonly property string leftSetting: settings ? settings.left : "cpu"
    readonly property string rightSetting: settings ? settings.right : "memory"
    readonly property bool gauges: settings ? settings.gauges : true
    readonly property bool labels: settings ? settings.labels : true
    readonly property int playing: router && router.playing ? router.playing.length : 0

    readonly property string mode: notch ? notch.mode : "rest"
    readonly property real notchHeight: notch ? notch.notchSize.height : 32
    readonly property real shift: mode === "rest" && notch ? (notch.rightWing - notch.leftWing) / 2 : 0
    readonly property real radius: mode === "rest" ? 14 : mode === "alert" ? 26 : 30
    readonly property var curve: Theme.reduceMotion ? ({ duration: 0, curve: [] }) : Theme.curves.notch
    readonly property var spring: Theme.reduceMotion ? ({ duration: 0, curve: [] }) : NotchStyle.spring

    function keepInStep() {
        if (!notch) return;
        notch.setSides(leftSetting, rightSetting);
        notch.gauges = gauges;
        notch.playingCount = playing;
    }
    onLeftSettingChanged: keepInStep()
    onRightSettingChanged: keepInStep()
    onGaugesChanged: keepInStep()
    onPlayingChanged: keepInStep()
    Component.onCompleted: keepInStep()

    Item {
        id: shape
        anchors.top: parent.top
        x: (root.width - width) / 2 + root.shift
        width: root.notch ? root.notch.shapeSize.width : 380
        height: root.notch ? root.notch.shapeSize.height : 32
        clip: true

        Behavior on width { NumberAnimation { duration: root.curve.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.curve.curve } }
        Behavior on height { NumberAnimation { duration: root.curve.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.curve.curve } }
        Behavior on x { NumberAnimation { duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve } }

        // Square top corners: the rounded rectangle reaches above the shape, which clips it.
        Rectangle {
            y: -root.radius
            width: parent.width
            height: parent.height + root.radius
            radius: root.radius
            color: "black"
            antialiasing: true
        }

        Loader {
            id: content
            anchors.fill: parent
            opacity: 0
            sourceComponent: root.mode === "open" ? openContent : root.mode === "alert" ? alertContent : restContent
            onLoaded: {
                opacity = 0;
                fadeIn.restart();
            }
            // Each new content fades in with an ease-out of 0.2 s after 0.15 s.
            SequentialAnimation {
                id: fadeIn
                PauseAnimation { duration: Theme.reduceMotion ? 0 : 150 }
                NumberAnimation { target: content; property: "opacity"; to: 1; duration: Theme.reduceMotion ? 0 : 200; easing.type: Easing.OutQuad }
            }
        }
    }

    Component {
        id: restContent
        Item {
            NotchRestRow {
                visible: root.notch && root.notch.showsValues && root.notch.leftWing + root.notch.rightWing > 0
                width: parent.width
                height: root.notchHeight
                monitor: root.monitor
                router: root.router
                notch: root.notch
                leftStored: root.leftSetting
                rightStored: root.rightSetting
                gauges: root.gauges
                labels: root.labels
                leftWidth: root.notch ? root.notch.leftWing : 0
                rightWidth: root.notch ? root.notch.rightWing : 0
                gap: root.notch ? root.notch.notchSize.width : 200
            }
        }
    }

    Component {
        id: alertContent
        NotchBanner {
            alert: root.notch ? root.notch.alert : ({})
            topInset: root.notchHeight + 2
            actions: root.actions
        }
    }

    Component {
        id: openContent
        NotchOpenView {
            notch: root.notch
            monitor: root.monitor
            router: root.router
            actions: root.actions
            settings: root.settings
        }
    }
}
