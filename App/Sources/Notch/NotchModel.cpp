/*
 * Holds what the notch shows and derives its size and its strings for QML from that on demand.
 * Setters emit the shared changed() signal only when a value differs. Wing widths follow from the
 * sides, the playing count and the gauge setting, and shapeSize() adds them to the notch at rest,
 * while the alert and open shapes have fixed widths.
 */
#include "Notch/NotchModel.hpp"

#include "Alerts/AlertCenter.hpp"
#include "Notch/NotchPrefs.hpp"
#include "QtText.hpp"
#include "Vocabulary/Section.hpp"

#include <algorithm>

namespace tavrix::app {

namespace {

QString sideName(NotchModel::Side side) {
    switch (side) {
    case NotchModel::Side::none:
        return QStringLiteral("none");
    case NotchModel::Side::icon:
        return QStringLiteral("icon");
    case NotchModel::Side::stat:
        return QStringLiteral("stat");
    }
    return QStringLiteral("none");
}

NotchModel::Side sideFromName(const QString& name) {
    if (name == QLatin1String("icon")) return NotchModel::Side::icon;
    if (name == QLatin1String("stat")) return NotchModel::Side::stat;
    return NotchModel::Side::none;
}

} // namespace

// Takes a stored setting rather than a side's name: a figure's raw value becomes stat, and
// anything unknown becomes none.
NotchModel::Side NotchModel::side(std::string_view setting) {
    if (setting == "icon") return Side::icon;
    if (NotchStat::fromRawValue(setting)) return Side::stat;
    return Side::none;
}

NotchModel::NotchModel(QObject* parent) : QObject(parent) {}

// The field is written before the signal, so a slot that reads the model sees the new value.
// Returning early on an equal value also keeps two-way bindings from looping.
template <class T> void NotchModel::assign(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
}

void NotchModel::setMode(Mode v) {
    assign(mode_, std::move(v));
}
void NotchModel::setShowsValues(bool v) {
    assign(showsValues_, v);
}
void NotchModel::setLeft(Side v) {
    assign(left_, v);
}
void NotchModel::setRight(Side v) {
    assign(right_, v);
}
void NotchModel::setNotchSize(QSizeF v) {
    assign(notchSize_, v);
}
void NotchModel::setPage(int v) {
    assign(page_, v);
}
void NotchModel::setHint(std::optional<std::string> v) {
    assign(hint_, std::move(v));
}
// Two empty details count as equal, and the kinds are compared only when both hold a value, so an
// empty optional is not dereferenced.
void NotchModel::setDetail(std::optional<NotchStat> v) {
    if (detail_.has_value() == v.has_value() && (!v || static_cast<NotchStat::Kind>(*detail_) == *v)) return;
    detail_ = v;
    emit changed();
}
void NotchModel::setNoDevices(bool v) {
    assign(noDevices_, v);
}
void NotchModel::setMoreFigures(int v) {
    assign(moreFigures_, v);
}
void NotchModel::setWing(double v) {
    assign(wing_, v);
}
void NotchModel::setPlayingCount(int v) {
    assign(playingCount_, v);
}
void NotchModel::setGauges(bool v) {
    assign(gauges_, v);
}

double NotchModel::leftWing() const {
    if (!showsValues_) return 0;
    const auto single = [this](Side s) -> double {
        switch (s) {
        case Side::none:
            return 0;
        case Side::icon:
            return 36;
        case Side::stat:
            return wing_;
        }
        return 0;
    };
    // While an app plays, both sides share this wing: two figures take 58 with gauges and 132
    // without, one figure takes wing_ whether or not the other side is an icon, and one or two
    // icons take 36.
    if (playingCount_ < 1) return single(left_);
    // The right side shows the playing app; the left side takes over what the two sides showed.
    if (left_ == Side::stat && right_ == Side::stat) return gauges_ ? 58 : 132;
    if (left_ == Side::stat || right_ == Side::stat) return wing_;
    if (left_ == Side::icon || right_ == Side::icon) return 36;
    return 0;
}

// A playing app takes a fixed 60 whatever the right side is set to, but hidden values still give
// 0.
double NotchModel::rightWing() const {
    if (!showsValues_) return 0;
    if (playingCount_ > 0) return 60;
    switch (right_) {
    case Side::none:
        return 0;
    case Side::icon:
        return 36;
    case Side::stat:
        return wing_;
    }
    return 0;
}

QSizeF NotchModel::shapeSize() const {
    switch (mode_.kind) {
    case Mode::rest:
        return {notchSize_.width() + leftWing() + rightWing(), notchSize_.height()};
    case Mode::alert:
        return {480, notchSize_.height() + 64};
    case Mode::open: {
        const bool short_ = page_ == 1 && noDevices_ && !detail_;
        // The short shape holds one row of figures; each further row adds a figure's height and the gap.
        const int rows = std::max(1, (moreFigures_ + 3) / 4);
        // Four figures fill a row and a started row counts whole: 5 more figures give (5 + 3) / 4
        // = 2 rows, so 132 + 62 = 194 below the notch. With none, one row's height remains.
        return {620, notchSize_.height() + (short_ ? 132 + (rows - 1) * 62 : 274)};
    }
    }
    return notchSize_;
}

QString NotchModel::modeName() const {
    switch (mode_.kind) {
    case Mode::alert:
        return QStringLiteral("alert");
    case Mode::rest:
        return QStringLiteral("rest");
    case Mode::open:
        return QStringLiteral("open");
    }
    return QStringLiteral("rest");
}

// Gives an empty map outside alert mode. An absent app name or bundle path becomes a null string,
// so an alert's map has the same keys either way.
QVariantMap NotchModel::alertForQml() const {
    if (!mode_.isAlert()) return {};
    const SystemAlert& a = mode_.shown;
    return {{QStringLiteral("kind"), qt(rawValue(a.kind))},
            {QStringLiteral("section"), qt(AlertCenter::section(a.kind).rawValue())},
            {QStringLiteral("key"), qt(a.key)},
            {QStringLiteral("title"), qt(a.title)},
            {QStringLiteral("body"), qt(a.body)},
            {QStringLiteral("appName"), a.appName ? qt(*a.appName) : QString()},
            {QStringLiteral("bundlePath"), a.bundlePath ? qt(*a.bundlePath) : QString()}};
}

QString NotchModel::leftName() const {
    return sideName(left_);
}
void NotchModel::setLeftName(const QString& v) {
    setLeft(sideFromName(v));
}
QString NotchModel::rightName() const {
    return sideName(right_);
}
void NotchModel::setRightName(const QString& v) {
    setRight(sideFromName(v));
}
QString NotchModel::hintText() const {
    return hint_ ? qt(*hint_) : QString();
}
QString NotchModel::detailName() const {
    return detail_ ? qt(detail_->rawValue()) : QString();
}
// A name that matches no figure clears the detail.
void NotchModel::setDetailName(const QString& v) {
    setDetail(NotchStat::fromRawValue(v.toStdString()));
}

// These are stored settings, so side() has to map them; setLeftName() would turn a figure's raw
// value into none. Each side that differs emits changed() separately.
void NotchModel::setSides(const QString& leftSetting, const QString& rightSetting) {
    setLeft(side(leftSetting.toStdString()));
    setRight(side(rightSetting.toStdString()));
}

} // namespace tavrix::app

namespace tavrix::app {

QString NotchModel::whilePlaying(const QString& left, const QString& right) const {
    auto side = NotchPrefs::whilePlaying(left.toStdString(), right.toStdString());
    return side ? qt(*side) : QString();
}

// Picks the first section, in allCases order, with the same metric as the detail. No detail or no
// match falls back to the overview, so callers get a section either way.
std::string NotchModel::appSection(std::optional<NotchStat> detail) {
    if (!detail) return "overview";
    const Metric metric = detail->metric();
    for (Section::Kind kind : Section::allCases) {
        const auto m = Section(kind).metric();
        if (m && static_cast<Metric::Kind>(*m) == static_cast<Metric::Kind>(metric)) {
            return std::string(Section(kind).rawValue());
        }
    }
    return "overview";
}

QString NotchModel::appSection() const {
    return qt(appSection(detail_));
}

} // namespace tavrix::app
