#pragma once

// D-Bus messages written from fuzz input, for the code that decodes replies read through sdbus-c++.
//
// The input is the message body as text, typed by a signature: numbers in decimal, Booleans "true" and
// "false", strings, object paths and signatures as words or in double quotes (with \" \\ \n \t and \xHH
// escapes), arrays in [ ], dictionaries in { } as key value pairs, structs in ( ) and variants as
// <SIGNATURE value>. The body's signature is the reply's expected one unless the text starts with
// "@SIGNATURE", so a reply of another shape can be written too. For example, with the signature "a{sv}":
//
//     { color-scheme <u 1> enable-animations <v <b true>> }
//
// The message is written through sdbus-c++'s own serialisation, so whatever the bus itself would refuse (an
// invalid object path, a string that is not UTF-8) is refused here too: `message` is then absent.

#include <sdbus-c++/sdbus-c++.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdbus {
// Exported by libsdbus-c++ (Variant is built on it) though its declaration is kept private.
PlainMessage createPlainMessage();
} // namespace sdbus

namespace fuzz {

class DBusText {
public:
    /// The message, sealed and rewound for reading; absent when the text does not describe a body of the
    /// signature or the bus would not carry it.
    static std::optional<sdbus::PlainMessage> message(std::string_view text, std::string signature) {
        DBusText reader(text);
        reader.skipSpace();
        if (reader.text_.starts_with("@")) {
            reader.text_.remove_prefix(1);
            signature = std::string(reader.signature());
        }
        if (signature.empty() || signature.size() > 255) return std::nullopt;
        try {
            auto msg = sdbus::createPlainMessage();
            std::size_t at = 0;
            while (at < signature.size()) {
                auto end = typeEnd(signature, at, 0);
                if (end == std::string::npos || !reader.write(msg, signature.substr(at, end - at), 0))
                    return std::nullopt;
                at = end;
            }
            msg.seal();
            msg.rewind(true);
            return msg;
        } catch (const sdbus::Error&) {
            return std::nullopt;
        }
    }

    /// Where the single complete type starting at `at` ends; npos when there is none.
    static std::size_t typeEnd(const std::string& sig, std::size_t at, int depth) {
        if (at >= sig.size() || depth > 32) return std::string::npos;
        char c = sig[at];
        if (std::string_view("ybnqiuxtdsogv").find(c) != std::string_view::npos) return at + 1;
        if (c == 'a') {
            if (at + 1 < sig.size() && sig[at + 1] == '{') {
                if (at + 2 >= sig.size() ||
                    std::string_view("ybnqiuxtdsog").find(sig[at + 2]) == std::string_view::npos)
                    return std::string::npos;
                auto end = typeEnd(sig, at + 3, depth + 1);
                if (end == std::string::npos || end >= sig.size() || sig[end] != '}') return std::string::npos;
                return end + 1;
            }
            return typeEnd(sig, at + 1, depth + 1);
        }
        if (c == '(') {
            std::size_t p = at + 1;
            if (p < sig.size() && sig[p] == ')') return std::string::npos;
            while (p < sig.size() && sig[p] != ')') {
                p = typeEnd(sig, p, depth + 1);
                if (p == std::string::npos) return p;
            }
            return p < sig.size() ? p + 1 : std::string::npos;
        }
        return std::string::npos;
    }

private:
    explicit DBusText(std::string_view text) : text_(text) {}

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isPunct(char c) { return std::string_view("{}[]()<>\"").find(c) != std::string_view::npos; }

    void skipSpace() {
        while (!text_.empty() && isSpace(text_.front()))
            text_.remove_prefix(1);
    }
    bool take(char c) {
        skipSpace();
        if (text_.empty() || text_.front() != c) return false;
        text_.remove_prefix(1);
        return true;
    }
    bool peek(char c) {
        skipSpace();
        return !text_.empty() && text_.front() == c;
    }
    std::string_view word() {
        skipSpace();
        std::size_t n = 0;
        while (n < text_.size() && !isSpace(text_[n]) && !isPunct(text_[n]))
            ++n;
        auto w = text_.substr(0, n);
        text_.remove_prefix(n);
        return w;
    }
    /// A signature's characters, up to the first other one.
    std::string_view signature() {
        skipSpace();
        std::size_t n = 0;
        while (n < text_.size() && std::string_view("ybnqiuxtdsogvah{}()").find(text_[n]) != std::string_view::npos)
            ++n;
        auto w = text_.substr(0, n);
        text_.remove_prefix(n);
        return w;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    /// A quoted string or a bare word.
    std::optional<std::string> string() {
        if (!take('"')) return std::string(word());
        std::string out;
        while (!text_.empty()) {
            char c = text_.front();
            text_.remove_prefix(1);
            if (c == '"') return out;
            if (c != '\\' || text_.empty()) {
                out += c;
                continue;
            }
            char e = text_.front();
            text_.remove_prefix(1);
            if (e == 'n') {
                out += '\n';
            } else if (e == 't') {
                out += '\t';
            } else if (e == 'x' && text_.size() >= 2 && hex(text_[0]) >= 0 && hex(text_[1]) >= 0) {
                out += static_cast<char>(hex(text_[0]) * 16 + hex(text_[1]));
                text_.remove_prefix(2);
            } else {
                out += e;
            }
        }
        return std::nullopt;
    }
    template <class T> bool number(sdbus::Message& msg) {
        auto w = word();
        T value{};
        auto r = std::from_chars(w.data(), w.data() + w.size(), value);
        if (r.ec != std::errc{} || r.ptr != w.data() + w.size()) return false;
        msg << value;
        return true;
    }

    bool write(sdbus::Message& msg, const std::string& sig, int depth) {
        if (depth > 32 || ++values_ > 4096) return false;
        switch (sig[0]) {
        case 'y': {
            auto w = word();
            unsigned value = 0;
            auto r = std::from_chars(w.data(), w.data() + w.size(), value);
            if (r.ec != std::errc{} || r.ptr != w.data() + w.size() || value > 255) return false;
            msg << static_cast<std::uint8_t>(value);
            return true;
        }
        case 'b': {
            auto w = word();
            if (w != "true" && w != "false") return false;
            msg << (w == "true");
            return true;
        }
        case 'n':
            return number<std::int16_t>(msg);
        case 'q':
            return number<std::uint16_t>(msg);
        case 'i':
            return number<std::int32_t>(msg);
        case 'u':
            return number<std::uint32_t>(msg);
        case 'x':
            return number<std::int64_t>(msg);
        case 't':
            return number<std::uint64_t>(msg);
        case 'd':
            return number<double>(msg);
        case 's': {
            auto s = string();
            if (!s) return false;
            msg << *s;
            return true;
        }
        case 'o': {
            auto s = string();
            if (!s) return false;
            msg << sdbus::ObjectPath(*s);
            return true;
        }
        case 'g': {
            auto s = string();
            if (!s) return false;
            msg << sdbus::Signature(*s);
            return true;
        }
        case 'v': {
            if (!take('<')) return false;
            std::string inner(signature());
            if (inner.empty() || typeEnd(inner, 0, depth + 1) != inner.size()) return false;
            msg.openVariant(inner);
            if (!write(msg, inner, depth + 1)) return false;
            msg.closeVariant();
            return take('>');
        }
        case 'a': {
            std::string element = sig.substr(1);
            if (element[0] == '{') {
                std::string entry = element.substr(1, element.size() - 2);
                std::string key = entry.substr(0, 1), value = entry.substr(1);
                if (!take('{')) return false;
                msg.openContainer(element);
                while (!peek('}')) {
                    if (text_.empty()) return false;
                    msg.openDictEntry(entry);
                    if (!write(msg, key, depth + 1) || !write(msg, value, depth + 1)) return false;
                    msg.closeDictEntry();
                }
                msg.closeContainer();
                return take('}');
            }
            if (!take('[')) return false;
            msg.openContainer(element);
            while (!peek(']')) {
                if (text_.empty() || !write(msg, element, depth + 1)) return false;
            }
            msg.closeContainer();
            return take(']');
        }
        case '(': {
            std::string members = sig.substr(1, sig.size() - 2);
            if (!take('(')) return false;
            msg.openStruct(members);
            for (std::size_t at = 0; at < members.size();) {
                auto end = typeEnd(members, at, depth + 1);
                if (end == std::string::npos || !write(msg, members.substr(at, end - at), depth + 1)) return false;
                at = end;
            }
            msg.closeStruct();
            return take(')');
        }
        default:
            return false;
        }
    }

    std::string_view text_;
    int values_ = 0;
};

} // namespace fuzz
