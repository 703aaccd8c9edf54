import QtQuick
import Tavrix.UI

// The opened notch: the app and settings buttons beside the notch, and either the pager (Home and More,
// with the page dots or the first-run hint) or one figure's page.
Item {
    id: root

    property var notch: null
    property var monitor: null
    property var router: null
    property var actions: null
    property var settings: null

    readonly property real notchHeight: notch ? notch.notchSize.height : 32
    readonly property string detail: notch ? notch.detail : ""
    readonly property var spring: Theme.reduceMotion ? ({ duration: 0, curve: [] }) : NotchStyle.spring
    /// The figure whose page is shown, kept while the page slides away.
    property string shownDetail: detail

    // A figure's page slides in from the trailing edge while fading, over the pager, which drifts 24 points
    // to the left, shrinks to 98 % and fades; going back, the page slides out and the pager fades in from
    // 24 points to the left. Under reduce motion the two simply switch.
    onDetailChanged: {
        if (detail !== "") shownDetail = detail;
        toPage.stop();
        toPager.stop();
        if (Theme.reduceMotion) {
            pages.opacity = detail === "" ? 1 : 0;
            pages.drift = 0;
            pages.scale = 1;
            statPage.opacity = detail === "" ? 0 : 1;
            statPage.slide = 0;
            return;
        }
        if (detail !== "") toPage.start();
        else {
            pages.scale = 1;
            toPager.start();
        }
    }
    Component.onCompleted: {
        pages.opacity = detail === "" ? 1 : 0;
        statPage.opacity = detail === "" ? 0 : 1;
    }
    ParallelAnimation {
        id: toPage
        NumberAnimation { target: pages; property: "opacity"; to: 0; duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve }
        NumberAnimation { target: pages; property: "drift"; to: -24; duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve }
        NumberAnimation { target: pages; property: "scale"; to: 0.98; duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve }
        NumberAnimation { target: statPage; property: "opacity"; from: 0; to: 1; duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve }
        NumberAnimation { target: statPage; property: "slide"; from: statPage.width; to: 0; duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve }
    }
    ParallelAnimation {
        id: toPager
        NumberAnimation { target: pages; property: "opacity"; from: 0; to: 1; duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve }
        NumberAnimation { target: pages; property: "drift"; from: -24; to: 0; duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve }
        NumberAnimation { target: statPage; property: "opacity"; to: 0; duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve }
        NumberAnimation { target: statPage; property: "slide"; to: statPage.width; duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve }
    }

    // The app button: the product and a small arrow; opens the main window.
    Item {
        id: appButton
        objectName: "notchAppButton"
        x: 20
        width: appRow.implicitWidth
        height: root.notchHeight
        readonly property bool hovering: appArea.containsMouse
        signal clicked()
        onClicked: if (root.actions && root.notch) root.actions.openSection(root.notch.appSection())
        Accessible.role: Accessible.Button
        Accessible.name: "Open Tavrix"
        Accessible.onPressAction: clicked()
        Row {
            id: appRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            VelnorLogo { size: 18; dark: true; anchors.verticalCenter: parent.verticalCenter }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Tavrix"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: appButton.hovering ? "white" : NotchStyle.muted
                Behavior on color { ColorAnimation { duration: root.spring.duration } }
            }
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "arrow.up.forward"
                size: 9
                color: "white"
                opacity: appButton.hovering ? 1 : 0
                transform: Translate {
                    x: appButton.hovering ? 0 : -4
                    Behavior on x { NumberAnimation { duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve } }
                }
                Behavior on opacity { NumberAnimation { duration: root.spring.duration } }
            }
        }
        MouseArea {
            id: appArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: appButton.clicked()
        }
        NotchTip {
            objectName: "notchAppTip"
            shown: appButton.hovering
            text: "Open Tavrix"
        }
    }

    // The settings button: a gear that turns while hovered; opens the notch settings.
    Item {
        id: settingsButton
        objectName: "notchSettingsButton"
        x: root.width - 16 - width
        y: (root.notchHeight - height) / 2
        width: 24
        height: 24
        readonly property bool hovering: settingsArea.containsMouse
        signal clicked()
        onClicked: if (root.actions) root.actions.openNotchSettings()
        Accessible.role: Accessible.Button
        Accessible.name: "Settings"
        Accessible.onPressAction: clicked()
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: settingsButton.hovering ? NotchStyle.track : "transparent"
            Behavior on color { ColorAnimation { duration: root.spring.duration } }
        }
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "gearshape.fill"
            size: 12
            color: settingsButton.hovering ? "white" : NotchStyle.muted
            rotation: settingsButton.hovering ? 30 : 0
            Behavior on rotation { NumberAnimation { duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve } }
        }
        MouseArea {
            id: settingsArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: settingsButton.clicked()
        }
        NotchTip {
            objectName: "notchSettingsTip"
            shown: settingsButton.hovering
            text: "Settings"
        }
    }

    Item {
        id: body
        y: root.notchHeight + 8
        width: root.width
        height: root.height - y - 12

        // The pager: Home and More, one page at a time.
        Column {
            id: pages
            objectName: "notchPages"
            /// How far the pager has drifted to the left (negative) while a figure's page comes in.
            property real drift: 0
            width: parent.width
            height: parent.height
            x: drift
            visible: root.detail === "" || toPage.running
            spacing: 8

            ListView {
                id: pager
                objectName: "notchPager"
                width: parent.width
                height: parent.height - 16
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                model: 2
                currentIndex: root.notch ? root.notch.page : 0
                highlightMoveDuration: root.spring.duration
                onCurrentIndexChanged: if (root.notch && root.notch.page !== currentIndex) root.notch.page = currentIndex
                delegate: Item {
                    required property int index
                    /// Where the page stands in the scroll: 0 in view, -1 or 1 fully out to either side.
                    readonly property real phase: Math.max(-1, Math.min(1, (x - pager.contentX) / Math.max(1, pager.width)))
                    width: pager.width
                    height: pager.height
                    opacity: 1 - 0.6 * Math.abs(phase)
                    scale: 1 - 0.04 * Math.abs(phase)
                    // Each place holds its own page only; one scrolled fully out, or hidden under a figure's
                    // page, follows no new sample.
                    Loader {
                        x: 20
                        width: parent.width - 40
                        height: parent.height
                        sourceComponent: index === 0 ? homePage : morePage
                        readonly property bool live: pages.visible && Math.abs(parent.phase) < 1
                    }
                }
            }
            Component {
                id: homePage
                NotchHome {
                    live: parent ? parent.live : true
                    notch: root.notch
                    monitor: root.monitor
                    router: root.router
                    actions: root.actions
                    settings: root.settings
                }
            }
            Component {
                id: morePage
                NotchMore {
                    live: parent ? parent.live : true
                    notch: root.notch
                    monitor: root.monitor
                    settings: root.settings
                }
            }

            Item {
                width: parent.width
                height: 8
                PlainText {
                    anchors.centerIn: parent
                    visible: root.notch && root.notch.hint !== ""
                    text: root.notch ? root.notch.hint : ""
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: NotchStyle.muted
                }
                Row {
                    anchors.centerIn: parent
                    visible: !root.notch || root.notch.hint === ""
                    spacing: 8
                    Repeater {
                        model: ["Home", "More"]
                        Rectangle {
                            required property int index
                            required property string modelData
                            objectName: "notchDot" + modelData
                            readonly property bool current: root.notch && root.notch.page === index
                            width: current ? 20 : 6
                            height: 6
                            radius: 3
                            color: current ? "white" : Qt.rgba(72 / 255, 72 / 255, 74 / 255, 1)
                            signal clicked()
                            onClicked: if (root.notch) root.notch.page = index
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData
                            Accessible.onPressAction: clicked()
                            Behavior on width { NumberAnimation { duration: root.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.spring.curve } }
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -6
                                onClicked: parent.clicked()
                            }
                        }
                    }
                }
            }
        }

        NotchStatPage {
            id: statPage
            objectName: "statPage"
            /// How far the page stands right of its place while it slides.
            property real slide: 0
            x: 20 + slide
            width: parent.width - 40
            height: parent.height
            opacity: 0
            visible: root.detail !== "" || toPager.running
            stat: root.shownDetail !== "" ? root.shownDetail : "cpu"
            monitor: root.monitor
            actions: root.actions
            onBack: if (root.notch) root.notch.detail = ""
        }
    }
}
