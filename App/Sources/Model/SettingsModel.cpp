/*
 * Mirrors the settings store into a QML property map and carries writes from QML back to the
 * store. The constructor tracks every key in the table, and other keys are tracked when first set,
 * removed or read. Tracking subscribes to the store and puts the current value in the map; from
 * then on refresh compares the store with the map and signals only real changes. Values cross
 * between JSON and QVariant through toVariant and fromVariant, and SettingKeys settles defaults
 * and types on the way.
 */
#include "SettingsModel.hpp"

#include "QtText.hpp"
#include "SettingKeys.hpp"
#include "Vocabulary/OverviewCards.hpp"

#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QThread>

#include <limits>

namespace tavrix::app {

namespace {

// The weak pointer clears itself when the model is destroyed, so shared then gives null instead of
// a dangling pointer.
QPointer<SettingsModel> sharedModel;
std::function<void()> openAction;

bool isCardKey(std::string_view key) {
    // The prefix with its dot is 13 characters long; "overviewCardOrder" has no dot there and
    // needs its own test.
    return key == "overviewCardOrder" || key.substr(0, 13) == "overviewCard.";
}

QStringList names(const std::vector<Section>& pages) {
    QStringList list;
    for (Section page : pages)
        list << qt(page.rawValue());
    return list;
}

} // namespace

QVariant toVariant(const SettingsStore::Value& value) {
    switch (value.type()) {
    case SettingsStore::Value::value_t::boolean:
        return value.get<bool>();
    case SettingsStore::Value::value_t::number_integer:
    case SettingsStore::Value::value_t::number_unsigned: {
        // An unsigned value above the signed 64-bit maximum would turn negative in the cast below,
        // so it goes out as a double, at the cost of exact digits.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return value.get<double>();
        const auto n = value.get<std::int64_t>();
        // A number that fits an int is given as one whatever its JSON signedness, which keeps the
        // type comparison in refresh stable.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) return static_cast<int>(n);
        return static_cast<qlonglong>(n);
    }
    case SettingsStore::Value::value_t::number_float:
        return value.get<double>();
    case SettingsStore::Value::value_t::string:
        return qt(value.get_ref<const std::string&>());
    case SettingsStore::Value::value_t::array:
    case SettingsStore::Value::value_t::object: {
        const std::string text = value.dump();
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).toVariant();
    }
    default:
        return {};
    }
}

SettingsStore::Value fromVariant(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return static_cast<std::uint64_t>(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    default:
        break;
    }
    if (!value.isValid() || value.isNull()) return nullptr;
    const QJsonValue json = QJsonValue::fromVariant(value);
    // A JSON document holds an array or object at its top level, so the value travels inside a
    // one-element list and is unwrapped after parsing. Parsing runs without exceptions; text that
    // fails gives a value that is no array, and the result is null.
    const QByteArray text = QJsonDocument::fromVariant(QVariantList{json.toVariant()}).toJson(QJsonDocument::Compact);
    auto parsed = SettingsStore::Value::parse(text.toStdString(), nullptr, false);
    if (parsed.is_array() && parsed.size() == 1) return parsed[0];
    return nullptr;
}

SettingsModel::SettingsModel(SettingsStore& store, QObject* parent) : QQmlPropertyMap(this, parent), store_(store) {
    for (const auto& key : SettingKeys::all())
        track(key.key);
}

SettingsModel::~SettingsModel() = default;

void SettingsModel::setShared(SettingsModel* model) {
    sharedModel = model;
}

SettingsModel* SettingsModel::shared() {
    return sharedModel.data();
}

SettingsModel* SettingsModel::create(QQmlEngine*, QJSEngine*) {
    if (!sharedModel) {
        // A view loaded without the app (a test that did not install one): settings in memory.
        static std::unique_ptr<SettingsStore> fallbackStore = makeMemorySettingsStore();
        sharedModel = new SettingsModel(*fallbackStore);
        // Nobody else owns this stand-alone model, so the engine may delete it; the weak pointer
        // then clears and the next call builds another on the same store.
        QJSEngine::setObjectOwnership(sharedModel.data(), QJSEngine::JavaScriptOwnership);
        return sharedModel.data();
    }
    // An installed model belongs to whoever installed it, so the engine must not delete it.
    QJSEngine::setObjectOwnership(sharedModel.data(), QJSEngine::CppOwnership);
    return sharedModel.data();
}

// Subscribes at most once for a key, so calling this before each access is cheap after the first
// time.
void SettingsModel::track(const std::string& key) {
    if (subscriptions_.count(key)) return;
    QPointer<SettingsModel> self(this);
    subscriptions_.emplace(key, store_.observe(key, [self, key](const auto&) {
        if (!self) return;
        if (QThread::currentThread() == self->thread()) {
            self->refresh(key);
            return;
        }
        // The property map may be touched only on the model's thread, so the refresh is queued
        // there. It reads the store when it runs, so several quick writes can end in one change
        // signal.
        QMetaObject::invokeMethod(
            self.data(),
            [self, key] {
                if (self) self->refresh(key);
            },
            Qt::QueuedConnection);
    }));
    insert(qt(key), toVariant(SettingKeys::read(store_, key)));
}

void SettingsModel::refresh(const std::string& key) {
    const QString name = qt(key);
    const QVariant now = toVariant(SettingKeys::read(store_, key));
    const QVariant before = value(name);
    // Variants of different number types can compare equal, such as 1 and 1.0, so the type is
    // compared as well.
    if (before == now && before.typeId() == now.typeId()) return;
    insert(name, now);
    emit changed(name);
    if (isCardKey(key)) emit cardsChanged();
}

void SettingsModel::set(const QString& key, const QVariant& value) {
    const std::string name = key.toStdString();
    track(name);
    store_.set(name, SettingKeys::normalised(name, fromVariant(value)));
    // Brings the map up to date before returning; if the observer has already done so, refresh
    // finds no difference and emits nothing.
    refresh(name);
}

void SettingsModel::remove(const QString& key) {
    const std::string name = key.toStdString();
    track(name);
    store_.remove(name);
    refresh(name);
}

// Answers from the map, so a write made on another thread shows only after its queued refresh has
// run.
QVariant SettingsModel::read(const QString& key) {
    const std::string name = key.toStdString();
    track(name);
    return value(key);
}

// QQmlPropertyMap calls this when QML assigns to a property, and keeps the returned value.
// Assigning "fast" to "refreshSeconds" therefore yields the integer default, 1.
QVariant SettingsModel::updateValue(const QString& key, const QVariant& input) {
    const std::string name = key.toStdString();
    store_.set(name, SettingKeys::normalised(name, fromVariant(input)));
    // The map takes the value the key reads now; the store's observer tells the rest.
    return toVariant(SettingKeys::read(store_, name));
}

QStringList SettingsModel::visibleCards() const {
    return names(OverviewCards::visible(store_));
}

QStringList SettingsModel::orderedCards() const {
    return names(OverviewCards::ordered(store_));
}

void SettingsModel::setOpenAction(std::function<void()> action) {
    openAction = std::move(action);
}

void SettingsModel::openWindow() {
    if (openAction) openAction();
}

} // namespace tavrix::app
