/*
 * Loads the main window on the CPU page and measures where the header's pill lands next to the
 * title. SetUp builds the monitor before load hands it to the QML; the test then applies a fixture
 * sample, renders, and compares item boxes in the header's own coordinates. The same check runs
 * twice, after opening straight on the page and after leaving and returning by sidebar clicks,
 * with a render before each so that the layout is current.
 */
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "Main/PageSelection.hpp"
#include "Main/WindowRequests.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

/// The main window's content, opened straight onto a metric page.
class SectionHeader : public ::testing::Test, public test::ViewRig {
protected:
    void SetUp() override {
        appearance.setAnimationsEnabled(false);
        PageSelection::setSharedStore(rig.settings.get());
        rig.build();
    }
    void TearDown() override {
        // The rig holds the settings, so the static pointer set in SetUp is cleared before the rig
        // is destroyed; otherwise it would dangle into the next test.
        PageSelection::setSharedStore(nullptr);
        Theme::setShared(nullptr);
    }

    bool load(test::ViewHost& host) {
        if (!host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/MainWindow.qml"),
                       {{"monitor", QVariant::fromValue(rig.monitor.get())}}))
            return false;
        host.root()->setSize(QSizeF(1180, 820));
        host.render(50);
        return true;
    }

    // The header's pill lies right of the page's icon and title, inside the card, on one line with them.
    static void expectPillBesideTitle(QQuickItem* root, const char* how) {
        QQuickItem* header = test::findItem(root, "heroHeader");
        QQuickItem* title = test::findItem(root, "heroTitle");
        QQuickItem* pill = test::findItem(root, "heroPill");
        ASSERT_TRUE(header && title && pill) << how;
        ASSERT_TRUE(pill->isVisible()) << how;
        // implicitWidth is the width the text needs, so the box ends with the text even where the
        // layout gives the title item more room.
        const QRectF titleBox = title->mapRectToItem(header, QRectF(0, 0, title->implicitWidth(), title->height()));
        const QRectF pillBox = pill->mapRectToItem(header, QRectF(0, 0, pill->width(), pill->height()));
        EXPECT_GT(pillBox.width(), 0) << how;
        EXPECT_GE(pillBox.left(), titleBox.right()) << how;
        // The pill must end at the header's right edge; half a pixel is allowed for rounding.
        EXPECT_NEAR(pillBox.right(), header->width(), 0.5) << how;
        EXPECT_GT(titleBox.left(), 28) << how; // after the icon
        EXPECT_FALSE(pillBox.intersects(titleBox)) << how;
    }

    test::MonitorRig rig;
};

} // namespace

TEST_F(SectionHeader, thePillStandsRightOfTheTitleWhetherThePageOpensFirstOrByAClick) {
    test::MessageCollector messages;
    // Opened straight on the CPU page, before the first sample; then the sample comes.
    rig.settings->set("lastSection", "cpu");
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    rig.monitor->apply(test::fixtureSnapshot());
    test::pump(30);
    host.render(50);
    expectPillBesideTitle(host.root(), "opened on the page");
    const QString folder = test::screenshotSubfolder(QStringLiteral("metric-pages"));
    for (bool dark : {false, true}) {
        appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
        test::pump(30);
        EXPECT_TRUE(
            host.render(100).save(folder + (dark ? "/cpu-opened-first-dark.png" : "/cpu-opened-first-light.png")));
    }

    // Reached by a click from another page.
    test::click(host.window(), test::findItem(host.root(), "sidebar-memory"));
    // The CPU page is already open, so Memory is visited first; only then does this click switch
    // pages.
    test::click(host.window(), test::findItem(host.root(), "sidebar-cpu"));
    host.render(50);
    expectPillBesideTitle(host.root(), "reached by a click");
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
