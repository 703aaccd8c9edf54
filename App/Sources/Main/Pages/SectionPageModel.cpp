#include "Main/Pages/SectionPageModel.hpp"

#include "Main/Pages/DetailCards.hpp"
#include "Main/Pages/PageInsight.hpp"
#include "Model/MacInfo.hpp"
#include "Monitor.hpp"
#include "QtColors.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/Section.hpp"

#include <QVariantMap>

namespace tavrix::app {

namespace {

QString text(const std::string& s) {
    return qt(s);
}

QVariantMap blockForQml(const SplitBarBlock& b) {
    QVariantList parts;
    for (const BarPart& p : b.parts)
        parts.append(QVariantMap{{"label", text(p.label)},
                                 {"value", p.value},
                                 {"text", text(p.text)},
                                 {"color", colorPair(p.color)},
                                 {"help", p.help ? text(*p.help) : QString()}});
    return {{"kind", "split"}, {"parts", parts}, {"columns", b.columns}};
}

QVariantMap blockForQml(const MeterRowBlock& b) {
    return {{"kind", "meter"},        {"label", text(b.label)},      {"fraction", b.fraction},
            {"value", text(b.value)}, {"color", colorPair(b.color)}, {"help", b.help ? text(*b.help) : QString()}};
}

QVariantMap blockForQml(const InfoRowBlock& b) {
    return {{"kind", "info"}, {"label", text(b.label)}, {"value", text(b.value)}};
}

QVariantMap blockForQml(const TextBlock& b) {
    return {{"kind", "text"}, {"text", text(b.text)}, {"caption", b.style == TextBlock::caption}};
}

QVariantMap blockForQml(const FigureBlock& b) {
    return {{"kind", "figure"}, {"value", text(b.value)}, {"unit", text(b.unit)}, {"color", colorPair(b.color)}};
}

QVariantMap blockForQml(const LevelBarBlock& b) {
    return {{"kind", "level"}, {"fraction", b.fraction}, {"color", colorPair(b.color)}};
}

QVariantMap groupForQml(const CoreGroup& g) {
    QVariantList loads, texts;
    for (double load : g.loads)
        loads.append(load);
    for (const auto& t : g.texts)
        texts.append(text(t));
    return {{"title", text(g.title)}, {"average", text(g.average)},
            {"help", text(g.help)},   {"name", text(g.accessibleName)},
            {"opacity", g.opacity},   {"loads", loads},
            {"texts", texts}};
}

QVariantMap blockForQml(const CoresBlock& b) {
    return {{"kind", "cores"}, {"performance", groupForQml(b.performance)}, {"efficiency", groupForQml(b.efficiency)}};
}

QVariantMap cardForQml(const DetailCardSpec& card) {
    QVariantList blocks;
    for (const CardBlock& block : card.blocks)
        blocks.append(std::visit([](const auto& b) { return blockForQml(b); }, block));
    return {{"title", text(card.title)},
            {"note", card.note ? text(*card.note) : QString()},
            {"spacing", card.spacing},
            {"blocks", blocks}};
}

std::optional<Section> metricSection(const QString& raw) {
    auto section = Section::fromRawValue(raw.toStdString());
    if (!section || !section->metric() || *section == Section::overview) return std::nullopt;
    // The temperature metric has no page.
    if (*section->metric() == Metric::temperature) return std::nullopt;
    return section;
}

} // namespace

void SectionPageModel::setSection(const QString& section) {
    if (section == section_) return;
    section_ = section;
    emit sectionChanged();
    refresh();
}

void SectionPageModel::setMonitor(Monitor* monitor) {
    if (monitor == monitor_) return;
    disconnect(snapshotConnection_);
    monitor_ = monitor;
    if (monitor_) snapshotConnection_ = connect(monitor_, &Monitor::snapshotChanged, this, &SectionPageModel::refresh);
    emit sectionChanged();
    refresh();
}

QString SectionPageModel::appsTitle() const {
    static const std::map<Section::Kind, const char*> titles{
        {Section::cpu, "Apps using CPU"},       {Section::memory, "Apps using memory"},
        {Section::gpu, "Apps using the GPU"},   {Section::power, "Apps using power"},
        {Section::disk, "Apps using the disk"}, {Section::network, "Apps using the network"},
    };
    auto section = metricSection(section_);
    return section ? QString::fromUtf8(titles.at(*section)) : QString();
}

QString SectionPageModel::columnSet() const {
    auto section = metricSection(section_);
    if (!section) return {};
    if (*section == Section::network) return QStringLiteral("network");
    return QStringLiteral("page.") + section_;
}

bool SectionPageModel::showsAppCount() const {
    auto section = metricSection(section_);
    return section && *section != Section::network;
}

void SectionPageModel::refresh() {
    auto section = metricSection(section_);
    const LiveSnapshot* s = monitor_ ? monitor_->snapshot() : nullptr;
    const bool valid = section && s;
    QVariantList cards;
    QString headline, detail, batteryStatus, scale;
    bool hasBattery = false;
    QList<QPointF> series, upload;
    if (section && monitor_) {
        DisplayUnits units = ViewContext::units();
        Metric metric = *section->metric();
        auto history = monitor_->history();
        if (auto it = history.find(metric); it != history.end()) series = Monitor::points(it->second);
        if (*section == Section::network) upload = Monitor::points(monitor_->uploadHistory());
        scale = qt(DetailCards::graphScale(*section, s, monitor_->graphTop(metric), units));
        if (s) {
            hasBattery = s->battery.has_value();
            if (s->battery) batteryStatus = qt(Format::batteryStatus(*s->battery));
            for (const DetailCardSpec& card : DetailCards::forSection(*section, *s, units, MacInfo::chip()))
                cards.append(cardForQml(card));
            PageInsight insight;
            switch (*section) {
            case Section::cpu:
                insight = PageInsight::cpu(*s, units);
                break;
            case Section::memory:
                insight = PageInsight::memory(*s);
                break;
            case Section::gpu:
                insight = PageInsight::gpu(*s);
                break;
            case Section::power:
                insight = PageInsight::power(*s);
                break;
            case Section::disk:
                insight = PageInsight::disk(*s, units);
                break;
            default:
                insight = PageInsight::network(*s, units);
                break;
            }
            headline = qt(insight.headline);
            detail = qt(insight.detail);
        }
    }
    auto replace = [](auto& stored, auto&& fresh) {
        if (stored == fresh) return false;
        stored = std::move(fresh);
        return true;
    };
    if (replace(series_, std::move(series))) emit seriesChanged();
    if (replace(upload_, std::move(upload))) emit uploadChanged();
    if (replace(scale_, std::move(scale))) emit scaleChanged();
    const bool battery = replace(hasBattery_, hasBattery);
    if (replace(batteryStatus_, std::move(batteryStatus)) || battery) emit batteryChanged();
    if (replace(cards_, std::move(cards))) emit cardsChanged();
    const bool head = replace(headline_, std::move(headline));
    if (replace(detail_, std::move(detail)) || head) emit insightChanged();
    if (replace(valid_, valid)) emit validChanged();
}

void SectionPageModel::quit(const QString& appId) {
    if (!monitor_ || !monitor_->snapshot()) return;
    const LiveSnapshot& s = *monitor_->snapshot();
    std::string id = appId.toStdString();
    for (const auto* list : {&s.apps, &s.networkApps})
        for (const AppUsage& app : *list)
            if (app.id() == id) {
                monitor_->quitWithToast(app);
                return;
            }
}

QList<qreal> SectionPageModel::splitWidths(const QList<qreal>& values, qreal width) const {
    auto widths = DetailCards::splitBarWidths(std::vector<double>(values.begin(), values.end()), width);
    return QList<qreal>(widths.begin(), widths.end());
}

QList<qreal> SectionPageModel::coreWidths(qreal width, int performance, int efficiency) const {
    auto [p, e] = DetailCards::coreGroupWidths(width, static_cast<std::size_t>(std::max(performance, 0)),
                                               static_cast<std::size_t>(std::max(efficiency, 0)));
    return {p, e};
}

qreal SectionPageModel::coreFill(qreal load) const {
    return DetailCards::coreFillHeight(load);
}

} // namespace tavrix::app
