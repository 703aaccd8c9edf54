import QtQuick
import QtQuick.Templates as T
import Tavrix.UI

// The first-run window: a small header, the current page, and a footer with Back, the progress dots and
// the primary button (Return presses it). The flow model decides which pages show and where the buttons lead.
Rectangle {
    id: root

    property var monitor: null
    property var router: null
    property var onboarding: null
    readonly property var flow: onboarding ? onboarding.makeFlow(root) : null
    readonly property int step: flow ? flow.step : 0

    implicitWidth: 640
    implicitHeight: 580
    width: 640
    height: 580
    color: Theme.windowSurface

    SettingsShortcut {}
    Shortcut {
        sequences: ["Return", "Enter"]
        context: Qt.WindowShortcut
        onActivated: if (root.flow) root.flow.next()
    }

    // The header strip keeps its height on the first and last pages, where it reads a single space.
    PlainText {
        id: header
        objectName: "header"
        width: parent.width
        height: 30
        text: root.flow ? root.flow.header : " "
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 0.8
        color: Theme.tertiary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Item {
        id: pageArea
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 56
        anchors.rightMargin: 56

        // The current page. Each change of step builds the new page afresh; the one it replaces moves to
        // `leaving` and fades out there while the new one comes in.
        Item {
            id: page
            objectName: "page"
            width: parent.width
            height: parent.height

            property Item item: null

            function componentFor(step) {
                switch (step) {
                case 0: return welcomePage;
                case 1: return appsPage;
                case 2: return soundPage;
                case 3: return privacyPage;
                case 4: return notchPage;
                case 5: return menuBarPage;
                case 6: return alertsPage;
                case 7: return permissionsPage;
                case 8: return donePage;
                }
                return null;
            }

            function show(step) {
                const old = item;
                item = null;
                leaving.take(old);
                const component = componentFor(step);
                if (!component) return;
                const made = component.createObject(page);
                if (!made) return;
                made.width = Qt.binding(() => pageArea.width);
                made.height = Qt.binding(() => pageArea.height);
                item = made;
                entrance.restart();
            }

            Component.onCompleted: show(root.step)
            Connections {
                target: root
                function onStepChanged() { page.show(root.step); }
            }

            // A new page rises into place from a little lower and a little smaller; with reduced motion it
            // only fades in.
            ParallelAnimation {
                id: entrance
                NumberAnimation {
                    target: page.item
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: Math.max(Theme.curves.navigation.duration, Theme.reduceMotion ? 150 : 0)
                }
                NumberAnimation {
                    target: page
                    property: "y"
                    from: Theme.reduceMotion ? 0 : 10
                    to: 0
                    duration: Theme.curves.navigation.duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.curves.navigation.curve
                }
                NumberAnimation {
                    target: page
                    property: "scale"
                    from: Theme.reduceMotion ? 1 : 0.985
                    to: 1
                    duration: Theme.curves.navigation.duration
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Theme.curves.navigation.curve
                }
            }
        }

        // The page that was just replaced, where it stood, fading out under the new one; it takes no input
        // and is gone once faded. A second change of step in the meantime ends the earlier fade at once.
        Item {
            id: leaving
            objectName: "leavingPage"
            z: -1
            width: parent.width
            height: parent.height
            enabled: false

            property Item item: null

            function take(old) {
                clear();
                if (!old) return;
                // A page that keeps something running while it shows (a count of open views, a timer) ends it
                // now, not when the fade is over.
                if (typeof old.leave === "function") old.leave();
                old.parent = leaving;
                item = old;
                opacity = 1;
                fade.restart();
            }
            function clear() {
                fade.stop();
                if (item) item.destroy();
                item = null;
            }

            NumberAnimation {
                id: fade
                target: leaving
                property: "opacity"
                to: 0
                duration: 150
                easing.type: Easing.OutQuad
                onFinished: leaving.clear()
            }
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 76

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.cardBorder
            opacity: 0.6
        }

        Item {
            x: 28
            width: 150
            height: parent.height

            PlainText {
                id: backButton
                objectName: "back"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.flow ? root.flow.canGoBack : false
                text: "Back"
                font.pixelSize: 13
                color: backArea.pressed ? Theme.primary : Theme.secondary
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: root.flow.back()

                MouseArea {
                    id: backArea
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.flow.back()
                }
            }
        }

        Row {
            id: dots
            objectName: "dots"
            anchors.centerIn: parent
            spacing: 6
            Accessible.role: Accessible.Indicator
            Accessible.name: root.flow ? root.flow.progressLabel : ""

            Repeater {
                model: root.flow ? root.flow.visibleSteps : []

                delegate: Row {
                    required property int modelData
                    readonly property bool current: modelData === root.step

                    Item {
                        width: modelData === root.flow.firstSetupStep ? 8 : 0
                        height: 6
                    }

                    Rectangle {
                        objectName: "dot-" + modelData
                        width: current ? 18 : 6
                        height: 6
                        radius: 3
                        color: current ? Theme.primary
                                       : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.2)

                        Behavior on width {
                            NumberAnimation {
                                duration: Theme.curves.navigation.duration
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: Theme.curves.navigation.curve
                            }
                        }
                        // The colour moves with the width, so the current dot fills as it grows.
                        Behavior on color {
                            enabled: !Theme.reduceMotion
                            ColorAnimation {
                                duration: Theme.curves.navigation.duration
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: Theme.curves.navigation.curve
                            }
                        }
                    }
                }
            }
        }

        T.Button {
            id: primary
            objectName: "primary"
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(150, implicitWidth)
            implicitWidth: label.implicitWidth + 32
            implicitHeight: 32
            text: root.flow ? root.flow.primaryTitle : ""
            focusPolicy: Qt.NoFocus
            onClicked: root.flow.next()

            contentItem: PlainText {
                id: label
                text: primary.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            background: Rectangle {
                radius: 8
                color: SetupPalette.color("accent", Theme.dark)
                opacity: primary.down ? 0.8 : 1
            }
        }
    }

    Component {
        id: welcomePage
        WelcomeStep {
            id: thisPage
            monitor: root.monitor
            hasNotch: root.flow.hasNotch
            sequence: root.flow.hasNotch ? root.onboarding.makeWelcome(thisPage) : null
        }
    }
    Component {
        id: appsPage
        AppsStep {
            id: thisPage
            model: root.onboarding.makeApps(thisPage)
        }
    }
    Component {
        id: soundPage
        SoundShowStep {
            id: thisPage
            model: root.onboarding.makeSound(thisPage)
        }
    }
    Component {
        id: privacyPage
        PrivacyStep {}
    }
    Component {
        id: notchPage
        NotchSetupStep {
            id: thisPage
            monitor: root.monitor
            model: root.onboarding.makeNotchSetup(thisPage)
        }
    }
    Component {
        id: menuBarPage
        MenuBarSetupStep {
            id: thisPage
            monitor: root.monitor
            flow: root.flow
            model: root.onboarding.makeMenuBar(thisPage)
        }
    }
    Component {
        id: alertsPage
        AlertsSetupStep {
            id: thisPage
            model: root.onboarding.makeAlerts(thisPage)
        }
    }
    Component {
        id: permissionsPage
        PermissionsStep {
            id: thisPage
            model: root.onboarding.makePermissions(thisPage)
        }
    }
    Component {
        id: donePage
        ThankYouStep {
            id: thisPage
            summary: root.flow.summary
            model: root.onboarding.makeThankYou(thisPage)
        }
    }
}
