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
                if (!active) return;
                // What the leaving page shows of the card that links it with the coming one.
                const leaving = morph.capture(item, page);
                morph.stop();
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
                    if (loader.item.selection !== pages.selection)
                        pages.selection = loader.item.selection;
                }
            }
        }
    }

    // An Overview card grows into its page's hero card, and back: both carry the same names ("card-" and
    // "icon-" followed by the page), and a stand-in drawn over the window moves from the leaving page's card
    // and chip to the coming page's, following them while that page lays itself out, as the coming page
    // fades in. Under reduce motion the pages just switch.
    Item {
        id: morph
        objectName: "morph"
        z: 100
        visible: false
        enabled: false

        property rect fromCard
        property rect fromIcon
        property Item toCard: null
        property Item toIcon: null
        property Item coming: null
        property real progress: 0
        property alias symbol: morphIcon.symbol
        property alias tint: morphIcon.color

        function find(item, name) {
            if (!item || !item.visible) return null;
            if (item.objectName === name) return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name);
                if (found) return found;
            }
            return null;
        }
        function rectOf(item) {
            const r = item.mapToItem(root, 0, 0, item.width, item.height);
            return Qt.rect(r.x, r.y, r.width, r.height);
        }
        function named(item, page) {
            const card = find(item, "card-" + page);
            return card ? {page: page, card: card, icon: find(card, "icon-" + page)} : null;
        }
        // The linked card on the leaving page, for the coming `page` (its card on the Overview) or for the
        // page being left (its hero, on the way back).
        function capture(item, page) {
            if (Theme.reduceMotion || !item || !root.onScreen && root.hostWindow !== null) return null;
            const found = named(item, page) || named(item, item.section || "");
            if (!found) return null;
            return {page: found.page, card: rectOf(found.card), icon: found.icon ? rectOf(found.icon) : null,
                    symbol: found.icon ? found.icon.symbol : "", tint: found.icon ? found.icon.color : "transparent"};
        }
        function play(leaving, item) {
            if (!leaving || !item) return;
            const found = named(item, leaving.page);
            if (!found) return;
            fromCard = leaving.card;
            fromIcon = leaving.icon || Qt.rect(leaving.card.x, leaving.card.y, 0, 0);
            toCard = found.card;
            toIcon = found.icon;
            symbol = leaving.symbol;
            tint = leaving.tint;
            coming = item;
            progress = 0;
            place();
            visible = true;
            flight.restart();
        }
        function stop() {
            flight.stop();
            land();
        }
        function land() {
            visible = false;
            if (coming) coming.opacity = 1;
            coming = null;
            toCard = null;
            toIcon = null;
        }
        function mix(a, b) {
            return a + (b - a) * progress;
        }
        function mixRect(from, to) {
            // Before the coming page has laid itself out its card has no size yet: stay where it starts.
            if (to.width <= 0 || to.height <= 0) return from;
            return Qt.rect(mix(from.x, to.x), mix(from.y, to.y), mix(from.width, to.width), mix(from.height, to.height));
        }
        function place() {
            if (!toCard) return;
            const card = mixRect(fromCard, rectOf(toCard));
            x = card.x;
            y = card.y;
            width = card.width;
            height = card.height;
            const icon = toIcon ? mixRect(fromIcon, rectOf(toIcon)) : fromIcon;
            morphIcon.x = icon.x - card.x;
            morphIcon.y = icon.y - card.y;
            morphIcon.size = Math.max(icon.width, 1);
            morphIcon.visible = icon.width > 0;
            // The page's own card takes over in the last part of the way.
            opacity = progress < 0.7 ? 1 : (1 - progress) / 0.3;
            if (coming) coming.opacity = progress;
        }
        onProgressChanged: place()

        NumberAnimation {
            id: flight
            target: morph
            property: "progress"
            from: 0
            to: 1
            duration: Math.max(1, Theme.curves.navigation.duration)
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.curves.navigation.curve
            onFinished: morph.land()
        }

        Card {
            anchors.fill: parent
        }
        IconChip {
            id: morphIcon
        }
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
