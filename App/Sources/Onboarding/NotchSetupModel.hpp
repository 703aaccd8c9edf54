#pragma once

#include "Onboarding/OnboardingServices.hpp"
#include "TavrixKit/Live/LiveSnapshot.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrix::app {

/// The notch set-up: what stands left and right of the notch and how the figures look, written as the user
/// clicks; the real notch is laid out again after each change once its controller runs. Main thread only.
class NotchSetupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding context")

    Q_PROPERTY(QString left READ left NOTIFY changed)
    Q_PROPERTY(QString right READ right NOTIFY changed)
    Q_PROPERTY(QString style READ style NOTIFY changed)
    Q_PROPERTY(bool labels READ labels NOTIFY changed)
    /// "names", "rings" or "numbers".
    Q_PROPERTY(QString look READ look NOTIFY changed)
    Q_PROPERTY(double leftWidth READ leftWidth NOTIFY changed)
    Q_PROPERTY(double rightWidth READ rightWidth NOTIFY changed)
    /// The choice rows of each side: {tag, name, selected, taken, hint, tooltip}.
    Q_PROPERTY(QVariantList leftRows READ leftRows NOTIFY changed)
    Q_PROPERTY(QVariantList rightRows READ rightRows NOTIFY changed)

public:
    /// The side options, in display order: (tag, name).
    static const std::vector<std::pair<std::string, std::string>>& choices();
    /// Whether an option is already on the other side ("none" may stand on both).
    static bool taken(std::string_view tag, std::string_view other);
    /// The wing width of a stat: 44 for rings without names, 90 otherwise.
    static double wingWidth(std::string_view style, bool labels);
    /// The width a side takes in the preview: 36 for the mark, the wing for a stat, 0 for anything else.
    static double sideWidth(std::string_view tag, double wing);
    /// The look the settings make.
    static std::string look(std::string_view style, bool labels);
    /// The numbers look's picture: the CPU load in whole percent, "–%" without figures.
    static std::string numbersText(const LiveSnapshot* snapshot);

    explicit NotchSetupModel(const OnboardingServices& services, QObject* parent = nullptr);
    ~NotchSetupModel() override;

    /// The page came on screen: the figures beside the notch are switched on and the page counts as a view.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    Q_INVOKABLE void setLeft(const QString& tag);
    Q_INVOKABLE void setRight(const QString& tag);
    Q_INVOKABLE void setLook(const QString& look);
    /// The numbers picture from the monitor's sample now.
    Q_INVOKABLE QString numbersPicture() const;

    QString left() const;
    QString right() const;
    QString style() const;
    bool labels() const;
    QString look() const;
    double leftWidth() const;
    double rightWidth() const;
    QVariantList leftRows() const;
    QVariantList rightRows() const;

signals:
    void changed();

private:
    QVariantList rows(const std::string& selected, const std::string& other, const char* otherSide) const;
    void layOut();

    OnboardingServices services_;
    bool counted_ = false;
};

} // namespace tavrix::app
