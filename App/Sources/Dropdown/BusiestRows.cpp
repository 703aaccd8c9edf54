/*
 * Holds the rows of a QML list, each wrapped with its position, and answers a view's questions
 * about them by role. A refresh passes a full set of rows to update(), which numbers them and
 * gives the base model's replaceRows() a key function and a field-by-field comparison. Reads from
 * the view and from quitRows() then come out of the same places_ vector, so both see the rows in
 * the same order.
 */
#include "Dropdown/BusiestRows.hpp"

#include <QVariantMap>

namespace tavrix::app {

int BusiestRows::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no children; Qt's models expect 0 here for a list.
    return parent.isValid() ? 0 : static_cast<int>(places_.size());
}

QVariant BusiestRows::data(const QModelIndex& index, int role) const {
    // The range check has to come before the cast below, because a negative row turned into size_t
    // would become a huge index.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const BusiestRow& r = places_[static_cast<std::size_t>(index.row())].row;
    switch (role) {
    case KeyRole:
        return r.id;
    case NameRole:
        return r.name;
    case FlagRole:
        return r.flag;
    case AppRole:
        // Two fields travel in one role, so the comparison in update() has to watch both of them.
        return QVariantMap{{QStringLiteral("bundlePath"), r.bundlePath}, {QStringLiteral("iconSymbol"), r.iconSymbol}};
    case CpuRole:
        return r.cpu;
    case MemoryRole:
        return r.memory;
    case CpuTextRole:
        return r.cpuText;
    case CpuTipRole:
        return r.cpuTip;
    case MemoryTextRole:
        return r.memoryText;
    case MemoryTipRole:
        return r.memoryTip;
    case OffersQuitRole:
        return r.offersQuit;
    default:
        return {};
    }
}

QHash<int, QByteArray> BusiestRows::roleNames() const {
    // A new role needs a name here, a case in data() and a comparison in update(); without the
    // last, a changed value would not be reported to its delegate.
    return {{KeyRole, "key"},
            {NameRole, "name"},
            {FlagRole, "flag"},
            {AppRole, "app"},
            {CpuRole, "cpu"},
            {MemoryRole, "memory"},
            {CpuTextRole, "cpuText"},
            {CpuTipRole, "cpuTip"},
            {MemoryTextRole, "memoryText"},
            {MemoryTipRole, "memoryTip"},
            {OffersQuitRole, "offersQuit"}};
}

void BusiestRows::update(std::vector<BusiestRow> rows) {
    // Keyed by place: the rows' order is the list's, and a place keeps its delegate whatever app it shows.
    std::vector<Place> next;
    next.reserve(rows.size());
    // Keys run from 0 to size - 1, so they stay unique even if two rows carry the same id.
    for (std::size_t i = 0; i < rows.size(); ++i)
        next.push_back({static_cast<int>(i), std::move(rows[i])});
    // Returns the roles that differ, or an empty list for equal rows. If only cpu goes from 0.5 to
    // 0.6 and its text from "50%" to "60%", the result is CpuRole and CpuTextRole. The doubles are
    // compared exactly, and a NaN differs from itself, so callers must pass real numbers.
    auto changed = [](const Place& a, const Place& b) {
        const BusiestRow& x = a.row;
        const BusiestRow& y = b.row;
        QList<int> roles;
        if (x.id != y.id) roles << KeyRole;
        if (x.name != y.name) roles << NameRole;
        if (x.flag != y.flag) roles << FlagRole;
        if (x.bundlePath != y.bundlePath || x.iconSymbol != y.iconSymbol) roles << AppRole;
        if (x.cpu != y.cpu) roles << CpuRole;
        if (x.memory != y.memory) roles << MemoryRole;
        if (x.cpuText != y.cpuText) roles << CpuTextRole;
        if (x.cpuTip != y.cpuTip) roles << CpuTipRole;
        if (x.memoryText != y.memoryText) roles << MemoryTextRole;
        if (x.memoryTip != y.memoryTip) roles << MemoryTipRole;
        if (x.offersQuit != y.offersQuit) roles << OffersQuitRole;
        return roles;
    };
    replaceRows(
        places_, std::move(next), [](const Place& p) { return p.place; }, changed);
}

QVariantList BusiestRows::quitRows() const {
    QVariantList out;
    for (const Place& p : places_)
        out.append(QVariantMap{{QStringLiteral("id"), p.row.id}, {QStringLiteral("offersQuit"), p.row.offersQuit}});
    return out;
}

} // namespace tavrix::app
