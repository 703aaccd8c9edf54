/*
 * Turns the status texts of the settings, sound and history stores into lines for QML. Each setter
 * cleans its text through shownLines, compares it with what is held and emits the one shared
 * changed signal only on a difference. History fills two texts from one status, so that one view
 * can show any message and another only the reason history is off.
 */
#include "Model/StoreStatus.hpp"

#include "QtText.hpp"

#include <QJSEngine>

#include <sstream>

namespace tavrix::app {

StoreStatus& StoreStatus::shared() {
    // Lives as long as the process: the stores' threads post to it until they end.
    static StoreStatus* const status = new StoreStatus;
    return *status;
}

StoreStatus* StoreStatus::create(QQmlEngine*, QJSEngine*) {
    // The instance is shared by the whole process, so a QML engine must not delete it when it
    // shuts down.
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

std::string StoreStatus::shownLines(const std::string& status) {
    std::istringstream lines(status);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        // Trimming the carriage return too makes "a \r\n\n b" come out as "a" and "b" on two
        // lines.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        const auto last = line.find_last_not_of(" \t\r");
        if (!out.empty()) out += '\n';
        out += line.substr(first, last - first + 1);
    }
    return out;
}

std::string StoreStatus::historyLine(const HistoryStatus& status) {
    if (status.state == HistoryStatus::State::opening) return {};
    return shownLines(status.text);
}

std::string StoreStatus::historyOffLine(const HistoryStatus& status) {
    if (status.state != HistoryStatus::State::off) return {};
    return shownLines(status.text);
}

void StoreStatus::setSettingsStatus(const std::string& status) {
    const QString text = qt(shownLines(status));
    if (text == settingsText_) return;
    settingsText_ = text;
    emit changed();
}

void StoreStatus::setSoundStatus(const std::string& status) {
    const QString text = qt(shownLines(status));
    if (text == soundText_) return;
    soundText_ = text;
    emit changed();
}

void StoreStatus::setHistoryStatus(const HistoryStatus& status) {
    const QString text = qt(historyLine(status));
    const QString off = qt(historyOffLine(status));
    // Both texts are compared and stored before the single signal, so a view never sees one
    // updated without the other.
    if (text == historyText_ && off == historyOffText_) return;
    historyText_ = text;
    historyOffText_ = off;
    emit changed();
}

} // namespace tavrix::app
