/*
 * Turns raw machine readings into the short texts the views show. The text functions work on their
 * arguments alone, while the others read the system and pass the values on to them. The chip and
 * summary texts live in function-local statics, so whatever the first call gets, a fallback
 * included, stays until the process ends.
 */
#include "Model/MacInfo.hpp"

#include "Platform/X11OpenApps.hpp"
#include "TavrixKit/Platform/MachineFacts.hpp"
#include "TavrixKit/Platform/SystemValues.hpp"
#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/NumberText.hpp"

#include <QString>

#include <array>
#include <cmath>
#include <cstring>
#include <ctime>

namespace tavrix::app {

// 11220 s is 187 minutes and gives "3 h 7 m"; 1054800 s is 12 days and 300 minutes and gives "12 d
// 5 h". A negative time is treated like an absent one.
std::string MacInfo::uptimeText(std::optional<std::int64_t> elapsed) {
    if (!elapsed || *elapsed < 0) return "–";
    std::int64_t seconds = *elapsed;
    std::int64_t minutes = seconds / 60;
    if (seconds < 86400) return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " m";
    return std::to_string(seconds / 86400) + " d " + std::to_string((minutes % 1440) / 60) + " h";
}

std::string MacInfo::uptime() {
    // The boot-time clock counts from the kernel's start, suspended time included: now minus boot time.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return uptimeText(std::nullopt);
    return uptimeText(static_cast<std::int64_t>(now.tv_sec));
}

std::optional<std::string> MacInfo::decodedName(std::string_view raw) {
    std::size_t zero = raw.find('\0');
    if (zero != std::string_view::npos) raw = raw.substr(0, zero);
    QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    qsizetype begin = 0, end = text.size();
    // Tab is tested on its own because Unicode classes it as a control character, not as a space
    // separator; the category test also covers spaces outside ASCII, such as the no-break space.
    auto blank = [&](qsizetype i) {
        return text[i] == QLatin1Char('\t') || text[i].category() == QChar::Separator_Space;
    };
    while (begin < end && blank(begin))
        ++begin;
    while (end > begin && blank(end - 1))
        --end;
    if (begin == end) return std::nullopt;
    return text.mid(begin, end - begin).toStdString();
}

std::string MacInfo::chipText(const std::optional<std::string>& brand) {
    return brand ? *brand : std::string("–");
}

std::optional<std::string> MacInfo::storageText(std::optional<double> bytes) {
    // Written as a negation so that NaN is rejected too.
    if (!bytes || !(*bytes > 0)) return std::nullopt;
    double gb = *bytes / 1e9;
    static constexpr std::array<int, 7> sizes{128, 256, 512, 1024, 2048, 4096, 8192};
    int best = sizes[0];
    // Distance is measured as a ratio: 500 GB lies closest to 512 and gives "512 GB", 1000 GB lies
    // closest to 1024 and gives "1 TB". On a tie the smaller size stays, as only a strictly nearer
    // one replaces it.
    for (int size : sizes)
        if (std::fabs(std::log(size / gb)) < std::fabs(std::log(best / gb))) best = size;
    if (best < 1024) return std::to_string(best) + " GB";
    return std::to_string(best / 1024) + " TB";
}

std::string MacInfo::summaryText(const std::optional<std::string>& model, const std::optional<std::string>& brand,
                                 std::uint64_t memoryBytes, const std::optional<std::string>& storage) {
    std::string name = "Computer";
    if (model && !model->empty())
        name = *model;
    else if (brand && !brand->empty())
        name = *brand;
    std::string text = name + " · " + std::to_string(roundHalfAway(static_cast<double>(memoryBytes) / kGiB)) + " GB";
    if (storage) text += " · " + *storage;
    return text;
}

// Cut at the first zero byte but not trimmed, unlike decodedName. Bytes that begin with a zero
// give an empty string, not an absent one; summaryText then falls back to "Computer".
std::optional<std::string> MacInfo::brand(platform::SystemValues& values) {
    auto raw = values.read("machdep.cpu.brand_string");
    if (!raw || raw->empty()) return std::nullopt;
    std::string_view bytes(reinterpret_cast<const char*>(raw->data()), raw->size());
    std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

std::string MacInfo::summaryFrom(platform::SystemValues& values, platform::MachineFacts& facts) {
    std::optional<std::string> model;
    if (auto raw = facts.productName()) model = decodedName(*raw);
    std::uint64_t memory = 0;
    // The copy needs exactly eight bytes, so a reading of another size is ignored. memcpy makes no
    // demand on the buffer's alignment. A failed or negative reading leaves the memory at 0.
    if (auto raw = values.read("hw.memsize"); raw && raw->size() == sizeof(std::int64_t)) {
        std::int64_t bytes = 0;
        std::memcpy(&bytes, raw->data(), sizeof bytes);
        if (bytes > 0) memory = static_cast<std::uint64_t>(bytes);
    }
    return summaryText(model, brand(values), memory, storageText(facts.diskSize("disk0")));
}

std::optional<std::int64_t> OpenApps::count() {
    return X11OpenApps::shared().count();
}

const std::string& MacInfo::chip() {
    static const std::string text = chipText(brand(platform::systemValues()));
    return text;
}

const std::string& MacInfo::summary() {
    static const std::string text = summaryFrom(platform::systemValues(), platform::machineFacts());
    return text;
}

} // namespace tavrix::app
