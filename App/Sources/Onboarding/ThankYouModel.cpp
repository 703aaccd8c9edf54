/*
 * Builds the celebration's sparks and the ways in as plain C++ values, which the list getters
 * convert into maps for QML each time a property is read. The answers about notch and hot key are
 * taken once, in the constructor, so the lists stay the same for the model's life, as their
 * CONSTANT properties require.
 */
#include "Onboarding/ThankYouModel.hpp"

#include "QtText.hpp"

#include <cmath>
#include <numbers>

namespace tavrix::app {

const std::vector<ThankYouModel::Spark>& ThankYouModel::sparks() {
    static const std::vector<Spark> all = [] {
        std::vector<Spark> list;
        for (int i = 0; i < sparkCount; ++i) {
            // Even steps round the circle, each pushed on by 0, 0.21 or 0.42 rad, at a distance of
            // 120 to 209: irregular, yet the same on every run. Spark 0 lands at dx 120, dy 30;
            // spark 5 has 37 * 5 % 90 = 5, so d = 125.
            const double angle = 2 * std::numbers::pi * i / sparkCount + 0.21 * (i % 3);
            const double d = 120 + (37 * i % 90);
            list.push_back({std::cos(angle) * d, std::sin(angle) * d * 0.75 + 30, static_cast<double>(53 * i % 360),
                            i % 2 == 0 ? 6.0 : 7.0, i % 3 == 0 ? 11.0 : 7.0});
        }
        return list;
    }();
    return all;
}

std::vector<std::pair<std::string, std::string>> ThankYouModel::ways(bool hasNotch, bool hotKey) {
    std::vector<std::pair<std::string, std::string>> list;
    if (hasNotch) list.emplace_back("Quick look", "Rest on the notch");
    list.emplace_back("Everything", "Click the menu bar icon");
    if (hotKey) list.emplace_back("Full window", "Alt+Super+M");
    return list;
}

// A callback that is not set counts as "no", so its way is left out of the list.
ThankYouModel::ThankYouModel(const OnboardingServices& services, QObject* parent)
    : QObject(parent), services_(services), hasNotch_(services.hasNotch && services.hasNotch()),
      hotKey_(services.hotKeyAvailable && services.hotKeyAvailable()) {}

void ThankYouModel::openDonation() const {
    if (showsDonation() && services_.openUrl) services_.openUrl(services_.donationPage);
}

QVariantList ThankYouModel::sparkList() const {
    QVariantList list;
    int i = 0;
    for (const auto& s : sparks()) {
        // The keys are the names QML reads. The colour comes from the position in the list, not
        // from the spark: spark 8 takes palette index 0 again.
        list.append(QVariantMap{{QStringLiteral("dx"), s.dx},
                                {QStringLiteral("dy"), s.dy},
                                {QStringLiteral("turn"), s.turn},
                                {QStringLiteral("width"), s.width},
                                {QStringLiteral("height"), s.height},
                                {QStringLiteral("color"), i % paletteSize}});
        ++i;
    }
    return list;
}

QVariantList ThankYouModel::wayList() const {
    QVariantList list;
    for (const auto& [label, value] : ways(hasNotch_, hotKey_))
        list.append(QVariantMap{{QStringLiteral("label"), qt(label)}, {QStringLiteral("value"), qt(value)}});
    return list;
}

} // namespace tavrix::app
