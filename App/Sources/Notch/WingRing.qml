import QtQuick
import Tavrix.UI

// A 13-point ring gauge: a track circle and an arc from the top, clockwise, that grows to each new fill
// (0.8 s the first time, 0.5 s after) and pulses while glowing.
Item {
    id: root

    property real fraction: 0.02
    property color color: "white"
    property bool glowing: false

    property real shownFill: 0
    property bool shown: false

    width: 13
    height: 13

    onFractionChanged: grow()
    Component.onCompleted: grow()

    function grow() {
        growth.stop();
        growth.from = shownFill;
        growth.to = fraction;
        growth.duration = Theme.reduceMotion ? 0 : (shown ? 500 : 800);
        shown = true;
        growth.start();
    }

    NumberAnimation {
        id: growth
        target: root
        property: "shownFill"
        easing.type: Easing.InOutQuad
        onFinished: arc.requestPaint()
    }

    // The arc is drawn again only when it grew or shrank by half a pixel: a small ring's growth over
    // 0.5 s is a few pixels, not a frame at every tick.
    readonly property real arcLength: 2 * Math.PI * (width / 2 - 1.25) * (Screen.devicePixelRatio || 1)
    property int drawnStep: -1
    onShownFillChanged: {
        const step = shownFill <= 0 ? 0 : 1 + Math.round(Math.min(1, shownFill) * arcLength * 2);
        if (step === drawnStep) return;
        drawnStep = step;
        arc.requestPaint();
    }
    onColorChanged: arc.requestPaint()

    Canvas {
        anchors.fill: parent
        renderTarget: Canvas.Image
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.lineWidth = 2.5;
            ctx.strokeStyle = "#3A3A3C";
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, width / 2 - 1.25, 0, 2 * Math.PI);
            ctx.stroke();
        }
    }

    Canvas {
        id: arc
        anchors.fill: parent
        renderTarget: Canvas.Image
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            if (root.shownFill <= 0) return;
            ctx.lineWidth = 2.5;
            ctx.lineCap = "round";
            ctx.strokeStyle = root.color;
            ctx.beginPath();
            const start = -Math.PI / 2;
            ctx.arc(width / 2, height / 2, width / 2 - 1.25, start, start + 2 * Math.PI * Math.min(1, root.shownFill));
            ctx.stroke();
        }
        SequentialAnimation on opacity {
            running: root.glowing && !Theme.reduceMotion
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 0.55; duration: 800; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 0.55; to: 1; duration: 800; easing.type: Easing.InOutQuad }
            onStopped: arc.opacity = 1
        }
    }
}
