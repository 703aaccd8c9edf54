#pragma once

#include "Notch/NotchStat.hpp"
#include "TavrixKit/Alerts/AlertKind.hpp"

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string_view>

namespace tavrix::app {

/// The state of the notch: its mode, what stands beside it, the size of the screen's notch, the opened
/// panel's page and figure, and the counters that change the black shape's width. The notch controller owns
/// the live one; a demonstration may make its own and set its fields directly. Every field notifies only
/// when its value really changes. Main thread only.
class NotchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString mode READ modeName NOTIFY changed)
    Q_PROPERTY(QVariantMap alert READ alertForQml NOTIFY changed)
    Q_PROPERTY(bool showsValues READ showsValues WRITE setShowsValues NOTIFY changed)
    Q_PROPERTY(QString left READ leftName WRITE setLeftName NOTIFY changed)
    Q_PROPERTY(QString right READ rightName WRITE setRightName NOTIFY changed)
    Q_PROPERTY(QSizeF notchSize READ notchSize WRITE setNotchSize NOTIFY changed)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(QString hint READ hintText NOTIFY changed)
    Q_PROPERTY(QString detail READ detailName WRITE setDetailName NOTIFY changed)
    Q_PROPERTY(bool noDevices READ noDevices WRITE setNoDevices NOTIFY changed)
    Q_PROPERTY(int moreFigures READ moreFigures WRITE setMoreFigures NOTIFY changed)
    Q_PROPERTY(double wing READ wing WRITE setWing NOTIFY changed)
    Q_PROPERTY(int playingCount READ playingCount WRITE setPlayingCount NOTIFY changed)
    Q_PROPERTY(bool gauges READ gauges WRITE setGauges NOTIFY changed)
    Q_PROPERTY(double leftWing READ leftWing NOTIFY changed)
    Q_PROPERTY(double rightWing READ rightWing NOTIFY changed)
    Q_PROPERTY(QSizeF shapeSize READ shapeSize NOTIFY changed)

public:
    /// What the notch shows: a banner for one alert, the notch at rest, or the opened panel.
    struct Mode {
        enum Kind { alert, rest, open };
        Kind kind = rest;
        SystemAlert shown; ///< the alert, in the alert mode only

        static Mode makeAlert(SystemAlert a) { return {alert, std::move(a)}; }
        static Mode makeRest() { return {rest, {}}; }
        static Mode makeOpen() { return {open, {}}; }
        bool isAlert() const { return kind == alert; }
        bool operator==(const Mode& other) const {
            return kind == other.kind && (kind != alert || shown == other.shown);
        }
    };

    /// What one side shows: nothing, the product mark, or a figure named by the side's setting.
    enum class Side { none, icon, stat };
    /// The side a stored side setting gives: "icon", a figure's raw value, anything else nothing.
    static Side side(std::string_view setting);

    explicit NotchModel(QObject* parent = nullptr);

    const Mode& mode() const { return mode_; }
    void setMode(Mode mode);
    bool showsValues() const { return showsValues_; }
    void setShowsValues(bool v);
    Side left() const { return left_; }
    void setLeft(Side v);
    Side right() const { return right_; }
    void setRight(Side v);
    QSizeF notchSize() const { return notchSize_; }
    void setNotchSize(QSizeF v);
    int page() const { return page_; }
    void setPage(int v);
    const std::optional<std::string>& hint() const { return hint_; }
    void setHint(std::optional<std::string> v);
    std::optional<NotchStat> detail() const { return detail_; }
    void setDetail(std::optional<NotchStat> v);
    bool noDevices() const { return noDevices_; }
    void setNoDevices(bool v);
    /// How many figures the More page lists (those not on Home); with no devices beside them they stand four
    /// to a row, and the shape is as tall as their rows.
    int moreFigures() const { return moreFigures_; }
    void setMoreFigures(int v);
    double wing() const { return wing_; }
    void setWing(double v);
    int playingCount() const { return playingCount_; }
    void setPlayingCount(int v);
    /// The side style of "notchStyle" (true: gauges); kept by whoever follows the setting.
    bool gauges() const { return gauges_; }
    void setGauges(bool v);

    /// Width added on the left of the notch at rest.
    double leftWing() const;
    /// Width added on the right of the notch at rest.
    double rightWing() const;
    /// Width and height of the black shape in the current mode.
    QSizeF shapeSize() const;

    // QML's view of the fields.
    QString modeName() const;
    QVariantMap alertForQml() const;
    QString leftName() const;
    void setLeftName(const QString& v);
    QString rightName() const;
    void setRightName(const QString& v);
    QString hintText() const;
    QString detailName() const;
    void setDetailName(const QString& v);
    /// What the left side shows while sound plays (`NotchPrefs::whilePlaying`); empty for nothing.
    Q_INVOKABLE QString whilePlaying(const QString& left, const QString& right) const;
    /// The page the opened panel's app button opens: the figure page's metric page, else the Overview.
    Q_INVOKABLE QString appSection() const;
    static std::string appSection(std::optional<NotchStat> detail);
    /// Sets the side from its stored setting text.
    Q_INVOKABLE void setSides(const QString& leftSetting, const QString& rightSetting);

signals:
    void changed();

private:
    template <class T> void assign(T& field, T value);

    Mode mode_;
    bool showsValues_ = true;
    Side left_ = Side::stat;
    Side right_ = Side::stat;
    QSizeF notchSize_{200, 32};
    int page_ = 0;
    std::optional<std::string> hint_;
    std::optional<NotchStat> detail_;
    bool noDevices_ = false;
    int moreFigures_ = 4;
    double wing_ = 90;
    int playingCount_ = 0;
    bool gauges_ = true;
};

} // namespace tavrix::app
