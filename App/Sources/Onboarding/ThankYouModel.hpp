#pragma once

#include "Onboarding/OnboardingServices.hpp"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <utility>
#include <vector>

namespace tavrix::app {

/// The last page: the sparks of its celebration and the ways into the app that work on this machine.
class ThankYouModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding context")

    /// {dx, dy, turn, width, height, color (palette index)} each.
    Q_PROPERTY(QVariantList sparks READ sparkList CONSTANT)
    /// {label, value} each.
    Q_PROPERTY(QVariantList ways READ wayList CONSTANT)
    /// Whether the page ends with the donation link (only when the app has a donation page).
    Q_PROPERTY(bool showsDonation READ showsDonation CONSTANT)

public:
    struct Spark {
        double dx = 0;
        double dy = 0;
        double turn = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Spark&) const = default;
    };
    static constexpr int sparkCount = 34;
    static constexpr int paletteSize = 8;

    /// The 34 sparks: a flattened ring 30 points below the centre.
    static const std::vector<Spark>& sparks();
    /// The ways in: the notch only with a notch screen, the hot key only while it is held.
    static std::vector<std::pair<std::string, std::string>> ways(bool hasNotch, bool hotKey);

    explicit ThankYouModel(const OnboardingServices& services, QObject* parent = nullptr);

    QVariantList sparkList() const;
    QVariantList wayList() const;
    bool showsDonation() const { return !services_.donationPage.empty(); }
    /// Opens the donation page in the default browser; nothing without one.
    Q_INVOKABLE void openDonation() const;

private:
    OnboardingServices services_;
    bool hasNotch_ = false;
    bool hotKey_ = false;
};

} // namespace tavrix::app
