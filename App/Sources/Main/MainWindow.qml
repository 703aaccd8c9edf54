import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models
import Tavrix.UI

// The main window's content: the page of `pages.selection` in the detail area, and the navigation the
// setting "navigation" chooses (a sidebar, or the tab strip in a header bar). Pages load through a Loader,
// so each starts with fresh state and a page not shown costs nothing. A page view found in the module by its
// file name (PageRoutes) is given `monitor`, `router` and `selection` (its page's raw value; the page writes
// another raw value there to move to that page); the metric pages' `SectionPage` also gets `section`. A page
// whose view is not in the module shows empty.
Rectangle {
    id: root

    property Monitor monitor: null
    property var router: null
    property alias pages: pages

    readonly property var hostWindow: Window.window
    readonly property bool onScreen: hostWindow !== null && hostWindow.visible

    color: Theme.windowSurface

    // Set while a page moves the window to another page itself (an Overview card's arrow, a metric page's way
    // back): only such a move plays the card morph. The sidebar, the tab strip, the shortcuts and a change of
    // the stored page made elsewhere swap the page at once.
    property bool pageLedMove: false

    SettingsShortcut {}
    PageSelection {
        id: pages
    }

    onHostWindowChanged: {
        if (!hostWindow) return;
        hostWindow.minimumWidth = 980;
        hostWindow.minimumHeight = 640;
    }
    // Each showing starts again from the stored page; a closed window keeps no page alive.
    onOnScreenChanged: if (onScreen) pages.restart()

    // Ctrl+1 … Ctrl+9: the first nine pages, in both styles. Insights has none.
    Instantiator {
        model: 9
        delegate: Shortcut {
            required property int index
            sequence: "Ctrl+" + (index + 1)
            onActivated: pages.selection = pages.shortcutPage(index + 1)
        }
    }

    Component {
        id: emptyPage
        Item {}
    }

    Component {
        id: detailArea

        Loader {
            id: loader
            objectName: "page"
            readonly property string page: pages.selection
            active: root.onScreen || root.hostWindow === null

            function reload() {
                // What the leaving page shows of the card that links it with the coming one.
                const leaving = root.pageLedMove && active ? morph.capture(item, page) : null;
                morph.stop();
                if (!active) return;
                // Read here, not through a binding: the handler of a page change may run before one.
                const view = PageRoutes.viewUrl(page);
                if (view.toString() === "") {
                    sourceComponent = emptyPage;
                    return;
                }
                let properties = {monitor: root.monitor, router: root.router, selection: page};
                if (PageRoutes.viewFile(page) === "SectionPage.qml")
                    properties.section = page;
                setSource("", {});
                setSource(view, properties);
                morph.play(leaving, item);
            }
            onPageChanged: reload()
            onActiveChanged: reload()
            Component.onCompleted: reload()

            // A page moves to another page by writing its `selection`.
            Connections {
                target: loader.item
                ignoreUnknownSignals: true
                function onSelectionChanged() {
                    if (loader.item.selection === pages.selection) return;
                    root.pageLedMove = true;
                    pages.selection = loader.item.selection;
                    root.pageLedMove = false;
                }
            }
        }
    }

    // An Overview card grows into its page's hero card, and back (PageMorph).
    PageMorph {
        id: morph
        objectName: "morph"
        z: 100
        space: root
        shown: root.onScreen || root.hostWindow === null
    }

    SplitView {
        id: split
        anchors.fill: parent
        visible: !pages.topTabs
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 1
            color: Theme.cardBorder
        }

        Rectangle {
            id: sidebar
            objectName: "sidebar"
            SplitView.minimumWidth: 190
            SplitView.preferredWidth: 210
            SplitView.maximumWidth: 260
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.03) : Qt.rgba(0, 0, 0, 0.035)

            ListView {
                id: sidebarList
                anchors.fill: parent
                anchors.bottomMargin: settingsLink.height
                topMargin: 10
                clip: true
                model: pages.topTabs ? [] : PageRoutes.sections
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds

                delegate: Rectangle {
                    id: sidebarEntry
                    required property string modelData
                    readonly property bool selected: pages.selection === modelData
                    objectName: "sidebar-" + modelData
                    x: 10
                    width: ListView.view.width - 20
                    height: 32
                    radius: 7
                    color: selected ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.08)) : "transparent"
                    Accessible.role: Accessible.ListItem
                    Accessible.name: rowModel.title
                    Accessible.selected: selected

                    SectionModel {
                        id: rowModel
                        section: sidebarEntry.modelData
                        snapshot: root.monitor ? root.monitor.snapshot : null
                    }
                    SidebarRow {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        section: sidebarEntry.modelData
                        value: rowModel.sidebarValue
                    }
                    TapHandler {
                        onTapped: pages.selection = sidebarEntry.modelData
                    }
                }
            }

            SidebarSettingsLink {
                id: settingsLink
                objectName: "sidebarSettings"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }

        Loader {
            SplitView.fillWidth: true
            active: !pages.topTabs
            sourceComponent: detailArea
        }
    }

    Item {
        anchors.fill: parent
        visible: pages.topTabs

        Item {
            id: header
            objectName: "header"
            width: parent.width
            height: 48

            TopTabs {
                id: tabs
                objectName: "topTabs"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * (gear.width + 24))
                sections: PageRoutes.sections
                selection: pages.selection
                onSelectionChanged: pages.selection = selection
            }
            ToolbarSettingsButton {
                id: gear
                objectName: "toolbarSettings"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.cardBorder
            }
        }

        Loader {
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            active: pages.topTabs
            sourceComponent: detailArea
        }
    }
}
