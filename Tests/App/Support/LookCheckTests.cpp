#include "QmlHarness.hpp"
#include "Support/ViewRig.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// A 200 × 140 window: a pager of three pages, a list scrolled to its top, a clip that does not scroll, a
// control past the window's edge and a list whose visible part runs past it.
const char* places = R"(import QtQuick
Item {
    width: 200; height: 140
    ListView {
        objectName: "pager"
        width: 200; height: 40
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        clip: true
        model: 3
        delegate: Item {
            required property int index
            width: 200; height: 40
            MouseArea { objectName: "pageButton" + index; anchors.centerIn: parent; width: 40; height: 20 }
        }
    }
    Flickable {
        objectName: "tallList"
        y: 40; width: 200; height: 40
        contentHeight: 200
        clip: true
        MouseArea { objectName: "scrolledOut"; y: 150; width: 40; height: 20 }
        MouseArea { objectName: "pastTheContent"; y: 230; width: 40; height: 20 }
    }
    Item {
        objectName: "strip"
        y: 80; width: 100; height: 20
        clip: true
        MouseArea { objectName: "clippedAway"; x: 120; width: 40; height: 20 }
    }
    MouseArea { objectName: "pastTheEdge"; x: 190; y: 100; width: 40; height: 20 }
    Flickable {
        objectName: "wideList"
        x: 120; y: 120; width: 100; height: 20
        contentWidth: 300
        MouseArea { objectName: "inListPastTheEdge"; x: 70; width: 30; height: 20 }
    }
}
)";

} // namespace

TEST(LookCheck, whatAScrollAreaHoldsIsReachedByScrollingButNotPastItsWindowOrAClip) {
    test::ViewRig rig;
    test::ViewHost host(rig.engine);
    ASSERT_TRUE(host.loadText(places));
    host.checkLook(false);
    host.render(50);
    // The pager's other pages and the list's rows below its visible part are a scroll away; what lies past a
    // clip that does not scroll, past the window, or where its list's visible part runs past the window is not.
    QStringList found = test::unreachableControls(host.root());
    found.sort();
    EXPECT_EQ(found.join('\n').toStdString(), "clippedAway (clipped by strip)\n"
                                              "inListPastTheEdge (outside its window at (205, 130) of 200 × 140)\n"
                                              "pastTheContent (outside the content of tallList)\n"
                                              "pastTheEdge (outside its window at (210, 110) of 200 × 140)");
}

TEST(LookCheck, aCutTextFailsNamingTheViewItsWidthAndTextUnlessTheTableAllowsIt) {
    test::ViewRig rig;
    test::ViewHost host(rig.engine);
    ASSERT_TRUE(host.loadText(R"(import QtQuick
import Tavrix.UI
Column {
    objectName: "card"
    width: 60; height: 40
    PlainText { objectName: "name"; width: 60; elide: Text.ElideRight; text: "An app with a long name" }
    PlainText { width: 60; elide: Text.ElideRight; text: "A title that runs long" }
}
)"));
    host.checkLook(false);
    host.render(50);
    EXPECT_EQ(test::lookFaults(host.root(), test::viewName(host.root())).join('\n').toStdString(),
              "text cut short at 60 px wide: card/Text: A title that runs long");
    EXPECT_NONFATAL_FAILURE(test::expectLooksRight(host.root()),
                            "card 60 × 40 light is not right:\ntext cut short at 60 px wide: card/Text: A title");
    // Rendering checks what it drew.
    host.checkLook(true);
    EXPECT_NONFATAL_FAILURE(host.render(0), "A title that runs long");
}
