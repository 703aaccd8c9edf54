/*
 * Works out card orders as plain lists of page names. The methods keep no state: each takes the
 * current rows and returns a new list, so the caller must hold the working order between steps and
 * store it.
 */
#include "Settings/CardOrder.hpp"

#include "QtText.hpp"
#include "Vocabulary/OverviewCards.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app {

int CardOrder::dragTarget(int startIndex, double dy, int count) {
    // Halves round away from zero: a dy of 19 gives 0 rows, 20 gives 1 and -20 gives -1.
    const long step = std::lround(dy / 40.0);
    const long target = static_cast<long>(startIndex) + step;
    // The inner max keeps the upper bound at 0 for an empty list, since clamp needs its bounds in
    // order.
    return static_cast<int>(std::clamp<long>(target, 0, std::max(0, count - 1)));
}

QStringList CardOrder::editorOrder(const QVariant& stored) const {
    std::vector<Section> pages;
    const std::string text = stored.typeId() == QMetaType::QString ? stored.toString().toStdString() : std::string();
    for (Section page : OverviewCards::ordered(std::string_view(text))) {
        if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
    }
    QStringList list;
    for (Section page : pages)
        list << qt(page.rawValue());
    return list;
}

QStringList CardOrder::dragged(const QStringList& working, const QString& page, int startIndex, double dy) const {
    QStringList list = working;
    const int current = list.indexOf(page);
    if (current < 0) return list;
    // The target counts from the row where the drag began, not from the page's present row, so dy
    // must be the whole distance so far. From row 1, a dy of 80 gives row 3 however often it is
    // called.
    const int target = dragTarget(startIndex, dy, static_cast<int>(list.size()));
    if (target != current) list.move(current, target);
    return list;
}

QStringList CardOrder::moved(const QStringList& rows, const QString& page, int step) const {
    const int index = rows.indexOf(page);
    const int other = index + step;
    // The index test is needed by itself: a missing page has index -1, and a step of 1 would make
    // the other row 0, which looks valid.
    if (index < 0 || other < 0 || other >= rows.size()) return {};
    QStringList list = rows;
    list.swapItemsAt(index, other);
    return list;
}

QString CardOrder::titleOf(const QString& page) const {
    auto section = Section::fromRawValue(page.toStdString());
    return section ? qt(section->title()) : QString();
}

QString CardOrder::symbolOf(const QString& page) const {
    auto section = Section::fromRawValue(page.toStdString());
    return section ? qt(section->symbol()) : QString();
}

QString CardOrder::metricOf(const QString& page) const {
    auto section = Section::fromRawValue(page.toStdString());
    auto metric = section ? section->metric() : std::nullopt;
    return metric ? qt(metric->rawValue()) : QString();
}

} // namespace tavrix::app
