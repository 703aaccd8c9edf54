/*
 * Turns QML values into the optionals that the StorageBar rules take, and their results back into
 * QML values, with a missing figure as null on the QML side. It keeps no state of its own.
 */
#include "Controls/StorageBarFigures.hpp"

#include "QtText.hpp"
#include "Vocabulary/StorageBar.hpp"

namespace tavrix::app {

namespace {
std::optional<double> fraction(const QVariant& value) {
    // Null, undefined or text that is not a number becomes "no figure" rather than 0, which would
    // read as a real amount.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    double d = value.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<std::int64_t> bytes(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    qint64 n = value.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

QVariant toQml(std::optional<double> used) {
    // A nullptr variant reaches QML as null; an empty QVariant would arrive as undefined.
    return used ? QVariant(*used) : QVariant::fromValue(nullptr);
}
} // namespace

QVariant StorageBarFigures::used(SnapshotHandle* snapshot) const {
    const LiveSnapshot* s = snapshot ? snapshot->snapshot() : nullptr;
    if (!s) return QVariant::fromValue(nullptr);
    return toQml(StorageBar::used(s->diskAvailable, s->diskCapacity));
}

QVariant StorageBarFigures::usedOf(const QVariant& available, const QVariant& capacity) const {
    return toQml(StorageBar::used(bytes(available), bytes(capacity)));
}

QString StorageBarFigures::label(const QVariant& used) const {
    return qt(StorageBar::label(fraction(used)));
}

double StorageBarFigures::fill(const QVariant& used) const {
    return StorageBar::fill(fraction(used));
}

} // namespace tavrix::app
