/*
 * Looks up a symbol by name and returns what QML needs to draw it, either as font text or as a
 * picture.
 */
#include "SymbolTable.hpp"

#include "Vocabulary/Symbols.hpp"

#include <QLoggingCategory>

namespace tavrix::app {

namespace {
Q_LOGGING_CATEGORY(symbolLog, "tavrix.symbols")

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

QString SymbolTable::fontFamily() const {
    return text(Symbols::kFontFamily);
}

QVariantMap SymbolTable::glyph(const QString& name) const {
    QByteArray utf8 = name.toUtf8();
    // The view points into utf8, which therefore has to outlive every use of key.
    std::string_view key(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (!name.isEmpty() && !Symbols::contains(key)) qCWarning(symbolLog) << "Unknown symbol name" << name;
    // An empty name means no symbol: it gives an empty text without a warning.
    Glyph g = name.isEmpty() ? Glyph{Glyph::Kind::ligature, ""} : Symbols::glyph(key);
    bool svg = g.kind == Glyph::Kind::svg;
    QString source = text(g.source);
    if (svg) source = QStringLiteral("qrc") + source;
    return {{QStringLiteral("svg"), svg}, {QStringLiteral("source"), source}};
}

} // namespace tavrix::app
