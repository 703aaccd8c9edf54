// Controller parameter blocks both ways: replies from a controller decoded by the reader, and requests answered
// by the Linux stand-in.
#include "TavrixKit/Platform/Linux/LinuxSMC.hpp"
#include "TavrixKit/Readers/SMCReader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace tavrix;
using namespace tavrix::platform;

namespace {
/// Answers each call with the next 80 bytes of the input; fails once they run out.
class ScriptedConnection final : public SMCConnection {
public:
    ScriptedConnection(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::optional<SMCBlock> call(const SMCBlock&) override {
        if (size_ < 80) return std::nullopt;
        SMCBlock reply;
        std::copy_n(data_, 80, reply.begin());
        data_ += 80;
        size_ -= 80;
        return reply;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 80) {
        SMCBlock request;
        std::copy_n(data, 80, request.begin());
        auto lookUp = [](std::uint32_t key) -> std::optional<SMCKeyValue> {
            if (key == fourCharCode("FNum")) return smcUInt8(3);
            if (key == fourCharCode("F0Ac")) return smcFloat(2400.5);
            if (key == fourCharCode("PSTR")) return SMCKeyValue{fourCharCode("ui8 "), std::vector<std::uint8_t>(32, 1)};
            return std::nullopt;
        };
        (void)answerSMCRequest(request, lookUp);
    }
    SMCReader reader(std::make_unique<ScriptedConnection>(data, size));
    (void)reader.read();
    return 0;
}
