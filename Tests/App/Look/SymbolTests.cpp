/*
 * Checks that symbol names used by the app are in the symbol table and that the table's glyphs can
 * be drawn. Names are gathered by calling the vocabulary code and by searching the QML sources.
 * Glyphs are tried by laying out ligatures in the icon font or by loading SVG pictures. The last
 * test covers a name the table lacks.
 */
#include "Fixtures.hpp"
#include "QmlHarness.hpp"
#include "SoundControls/CompactSound.hpp"
#include "SymbolTable.hpp"
#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Section.hpp"
#include "Vocabulary/Stat.hpp"
#include "Vocabulary/Symbols.hpp"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <set>

using namespace tavrix;
using namespace tavrix::app;

namespace {

/// Every symbol name that the vocabulary hands to the views.
std::set<std::string> vocabularySymbols() {
    std::set<std::string> names;
    for (auto m : Metric::allCases)
        names.emplace(Metric(m).symbol());
    for (auto s : Section::allCases)
        names.emplace(Section(s).symbol());
    for (const auto& [label, symbol] : Stat::symbols())
        names.emplace(symbol);
    // This label has no entry in Stat::symbols(), so the symbol given to unlisted labels is
    // collected too.
    names.emplace(Stat{"not in the table", "", false, std::nullopt, std::nullopt}.symbol());
    // A default snapshot is enough to build the stats, whose labels may go beyond those listed in
    // Stat::symbols().
    LiveSnapshot bare;
    for (auto m : Metric::allCases)
        for (const auto& stat : Metric(m).stats(bare, {}))
            names.emplace(stat.symbol());
    // Both results are dereferenced unchecked, so the system entry and a tool must each yield a
    // symbol.
    names.emplace(*appIconSymbol(AppUsage(AppIdentity::system(), "System", std::nullopt, 0, 0, 1)));
    names.emplace(*appIconSymbol(test::app(AppIdentity::Kind::tool, "make", "make", 0, 0)));
    // Every output device symbol of the sound panels.
    names.emplace(CompactSound::symbol(std::nullopt));
    // Twelve names with seven transports give 84 combinations, and the set drops repeated symbols.
    // Both lists are written by hand, so a new transport or name rule needs adding here.
    for (const char* name : {"AirPods Max", "AirPods Pro", "AirPods", "Beats", "HomePod mini", "HomePod", "Headphone",
                             "MacBook", "iMac", "Mac mini", "TV", "Other"}) {
        for (auto transport :
             {AudioOutput::Transport::builtIn, AudioOutput::Transport::bluetooth, AudioOutput::Transport::usb,
              AudioOutput::Transport::display, AudioOutput::Transport::airPlay, AudioOutput::Transport::virtual_,
              AudioOutput::Transport::other}) {
            AudioOutput output;
            output.name = name;
            output.transport = transport;
            names.emplace(CompactSound::symbol(output));
        }
    }
    return names;
}

/// The symbol names written into the views: `symbol: "name"`.
std::set<std::string> viewSymbols() {
    std::set<std::string> names;
    // The backslash before the last quote keeps the raw string from ending there; the pattern
    // still matches a plain quote. Only a literal right after the colon is found, so a name inside
    // a conditional expression is missed.
    QRegularExpression pattern(QStringLiteral(R"(\bsymbol\s*:\s*"([^"]+)\")"));
    QDirIterator files(QStringLiteral(TAVRIX_APP_SOURCES), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        auto matches = pattern.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            names.insert(matches.next().captured(1).toStdString());
    }
    return names;
}

/// How many glyphs the icon font draws for a ligature name (1 when the font knows the name).
int ligatureGlyphs(const QString& text) {
    QFont font(QString::fromUtf8(Symbols::kFontFamily.data(), Symbols::kFontFamily.size()));
    font.setPixelSize(24);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Another family means Qt substituted a font. The -1 can never equal the expected 1, so a
        // substitute's glyph doesn't pass.
        if (run.rawFont().familyName() != font.family()) return -1;
        // Index 0 is the font's missing-glyph box and isn't counted. A known ligature collapses to
        // one glyph, while an unknown name stays a row of separate letters or boxes.
        for (quint32 index : run.glyphIndexes())
            if (index != 0) ++glyphs;
    }
    return glyphs;
}

} // namespace

TEST(Symbols, everyNameTheVocabularyUsesIsInTheTable) {
    for (const auto& name : vocabularySymbols())
        EXPECT_TRUE(Symbols::contains(name)) << name;
}

TEST(Symbols, everyNameTheViewsUseIsInTheTable) {
    auto names = viewSymbols();
    // An empty set would let the loop below pass without checking anything, for instance when the
    // source folder isn't found.
    EXPECT_FALSE(names.empty());
    for (const auto& name : names)
        EXPECT_TRUE(Symbols::contains(name)) << name;
}

TEST(Symbols, everyGlyphExistsInTheIconFontOrAsAPicture) {
    // Stops the test here when the font isn't loaded, since the ligature counts below would mean
    // nothing.
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
    // The check tells a name the font knows from one it does not.
    EXPECT_NE(ligatureGlyphs(QStringLiteral("not_a_glyph_name")), 1);
    // The fallback is added by itself because it is fetched apart from the table and must be
    // drawable too.
    std::vector<Glyph> glyphs{Symbols::fallback()};
    for (const auto& [name, glyph] : Symbols::table())
        glyphs.push_back(glyph);
    for (const Glyph& glyph : glyphs) {
        QString source = QString::fromUtf8(glyph.source.data(), static_cast<qsizetype>(glyph.source.size()));
        // The kind decides what the source means: a ligature name for the font, or else the path
        // of a picture.
        if (glyph.kind == Glyph::Kind::ligature)
            EXPECT_EQ(ligatureGlyphs(source), 1) << source.toStdString();
        else
            EXPECT_TRUE(QSvgRenderer(source).isValid()) << source.toStdString();
    }
}

TEST(Symbols, anUnknownNameDrawsTheFallbackAndIsReported) {
    EXPECT_EQ(Symbols::glyph("no.such.symbol"), Symbols::fallback());
    SymbolTable table;
    // Made before the lookup so that it is in place when the message is sent.
    test::MessageCollector messages;
    QVariantMap glyph = table.glyph(QStringLiteral("no.such.symbol"));
    EXPECT_EQ(glyph.value("source").toString().toStdString(), Symbols::fallback().source);
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().front().contains("no.such.symbol"));

    QVariantMap known = table.glyph(QStringLiteral("memorychip"));
    EXPECT_TRUE(known.value("svg").toBool());
    EXPECT_TRUE(known.value("source").toString().startsWith("qrc:/"));
    // The count is still 1, so looking up a known name added no message.
    EXPECT_EQ(messages.messages().size(), 1);
}
