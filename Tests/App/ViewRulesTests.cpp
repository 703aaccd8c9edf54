/*
 * Scans the app's QML sources as text for forbidden text items and formats, then runs view models
 * and small QML snippets against snapshots built in the test. The model tests share one path: a
 * SnapshotHandle is given to the model, a new snapshot is put into the handle, and the model's
 * properties or signals show what came through. Display settings travel separately, through a
 * pointer held by ViewContext. That pointer refers to an object on the test's own stack, so each
 * test that sets it clears it again as its last step.
 */
#include "Controls/VocabularyModels.hpp"
#include "Fixtures.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SnapshotHandle.hpp"
#include "TestSettings.hpp"
#include "ViewContext.hpp"

#include <QDirIterator>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Walks the source folder named by a compile-time macro, including its subfolders, so a new QML
// file falls under the rules without being listed here.
QStringList viewFiles() {
    QStringList files;
    QDirIterator it(QStringLiteral(TAVRIX_APP_SOURCES), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// In rawText the item name must start the text or follow a character that is neither a word
// character nor a dot. "PlainText {" therefore does not match, as the "n" stands before "Text".
TEST(ViewRules, everyTextIsPlainText) {
    // Text goes through PlainText, which never reads markup; only PlainText itself builds on Text.
    QRegularExpression rawText(QStringLiteral(R"((^|[^\w.])(Text|TextEdit|Label)\s*\{)"));
    // Catches an explicit switch to a markup-reading format; unlike rawText it is applied to
    // PlainText.qml as well.
    QRegularExpression format(QStringLiteral(R"(textFormat\s*:\s*Text\.(RichText|StyledText|AutoText|MarkdownText))"));
    for (const QString& path : viewFiles()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        // The leading slash exempts only a file of exactly this name, not one whose name merely
        // ends in it.
        if (!path.endsWith(QLatin1String("/PlainText.qml"))) {
            EXPECT_FALSE(rawText.match(text).hasMatch()) << path.toStdString();
        }
        EXPECT_FALSE(format.match(text).hasMatch()) << path.toStdString();
    }
}

TEST(ViewRules, markupInANameIsShownAsItsCharacters) {
    QQmlEngine engine;
    prepareEngine(engine);
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText("import QtQuick\nimport Tavrix.UI\nPlainText { text: \"<b>Bold</b>\" }"));
    EXPECT_EQ(host.root()->property("textFormat").toInt(), 0); // Text.PlainText
    host.render(0);
    EXPECT_EQ(host.root()->property("lineCount").toInt(), 1);
    // If the tags were read as markup, only the four letters of "Bold" would take up width.
    EXPECT_GT(host.root()->property("contentWidth").toDouble(), 60); // all 11 characters, tags included
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(ViewModels, metricModelFollowsTheSnapshotAndTheSettings) {
    test::MapSettings settings;
    ViewContext::setSettings(&settings);
    SnapshotHandle handle;
    MetricModel model;
    int changes = 0, figures = 0, stats = 0;
    QObject::connect(&model, &MetricModel::changed, [&] { ++changes; });
    QObject::connect(&model, &MetricModel::figuresChanged, [&] { ++figures; });
    QObject::connect(&model, &MetricModel::statsChanged, [&] { ++stats; });
    QObject::connect(&model, &MetricModel::overviewStatsChanged, [&] { ++stats; });
    model.setMetric(QStringLiteral("network"));
    // The handle is still empty here, so the title, which needs only the metric, is present while
    // the value is blank.
    model.setSnapshot(&handle);
    EXPECT_EQ(model.title(), "Network");
    EXPECT_EQ(model.value(), "");

    // Setting up the metric may notify any number of times; only growth beyond this count matters.
    const int vocabulary = changes;
    // Each call builds a new snapshot object with equal contents, so the silence after the second
    // one must come from comparing figures, not pointers.
    handle.setSnapshot(std::make_shared<LiveSnapshot>(test::fixtureSnapshot()));
    EXPECT_EQ(model.value(), "2.7");
    // New figures leave the vocabulary's bindings alone; the same figures again notify nothing at all.
    EXPECT_EQ(changes, vocabulary);
    EXPECT_EQ(figures, 1);
    // One counter serves both stats signals, so 2 is their combined total.
    EXPECT_EQ(stats, 2);
    handle.setSnapshot(std::make_shared<LiveSnapshot>(test::fixtureSnapshot()));
    // The counters only grow, so an unchanged sum proves that none of the three moved.
    EXPECT_EQ(changes + figures + stats, vocabulary + 1 + 2);
    EXPECT_EQ(model.unit(), "MB/s");
    EXPECT_EQ(model.statusText(), "Wi-Fi");
    EXPECT_EQ(model.statusTone(), "neutral");
    ASSERT_EQ(model.stats().size(), 2);
    EXPECT_EQ(model.stats()[1].toMap().value("symbol").toString(), "wifi");

    // The rate stays the same and only its unit changes: 22.6 million bits are 2,825,000 bytes,
    // and divided by 1,048,576 that is 2.69, shown before as 2.7.
    settings.set("networkBits", true);
    model.refresh();
    EXPECT_EQ(model.value(), "22.6");
    EXPECT_EQ(model.unit(), "Mb/s");
    EXPECT_EQ(figures, 2);

    model.setMetric(QStringLiteral("cpu"));
    QVariantMap temperature = model.stats()[1].toMap();
    EXPECT_EQ(temperature.value("value").toString(), "86°C");
    EXPECT_EQ(temperature.value("tint").toMap().value("light").value<QColor>(), QColor(0xD9, 0x9A, 0x00));
    // A stat without a tint yields an invalid variant, which is how it differs from the coloured
    // temperature.
    EXPECT_FALSE(model.stats()[0].toMap().value("tint").isValid());

    // An unknown metric blanks the title instead of leaving the previous one standing.
    model.setMetric(QStringLiteral("nonsense"));
    EXPECT_EQ(model.title(), "");
    ViewContext::setSettings(nullptr);
}

TEST(ViewModels, metricStatsFollowTheTurnsForABindingAndForAReadAlike) {
    test::MapSettings settings;
    ViewContext::setSettings(&settings);
    SnapshotHandle handle;
    auto withTemperature = [](double celsius) {
        LiveSnapshot s = test::fixtureSnapshot();
        s.cpuTemperature = celsius;
        return std::make_shared<LiveSnapshot>(s);
    };
    // Filled before the QML loads, so the binding already has a temperature at its first check.
    handle.setSnapshot(withTemperature(86));

    QQmlEngine engine;
    prepareEngine(engine);
    test::ViewHost host(engine);
    // The alias lets the handle be passed in from outside, and the length check keeps the binding
    // from reading a second stat before there is one.
    ASSERT_TRUE(host.loadText("import QtQuick\nimport Tavrix.UI\nItem {\n"
                              "  property alias snapshot: model.snapshot\n"
                              "  property string shown: model.stats.length > 1 ? model.stats[1].value : \"\"\n"
                              "  MetricModel { id: model; metric: \"cpu\" }\n}",
                              {{"snapshot", QVariant::fromValue(&handle)}}));
    EXPECT_EQ(host.root()->property("shown").toString(), "86°C");

    // A model that nothing listens to still answers with the turn it is on.
    MetricModel unread;
    unread.setMetric(QStringLiteral("cpu"));
    unread.setSnapshot(&handle);
    // Two turns are needed: a model that kept its first answer would pass at 71 and fail at 64.
    for (double celsius : {71.0, 64.0}) {
        handle.setSnapshot(withTemperature(celsius));
        const QString expected = QString::number(celsius) + "°C";
        EXPECT_EQ(host.root()->property("shown").toString(), expected);
        EXPECT_EQ(unread.stats()[1].toMap().value("value").toString(), expected);
        EXPECT_FALSE(unread.overviewStats().isEmpty());
    }
    ViewContext::setSettings(nullptr);
}

TEST(ViewModels, columnsRankAppsByTheFirstColumnKeepingTheSnapshotOrderForEquals) {
    SnapshotHandle handle;
    LiveSnapshot s;
    auto app = [](const char* name, double cpu, std::uint64_t memory) {
        return test::app(AppIdentity::Kind::tool, name, name, cpu, memory);
    };
    // By CPU, b and e tie at 0.5 and a and c at 0.1, each pair staying in this order, and d's NaN
    // goes last: "beacd". By memory c leads with 9, then a and b with 5, then d and e with 1:
    // "cabde".
    s.apps = {app("a", 0.1, 5), app("b", 0.5, 5), app("c", 0.1, 9), app("d", std::nan(""), 1), app("e", 0.5, 1)};
    handle.setSnapshot(std::make_shared<LiveSnapshot>(s));
    AppColumnsModel model;
    model.setSnapshot(&handle);
    auto order = [&] {
        std::string names;
        for (const QVariant& row : model.rows())
            names += row.toMap().value("name").toString().toStdString();
        return names;
    };
    model.setSet(QStringLiteral("page.cpu"));
    EXPECT_EQ(order(), "beacd");
    ASSERT_EQ(model.columns().size(), 3);
    EXPECT_EQ(model.columns()[2].toMap().value("title").toString(), "Threads");
    model.setSet(QStringLiteral("dropdown.memory"));
    EXPECT_EQ(order(), "cabde");
    // An unknown set clears columns and rows together, so nothing of the previous set remains.
    model.setSet(QStringLiteral("page.network")); // the main window has no such page set
    EXPECT_TRUE(model.columns().isEmpty());
    EXPECT_TRUE(model.rows().isEmpty());
    model.setSet(QStringLiteral("network"));
    EXPECT_EQ(model.columns().size(), 3);
    EXPECT_TRUE(model.rows().isEmpty()); // the network set lists the network apps
}
