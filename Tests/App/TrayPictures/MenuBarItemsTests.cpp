/*
 * Checks which menu bar items the settings let through, and that the square tray icons stay
 * readable. The first tests compare plain values: names, modes, battery choice and split figures.
 * The later ones render SquareIcon pictures, lay them over a tray colour and measure the ink pixel
 * by pixel, because height and clear margins can't be read from a return value. Snapshots come
 * from test::fixtureSnapshot() or start empty, and small setters then change one metric. Two tests
 * also write PNG sheets below the screenshot folder for viewing; nothing here reads those back.
 */
#include "Fixtures.hpp"
#include "QmlHarness.hpp"
#include "TestSettings.hpp"
#include "Tray/TrayBackdrop.hpp"
#include "TrayPictures/MenuBarItems.hpp"

#include <QDir>
#include <QPainter>

#include <cmath>
#include <functional>
#include <tuple>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Walks MenuBarItemId::all() in its own order and keeps what is present, so the lists expected
// below check the order as well as the selection.
std::vector<std::string> presentItems(const SettingsStore& settings) {
    std::vector<std::string> names;
    for (const auto& item : MenuBarItemId::all())
        if (MenuBarItems::present(item, settings)) names.push_back(item.name());
    return names;
}

BluetoothDevice device(std::string name, std::vector<BluetoothDevice::Battery> batteries) {
    BluetoothDevice d;
    d.name = std::move(name);
    d.batteries = std::move(batteries);
    return d;
}

} // namespace

// The steps build on one another: each switch stays set in the same store, so a later list depends
// on the earlier lines and moving a step changes its result.
TEST(MenuBarItems, presenceFollowsSwitchesAndTheCompactStyle) {
    test::MapSettings settings;
    EXPECT_EQ(presentItems(settings),
              (std::vector<std::string>{"sound", "temperature", "network", "memory", "cpu", "main"}));
    settings.set("menuBar.gpu", true);
    settings.set("menuBar.bluetooth", true);
    settings.set("menuBar.cpu", "no"); // not a Bool: the default
    EXPECT_EQ(presentItems(settings), (std::vector<std::string>{"sound", "bluetooth", "gpu", "temperature", "network",
                                                                "memory", "cpu", "main"}));
    // Compact hides the metrics and Bluetooth although their switches are still on; sound still
    // follows its own switch, and main stays.
    settings.set("menuBarStyle", "compact");
    EXPECT_EQ(presentItems(settings), (std::vector<std::string>{"sound", "main"}));
    settings.set("menuBar.sound", false);
    EXPECT_EQ(presentItems(settings), (std::vector<std::string>{"main"}));
    settings.set("menuBarStyle", "detailed");
    EXPECT_EQ(presentItems(settings).size(), 7u);
}

TEST(MenuBarItems, modesOrderAndPages) {
    test::MapSettings settings;
    EXPECT_EQ(MenuBarItems::mode(Metric::cpu, settings), MenuBarItemMode::both);
    EXPECT_EQ(MenuBarItems::mode(Metric::memory, settings), MenuBarItemMode::value);
    settings.set("menuBarMode.cpu", "sparkly");
    settings.set("menuBarMode.gpu", "graph");
    // An unknown mode name falls back to the default that CPU had above, both.
    EXPECT_EQ(MenuBarItems::mode(Metric::cpu, settings), MenuBarItemMode::both);
    EXPECT_EQ(MenuBarItems::mode(Metric::gpu, settings), MenuBarItemMode::graph);
    EXPECT_EQ(MenuBarItems::section(Metric::temperature), Section::cpu);
    EXPECT_EQ(MenuBarItems::section(Metric::network), Section::network);
    EXPECT_EQ(MenuBarItems::menuBarOrder().front(), Metric::cpu);
    EXPECT_EQ(MenuBarItems::menuBarOrder().back(), Metric::power);
}

TEST(MenuBarItems, lowestBatteryAmongConnectedDevices) {
    using B = BluetoothDevice::Battery;
    BluetoothSnapshot s;
    EXPECT_FALSE(MenuBarItems::lowest(std::nullopt));
    EXPECT_FALSE(MenuBarItems::lowest(s));
    EXPECT_EQ(MenuBarItems::bluetoothDescription(MenuBarItems::lowest(s)), "Bluetooth, nothing connected");

    // A device that reports no battery is passed over instead of counting as zero, so Phones wins
    // with 80 although Keyboard comes first.
    s.connected = {device("Keyboard", {}), device("Phones", {B{"Battery", 80}})};
    auto l = MenuBarItems::lowest(s);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->device.name, "Phones");
    EXPECT_EQ(MenuBarItems::bluetoothDescription(l), "Phones battery 80 percent");

    // At equal charge the earlier device is kept, so the answer doesn't flip between two devices
    // that both stand at 40.
    s.connected = {device("A", {B{"Battery", 40}}), device("B", {B{"Battery", 40}})};
    EXPECT_EQ(MenuBarItems::lowest(s)->device.name, "A");

    s.connected = {device("Buds", {B{"Case", 60}})};
    EXPECT_EQ(MenuBarItems::lowest(s)->percent, 60);
}

TEST(SquareIcon, figuresSplitIntoNumberAndUnit) {
    LiveSnapshot s = test::fixtureSnapshot();
    s.networkInPerSecond = 1.5 * 1048576;
    DisplayUnits units;
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(SquareIcon::figureLines(Metric::cpu, s, units), P("32", "%"));
    EXPECT_EQ(SquareIcon::figureLines(Metric::memory, s, units), P("8.5", "GB"));
    EXPECT_EQ(SquareIcon::figureLines(Metric::temperature, s, units), P("86", "°C"));
    EXPECT_EQ(SquareIcon::figureLines(Metric::network, s, units), P("1.5", "M↓"));
    // Without a reading the memory figure is a bare dash with no unit, whereas CPU keeps its
    // percent sign next to the dash.
    EXPECT_EQ(SquareIcon::figureLines(Metric::memory, LiveSnapshot{}, units), P("–", ""));
    EXPECT_EQ(SquareIcon::figureLines(Metric::cpu, LiveSnapshot{}, units), P("–", "%"));
    EXPECT_EQ(trayInk(true), QColor(Qt::white));
    EXPECT_EQ(trayInk(false), QColor(Qt::black));

    // Texts other than a metric's (the strain badge's) split the same way.
    for (const auto& [text, number, unit] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"91%", "91", "%"},
                                                                        {"88°C", "88", "°C"},
                                                                        {"8.5 GB", "8.5", "GB"},
                                                                        {"-5°C", "-5", "°C"},
                                                                        {"Hot", "Hot", ""},
                                                                        {"–", "–", ""}}) {
        // The split falls after the leading number: a minus sign and a decimal point belong to it,
        // and the space in 8.5 GB is dropped. A text without a number, such as Hot, stays whole
        // with an empty unit.
        EXPECT_EQ(SquareIcon::splitFigure(text), P(number, unit)) << text;
    }
}

namespace {

/// Sets one metric's figure in a snapshot.
using Setter = std::function<void(LiveSnapshot&, DisplayUnits&)>;

/// A metric at a share of its range: CPU and GPU percent, memory used of 16 GiB, disk free of 1 TB, degrees,
/// MiB/s received, battery percent.
Setter atShare(Metric metric, double percent) {
    const double f = percent / 100;
    switch (metric) {
    case Metric::cpu:
        // System time is zeroed so that user time alone makes up the load. The setter dereferences
        // s.cpu, so the snapshot must already hold a CPU reading, as the fixture does; the GPU,
        // memory and battery setters need the same of theirs.
        return [f](LiveSnapshot& s, DisplayUnits&) { s.cpu->user = f, s.cpu->system = 0; };
    case Metric::gpu:
        return [f](LiveSnapshot& s, DisplayUnits&) { s.gpu->device = f; };
    case Metric::memory:
        return [f](LiveSnapshot& s, DisplayUnits&) {
            // 17179869184 is 16 GiB, so 42 percent puts about 7.2 billion bytes into app memory;
            // wired and compressed are zeroed so they don't add to the used figure.
            s.memory->app = static_cast<std::uint64_t>(f * 17179869184.0), s.memory->wired = 0,
            s.memory->compressed = 0;
        };
    case Metric::disk:
        return [f](LiveSnapshot& s, DisplayUnits&) {
            s.diskAvailable = static_cast<std::int64_t>(f * 1e12), s.diskCapacity = 1000000000000;
        };
    case Metric::temperature:
        return [percent](LiveSnapshot& s, DisplayUnits&) { s.cpuTemperature = percent; };
    case Metric::network:
        return [f](LiveSnapshot& s, DisplayUnits&) { s.networkInPerSecond = f * 100 * 1048576; };
    case Metric::power:
        return [percent](LiveSnapshot& s, DisplayUnits&) { s.battery->percent = static_cast<std::int64_t>(percent); };
    }
    return {};
}

/// The rows of `image` (drawn over `background`) that hold ink standing out from it by at least 0.4 of the
/// range of luminance, in blocks parted by rows without such ink: {top, height} in device pixels.
std::vector<std::pair<int, int>> inkBlocks(const QImage& image, const QColor& background) {
    // Weighs the stored channel values directly, without undoing their gamma. The weights add up
    // to 1, so black gives 0 and white gives 1.
    auto luminance = [](QRgb c) { return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255; };
    QImage over(image.size(), QImage::Format_RGB32);
    over.fill(background);
    {
        QPainter p(&over);
        QImage plain = image;
        // At a ratio of 2 the painter would draw the picture at half size; a ratio of 1 puts each
        // of its device pixels on one pixel of the background, so the rows counted below are
        // device rows. The ratio is changed on a copy, as figureHeight still needs the original's.
        plain.setDevicePixelRatio(1);
        p.drawImage(0, 0, plain);
    }
    // The light tray's 236 gives about 0.93, so ink must be at or below about 0.53 there; the dark
    // tray's 34 gives 0.13, so ink must reach about 0.53.
    const double back = luminance(background.rgb());
    std::vector<std::pair<int, int>> blocks;
    bool inBlock = false;
    for (int y = 0; y < over.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < over.width() && !ink; ++x)
            ink = std::abs(luminance(over.pixel(x, y)) - back) >= 0.4;
        // A block opens with height 0 and the next line counts its first row. Ink in rows 3, 4, 5
        // and 9 thus gives {3, 3} and {9, 1}; the push has to come first, or back() would be
        // called on an empty list.
        if (ink && !inBlock) blocks.push_back({y, 0});
        if (ink) ++blocks.back().second;
        inBlock = ink;
    }
    return blocks;
}

struct Tray {
    const char* name;
    bool dark;
    QColor background;
};
const Tray kTrays[] = {{"light", false, QColor(236, 236, 236)}, {"dark", true, QColor(34, 34, 34)}};

/// Lays pictures out in rows on the tray's colour, each at its size and at 1×, and saves the sheet.
void saveSheet(const std::vector<std::vector<QImage>>& rows, const Tray& tray, const QString& name) {
    const QString folder = test::screenshotFolder() + "/menubar";
    QDir().mkpath(folder);
    std::size_t columns = 0;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    // A cell is 76 × 48 pixels: a 44-pixel picture, a gap of 4, then a 22-pixel copy and 6 more to
    // the next cell. It suits pictures rendered at 2×; wider ones would run into their copies.
    QImage sheet(QSize(static_cast<int>(columns) * 76 + 4, static_cast<int>(rows.size()) * 48 + 4),
                 QImage::Format_RGB32);
    sheet.fill(tray.background);
    QPainter p(&sheet);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            QImage plain = rows[r][c];
            plain.setDevicePixelRatio(1);
            const int x = static_cast<int>(c) * 76 + 4, y = static_cast<int>(r) * 48 + 2;
            p.drawImage(x, y, plain);
            p.drawImage(QRect(x + 48, y + 11, 22, 22),
                        plain.scaled(22, 22, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    p.end();
    sheet.save(folder + "/" + name + "-" + tray.name + ".png");
}

/// The height in points of the figure's block of ink: the top block, or the bottom one (under a symbol).
double figureHeight(const QImage& image, const QColor& background, bool bottom) {
    const auto blocks = inkBlocks(image, background);
    if (blocks.empty()) return 0;
    // Dividing by the ratio turns rows into points: 18 rows at 2× are 9 points, as are 9 rows at
    // 1×.
    return (bottom ? blocks.back() : blocks.front()).second / image.devicePixelRatio();
}

/// Whether the outer 2.5 points on the left and on the right of `image` hold no ink: tray hosts that pack
/// icons edge to edge then still part two neighbours' figures by a gap of 5 points or more, which reads as
/// one (1.5 points each side did not: "87" beside "1.3" read "871.3").
bool clearSides(const QImage& image) {
    // The cast rounds down: 5 columns a side at 2×, but 2 at 1×, where half a pixel can't be
    // tested.
    const int edge = static_cast<int>(2.5 * image.devicePixelRatio());
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < edge; ++i)
            if (qAlpha(image.pixel(i, y)) >= 32 || qAlpha(image.pixel(image.width() - 1 - i, y)) >= 32) return false;
    return true;
}

} // namespace

TEST(SquareIcon, everyFigureStandsAtLeastNinePixelsHighInInkThatStandsOutOnTheTray) {
    struct Case {
        Metric metric;
        Setter widest;
        std::string number, unit; ///< the widest figure
    };
    // Memory counts in binary units, so 987 is shifted by 30 bits, while disk counts in decimal
    // ones; 100 °C reads as 212 °F; and the battery is removed so that power falls back to watts.
    const std::vector<Case> cases{
        {Metric::cpu, atShare(Metric::cpu, 100), "100", "%"},
        {Metric::gpu, atShare(Metric::gpu, 100), "100", "%"},
        {Metric::memory,
         [](LiveSnapshot& s, DisplayUnits&) {
             s.memory->app = 987ull << 30, s.memory->wired = 0, s.memory->compressed = 0;
         },
         "987", "GB"},
        {Metric::disk, [](LiveSnapshot& s, DisplayUnits&) { s.diskAvailable = 888000000000; }, "888", "GB"},
        {Metric::temperature, [](LiveSnapshot& s, DisplayUnits& u) { s.cpuTemperature = 100, u.fahrenheit = true; },
         "212", "°F"},
        {Metric::network, [](LiveSnapshot& s, DisplayUnits&) { s.networkInPerSecond = 888 * 1024; }, "888", "K↓"},
        {Metric::power, [](LiveSnapshot& s, DisplayUnits&) { s.battery.reset(), s.systemWatts = 888; }, "888", "W"},
    };
    for (const Tray& tray : kTrays) {
        const QColor ink = trayInk(TrayBackdrop{tray.dark, false, std::nullopt}.dark());
        std::vector<std::vector<QImage>> sheet;
        for (const Case& c : cases) {
            std::vector<Setter> values;
            for (double percent : {0.0, 7.0, 42.0, 100.0})
                values.push_back(atShare(c.metric, percent));
            // The widest value goes last, since the check of the exact text below recognises it by
            // its position.
            values.push_back(c.widest);
            sheet.emplace_back();
            for (std::size_t i = 0; i < values.size(); ++i) {
                // Each value starts from a fresh fixture because the setters write into the
                // snapshot; a change made for one value would otherwise carry over into the next.
                LiveSnapshot s = test::fixtureSnapshot();
                DisplayUnits units;
                values[i](s, units);
                const auto lines = SquareIcon::figureLines(c.metric, s, units);
                SCOPED_TRACE(std::string(tray.name) + " " + std::string(c.metric.rawValue()) + " " + lines.first +
                             lines.second);
                if (i + 1 == values.size()) {
                    EXPECT_EQ(lines, std::make_pair(c.number, c.unit));
                }
                for (qreal dpr : {1.0, 2.0}) {
                    const QImage image = SquareIcon::metric(c.metric, MenuBarItemMode::value, s, {}, units, ink, dpr);
                    EXPECT_GE(figureHeight(image, tray.background, false), 9) << "at " << dpr << "×";
                    EXPECT_TRUE(clearSides(image)) << "at " << dpr << "×";
                    if (dpr == 2) sheet.back().push_back(image);
                }
            }
        }
        sheet.emplace_back();
        for (const char* value : {"7%", "42%", "100%", "212°F", "Hot"}) {
            SCOPED_TRACE(std::string(tray.name) + " strain " + value);
            for (qreal dpr : {1.0, 2.0}) {
                const QImage image = SquareIcon::strain(value, dpr);
                // The badge brings its own fill, so its figure is measured against the strain
                // colour. Laying the picture over that same colour also keeps any transparent part
                // from counting as ink.
                EXPECT_GE(figureHeight(image, MenuBarRenderer::strainColor(), false), 9) << "at " << dpr << "×";
                if (dpr == 2) sheet.back().push_back(image);
            }
        }
        sheet.emplace_back();
        for (std::int64_t percent : {0, 7, 42, 100}) {
            SCOPED_TRACE(std::string(tray.name) + " device " + std::to_string(percent));
            for (qreal dpr : {1.0, 2.0}) {
                const QImage image = SquareIcon::device("headphones", percent, ink, dpr);
                EXPECT_GE(figureHeight(image, tray.background, true), 9) << "at " << dpr << "×";
                // Two blocks prove that a blank row separates symbol and figure. More are allowed,
                // as a symbol may itself fall into several blocks.
                EXPECT_GE(inkBlocks(image, tray.background).size(), 2u) << "the symbol over the figure";
                if (dpr == 2) sheet.back().push_back(image);
            }
        }
        saveSheet(sheet, tray, "square-figures");
    }
}

TEST(SquareIcon, picturesOfTheSquareForms) {
    const QString folder = test::screenshotFolder() + "/menubar";
    QDir().mkpath(folder);
    LiveSnapshot s = test::fixtureSnapshot();
    s.networkInPerSecond = 1.5 * 1048576;
    std::vector<GraphPoint> history;
    for (int i = 0; i <= 60; ++i)
        history.push_back({wallTimeFromSeconds1970(1000 + i), 0.5 + 0.4 * std::sin(i / 5.0)});
    std::vector<QImage> images;
    for (Metric m : Metric::allCases) {
        images.push_back(SquareIcon::metric(m, MenuBarItemMode::value, s, history, {}, Qt::black));
        images.push_back(SquareIcon::metric(m, MenuBarItemMode::graph, s, history, {}, Qt::black));
    }
    images.push_back(SquareIcon::symbol("cpu", Qt::black));
    images.push_back(SquareIcon::strain("91%"));
    images.push_back(SquareIcon::device("headphones", 80, Qt::black));
    QImage sheet(QSize(static_cast<int>(images.size()) * 48, 48), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].size(), QSize(44, 44));
        // Counts pixels with any opacity; more than 20 of 1936 only shows that the picture isn't
        // blank.
        int inked = 0;
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 44; ++x)
                inked += qAlpha(images[i].pixel(x, y)) > 0;
        EXPECT_GT(inked, 20) << i;
        QImage plain = images[i];
        plain.setDevicePixelRatio(1);
        p.drawImage(static_cast<int>(i) * 48 + 2, 2, plain);
    }
    p.end();
    sheet.save(folder + "/square-forms.png");
}

TEST(SquareIcon, anUnchangedFigureIsNotDrawnAgain) {
    // The tray asks for every icon at each refresh: the same figure in the same ink is the picture already drawn.
    LiveSnapshot s = test::fixtureSnapshot();
    const std::vector<GraphPoint> none;
    auto cpu = [&](const QColor& ink) {
        return SquareIcon::metric(Metric::cpu, MenuBarItemMode::value, s, none, {}, ink);
    };
    // QImage::cacheKey() is shared by copies of one image and differs for images drawn separately.
    // Equal keys therefore prove reuse, where comparing with == would pass for a redrawn twin as
    // well.
    const QImage first = cpu(Qt::black);
    EXPECT_EQ(cpu(Qt::black).cacheKey(), first.cacheKey());
    EXPECT_EQ(SquareIcon::symbol("cpu", Qt::black).cacheKey(), SquareIcon::symbol("cpu", Qt::black).cacheKey());
    EXPECT_EQ(SquareIcon::strain("91%").cacheKey(), SquareIcon::strain("91%").cacheKey());
    // Another ink or another figure is drawn anew, and differs.
    EXPECT_NE(cpu(Qt::white), first);
    s.cpu->user += 0.2;
    EXPECT_NE(cpu(Qt::black), first);
    EXPECT_NE(SquareIcon::strain("92%"), SquareIcon::strain("91%"));
}
