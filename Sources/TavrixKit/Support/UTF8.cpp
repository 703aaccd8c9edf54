/*
 * Splits bytes into well-formed UTF-8 sequences and ill-formed stretches, then copies, replaces or
 * rejects them. sequenceAt judges one position at a time, and the three public functions walk the
 * input with it, moving on by the sequence length or by skip. Both are at least 1 when used, so
 * each loop ends.
 */
#include "TavrixKit/Support/UTF8.hpp"

namespace tavrix {

namespace {

/// The length of the well-formed sequence that starts at `i`, or 0 when there is none; then `skip` is the
/// length of the maximal ill-formed subpart there (at least 1).
std::size_t sequenceAt(std::string_view bytes, std::size_t i, std::size_t& skip) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b0 = at(i);
    skip = 1;
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 could only start overlong forms and F5 to FF would pass U+10FFFF, so they reach
    // the last branch like stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        // A second byte below A0 after E0 would be overlong; one above 9F after ED would encode a
        // surrogate.
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    std::size_t j = 1;
    for (; j < length && i + j < bytes.size(); ++j) {
        const unsigned char b = at(i + j);
        if (b < (j == 1 ? low : 0x80) || b > (j == 1 ? high : 0xBF)) break;
    }
    if (j == length) return length;
    // For E2 82 41 the loop stops at j = 2, so E2 82 is skipped as one unit and 41 is read next as
    // a plain A.
    skip = j;
    return 0;
}

} // namespace

std::string validUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t skip = 0;
        if (std::size_t length = sequenceAt(bytes, i, skip)) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            i += skip;
        }
    }
    return out;
}

std::string cleanName(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t skip = 0;
        if (std::size_t length = sequenceAt(bytes, i, skip)) {
            const auto b0 = static_cast<unsigned char>(bytes[i]);
            const bool control = (length == 1 && (b0 < 0x20 || b0 == 0x7F)) ||
                                 (length == 2 && b0 == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0);
            if (control)
                out += ' ';
            else
                out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            i += skip;
        }
    }
    return out;
}

bool isValidUTF8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t skip = 0;
        std::size_t length = sequenceAt(bytes, i, skip);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

} // namespace tavrix
