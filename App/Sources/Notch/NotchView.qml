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
    // The shift eases on its own, so the shape's centre stays put while its width grows or shrinks.
    property real shownShift: shift
    Behavior on shownShift { NumberAnimation { duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve } }
    /// The bottom corners' radius; a change of mode eases it with the shape's size.
    property real cornerRadius: mode === "rest" ? 14 : mode === "alert" ? 26 : 30
    Behavior on cornerRadius { NumberAnimation { duration: root.curve.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.curve.curve } }
    /// Where the black shape stands in the view, as drawn (mid-animation too): the panel's window mask follows it.
    readonly property rect shapeRect: Qt.rect(shape.x, shape.y, shape.width, shape.height)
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
    Component.onCompleted: {
        keepInStep();
        showContent();
    }

    Item {
        id: shape
        objectName: "notchShape"
        anchors.top: parent.top
        x: (root.width - width) / 2 + root.shownShift
        width: root.notch ? root.notch.shapeSize.width : 380
        height: root.notch ? root.notch.shapeSize.height : 32
        clip: true

        Behavior on width { NumberAnimation { duration: root.curve.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.curve.curve } }
        Behavior on height { NumberAnimation { duration: root.curve.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.curve.curve } }

        // Square top corners: the rounded rectangle reaches above the shape, which clips it.
        Rectangle {
            y: -root.cornerRadius
            width: parent.width
            height: parent.height + root.cornerRadius
            radius: root.cornerRadius
            color: "black"
            antialiasing: true
        }

        // What stands in the shape: the rest row, the banner of one alert, or the opened panel. A new mode, or
        // an alert with another key, fades the old content out and the new one in, each with an ease-out of
        // 0.2 s after 0.15 s, so that a closing panel's content stays while the shape shrinks around it.
        Repeater {
            id: slots
            model: 2
            onItemAdded: root.showContent()
            Loader {
                id: slot
                required property int index
                objectName: "notchContent"
                /// The content's identity ("rest", "open", or "alert:" and the alert's key).
                property string key: ""
                /// The alert it shows, kept as it came: a leaving banner keeps its text.
                property var alert: ({})
                readonly property bool leaving: root.currentSlot !== index
                anchors.fill: parent
                opacity: 0
                readonly property bool holding: sourceComponent !== null && sourceComponent !== undefined
                visible: holding
                enabled: !leaving
                z: leaving ? 0 : 1

                function take(newKey, component) {
                    fadeOut.stop();
                    key = newKey;
                    alert = root.mode === "alert" && root.notch ? root.notch.alert : ({});
                    opacity = Theme.reduceMotion ? 1 : 0;
                    sourceComponent = component;
                    if (!Theme.reduceMotion) fadeIn.restart();
                }
                function drop() {
                    fadeIn.stop();
                    if (!holding) return;
                    if (Theme.reduceMotion) clear();
                    else fadeOut.restart();
                }
                function clear() {
                    sourceComponent = null;
                    key = "";
                }

                SequentialAnimation {
                    id: fadeIn
                    PauseAnimation { duration: 150 }
                    NumberAnimation { target: slot; property: "opacity"; to: 1; duration: 200; easing.type: Easing.OutQuad }
                }
                SequentialAnimation {
                    id: fadeOut
                    PauseAnimation { duration: 150 }
                    NumberAnimation { target: slot; property: "opacity"; to: 0; duration: 200; easing.type: Easing.OutQuad }
                    ScriptAction { script: slot.clear() }
                }
            }
        }
    }

    /// Which of the two content slots holds the current content; the other holds the leaving one.
    property int currentSlot: 0
    readonly property string contentKey: mode === "alert" ? "alert:" + (notch && notch.alert ? notch.alert.key : "")
                                                           : mode
    function showContent() {
        if (slots.count < 2 || !slots.itemAt(0) || !slots.itemAt(1)) return;
        const current = slots.itemAt(currentSlot);
        if (current.key === contentKey && current.holding) return;
        const component = mode === "open" ? openContent : mode === "alert" ? alertContent : restContent;
        if (current.holding) {
            current.drop();
            currentSlot = 1 - currentSlot;
        }
        slots.itemAt(currentSlot).take(contentKey, component);
    }
    onContentKeyChanged: showContent()
    // An alert with the same key and new words: the shown banner takes them in place.
    Connections {
        target: root.notch
        function onChanged() {
            if (root.mode !== "alert" || slots.count < 2)
                return;
            const current = slots.itemAt(root.currentSlot);
            if (!current || current.key !== root.contentKey)
                return;
            const fresh = root.notch.alert;
            if (JSON.stringify(fresh) !== JSON.stringify(current.alert))
                current.alert = fresh;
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
            alert: parent ? parent.alert : ({})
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
