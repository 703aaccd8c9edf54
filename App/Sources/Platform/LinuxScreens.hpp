#pragma once

#include "Platform/Screens.hpp"

#include <QSizeF>

#include <optional>

class QScreen;

namespace tavrix::app {

/// The desktop's screens through Qt: none has a notch, except the primary one when a development notch was
/// asked for with `TAVRIX_NOTCH` on X11. Screen changes are coalesced into one `changed` per event-loop turn.
class LinuxScreens final : public Screens {
    Q_OBJECT
public:
    /// `notchRequest`: the text of `TAVRIX_NOTCH` (absent: no notch).
    explicit LinuxScreens(std::optional<QString> notchRequest, QObject* parent = nullptr);

    std::vector<ScreenInfo> screens() const override;

private:
    void watch(QScreen* screen);
    void changedSoon();

    std::optional<QString> request_;
    bool pending_ = false;
    mutable bool warned_ = false;
};

} // namespace tavrix::app
