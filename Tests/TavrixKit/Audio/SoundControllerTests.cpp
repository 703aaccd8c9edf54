/*
 * Checks the sound controller against an in-memory fake audio system, along with the two Linux
 * helpers that turn server device properties into a transport code and a client's pid text into a
 * number. The transport path is tested in two halves that meet at the four-character code:
 * properties to code, then code to transport. The fixture tests set the fake's public fields, call
 * the controller, and then look at the returned value, the changed fields or the fake's record of
 * writes. The fake is passed to each controller call, so no sound server is needed, and every
 * fixture test starts from a newly built one.
 */
#include "Support/FakeAudioSystem.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;
using platform::AudioScope;
using platform::fourCharCode;
using test::FakeAudioSystem;
using Transport = AudioOutput::Transport;

// The match is exact: "BLTN" and "usbx" come out as other, so letter case counts and so does the
// blank that ends "usb ". FireWire and Thunderbolt codes share the usb transport, and both
// Bluetooth codes give one transport. Zero is a normal input here, since the property look-up
// below gives it for devices it can't place.
TEST(SoundTransport, codesMapToTransports) {
    struct Case {
        std::uint32_t code;
        Transport transport;
    } cases[] = {
        {fourCharCode("bltn"), Transport::builtIn},
        {fourCharCode("blue"), Transport::bluetooth},
        {fourCharCode("blea"), Transport::bluetooth},
        {fourCharCode("1394"), Transport::usb},
        {fourCharCode("thun"), Transport::usb},
        {fourCharCode("usb "), Transport::usb},
        {fourCharCode("dprt"), Transport::display},
        {fourCharCode("hdmi"), Transport::display},
        {fourCharCode("airp"), Transport::airPlay},
        {fourCharCode("fgrp"), Transport::virtual_},
        {fourCharCode("grup"), Transport::virtual_},
        {fourCharCode("virt"), Transport::virtual_},
        {0, Transport::other},
        {fourCharCode("BLTN"), Transport::other},
        {fourCharCode("usbx"), Transport::other},
        {0xFFFFFFFF, Transport::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transportFromCode(c.code), c.transport) << std::hex << c.code;
}

// Rows with conflicting facts fix which fact wins. A virtual driver or the filter class beats a
// pci bus, an HDMI or DisplayPort port or profile beats the onboard bus, and a usb bus beats a
// port named "hdmi". Changing the order of the checks in the look-up would break those rows first.
// A network tunnel and an empty set of facts both give 0, which the table above maps to other.
TEST(SoundTransport, serverDevicePropertiesGiveTheTransportCode) {
    using platform::PulseDeviceFacts;
    // Rows name only the facts they need, and the others keep their default values. The designated
    // initializers must follow the order in which PulseDeviceFacts declares its fields, or the
    // table doesn't compile.
    struct Case {
        const char* what;
        PulseDeviceFacts facts;
        std::uint32_t code;
    } cases[] = {
        {"onboard analog card",
         {.driver = "module-alsa-card.c",
          .deviceClass = "sound",
          .bus = "pci",
          .busPath = "pci-0000:00:1f.3",
          .api = "alsa",
          .profile = "analog-stereo",
          .activePort = "analog-output-speaker"},
         fourCharCode("bltn")},
        {"system-on-chip card", {.bus = "platform", .api = "alsa"}, fourCharCode("bltn")},
        {"card known by its bus path", {.busPath = "platform-sound", .api = "alsa"}, fourCharCode("bltn")},
        {"HDMI port of the onboard card",
         {.bus = "pci", .api = "alsa", .profile = "analog-stereo", .activePort = "hdmi-output-0"},
         fourCharCode("hdmi")},
        {"HDMI profile", {.bus = "pci", .api = "alsa", .profile = "hdmi-stereo-extra1"}, fourCharCode("hdmi")},
        {"DisplayPort port", {.bus = "pci", .api = "alsa", .activePort = "[Out] DisplayPort 2"}, fourCharCode("dprt")},
        {"USB headset", {.bus = "usb", .busPath = "pci-0000:00:14.0-usb-0:2:1.0", .api = "alsa"}, fourCharCode("usb ")},
        {"USB by bus path only", {.busPath = "pci-0000:00:14.0-usb-0:2:1.0", .api = "alsa"}, fourCharCode("usb ")},
        {"USB headset with an HDMI-like port name", {.bus = "usb", .activePort = "hdmi"}, fourCharCode("usb ")},
        {"FireWire interface", {.bus = "firewire"}, fourCharCode("1394")},
        {"Thunderbolt interface", {.bus = "thunderbolt"}, fourCharCode("thun")},
        {"Bluetooth headphones",
         {.driver = "module-bluez5-device.c", .bus = "bluetooth", .api = "bluez"},
         fourCharCode("blue")},
        {"Bluetooth under PipeWire", {.api = "bluez5"}, fourCharCode("blue")},
        {"null output", {.driver = "module-null-sink.c", .deviceClass = "abstract"}, fourCharCode("virt")},
        {"null input", {.driver = "module-null-source.c"}, fourCharCode("virt")},
        {"remapped output over a card", {.driver = "module-remap-sink.c", .bus = "pci"}, fourCharCode("virt")},
        {"combined output", {.driver = "module-combine-sink.c"}, fourCharCode("virt")},
        {"filter device", {.deviceClass = "filter", .bus = "pci"}, fourCharCode("virt")},
        {"PipeWire null output", {.factory = "support.null-audio-sink"}, fourCharCode("virt")},
        {"PipeWire virtual node", {.nodeVirtual = "true"}, fourCharCode("virt")},
        {"AirPlay-protocol speaker", {.driver = "module-raop-sink.c"}, fourCharCode("airp")},
        {"network tunnel", {.driver = "module-tunnel-sink-new.c"}, 0},
        {"nothing known", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::transportCode(c.facts), c.code) << c.what;
}

// Blanks and a newline around the number are accepted, so " 17\n" gives 17. Trailing letters, a
// fraction, zero, a negative number and empty text all give no pid, and so does 99999999999, which
// doesn't fit in 32 bits and must not wrap round to some other process.
TEST(SoundTransport, clientPidsAreWholePositiveNumbers) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> pid;
    } cases[] = {
        {"4242", 4242},     {" 17\n", 17},          {"0", std::nullopt},           {"-3", std::nullopt},
        {"", std::nullopt}, {"12ab", std::nullopt}, {"99999999999", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::parseClientPid(c.text), c.pid) << '"' << c.text << '"';
}

namespace {

/// Outputs and inputs share ids 0 and 1 (as sinks and sources do on the server), so a mix-up of sides shows.
class SoundControllerFake : public ::testing::Test {
protected:
    SoundControllerFake() {
        // Each output's id equals its index, so tests can write audio.outputs[1] for the device
        // with id 1. Device 3 has neither name nor uid and carries an unknown code, to show the
        // fallbacks.
        audio.outputs = {
            FakeAudioSystem::device(0, "Speakers", "alsa_output.pci-0000_00_1f.3.analog-stereo", fourCharCode("bltn")),
            FakeAudioSystem::device(1, "Headphones", "bluez_output.00_1B_66.1", fourCharCode("blue")),
            FakeAudioSystem::device(2, "Tavrix tap", "com.ferrowind.tavrix.tap.1", fourCharCode("virt")),
            {{3, std::nullopt, std::nullopt, fourCharCode("zzzz")}},
        };
        // Only the first two inputs have an id equal to their index; the third has id 7. Input 1
        // has a uid but no name.
        audio.inputs = {
            FakeAudioSystem::device(0, "Microphone", "alsa_input.pci-0000_00_1f.3.analog-stereo", fourCharCode("bltn")),
            {{1, std::nullopt, "alsa_input.usb-mic", fourCharCode("usb ")}},
            FakeAudioSystem::device(7, "Tavrix meter", "com.ferrowind.tavrix.meter.input", fourCharCode("virt")),
        };
        // The two defaults differ, so a call that took the default of the wrong side would end up
        // at another id.
        audio.defaultOutput = 1;
        audio.defaultInput = 0;
    }

    FakeAudioSystem audio;
    // The values the controller should give for the fake's devices 0, 1 and 3. Device 2 has none,
    // because it must never be listed.
    const AudioOutput speakers{0, "Speakers", "alsa_output.pci-0000_00_1f.3.analog-stereo", Transport::builtIn};
    const AudioOutput headphones{1, "Headphones", "bluez_output.00_1B_66.1", Transport::bluetooth};
    // A missing name reads as "Output", a missing uid as an empty string, and the unknown code as
    // other.
    const AudioOutput unnamed{3, "Output", "", Transport::other};
};

} // namespace

// The default output's channels 0.2 and 0.4 must read as their mean, 0.3, compared with a
// tolerance because the sum is in floating point. The expected list keeps the server's order and
// leaves out device 2 alone.
TEST_F(SoundControllerFake, readGivesTheDefaultOutputWithItsVolumeAndEveryOutputButOurOwn) {
    audio.outputs[1].channels = {0.2, 0.4};
    audio.outputs[1].muted = true;
    auto snapshot = SoundController::read(audio);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->output, headphones);
    ASSERT_TRUE(snapshot->volume);
    EXPECT_NEAR(*snapshot->volume, 0.3, 1e-12);
    EXPECT_TRUE(snapshot->isMuted);
    EXPECT_EQ(snapshot->outputs, (std::vector<AudioOutput>{speakers, headphones, unnamed}));
}

// A missing default is not a failure: the snapshot exists, with no output, no volume and mute off.
// Three outputs remain of the fake's four, as our own is still left out.
TEST_F(SoundControllerFake, readWithoutADefaultOutputStillListsTheOutputs) {
    audio.defaultOutput.reset();
    auto snapshot = SoundController::read(audio);
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(snapshot->output);
    EXPECT_FALSE(snapshot->volume);
    EXPECT_FALSE(snapshot->isMuted);
    EXPECT_EQ(snapshot->outputs.size(), 3u);

    // No outputs at all gives an empty snapshot, not a missing one. A missing snapshot is what an
    // unreachable server gives, as the next test shows.
    audio.outputs.clear();
    EXPECT_EQ(SoundController::read(audio), SoundSnapshot{});
}

// The fake keeps its devices and defaults here, so the empty answers come from the unreachable
// server alone. Writes must be dropped without reaching the fake's record.
TEST_F(SoundControllerFake, nothingIsReadOrWrittenWithoutTheServer) {
    audio.reachable = false;
    EXPECT_FALSE(SoundController::read(audio));
    EXPECT_TRUE(SoundController::outputs(audio).empty());
    EXPECT_TRUE(SoundController::inputs(audio).empty());
    EXPECT_FALSE(SoundController::defaultOutputUID(audio));
    EXPECT_FALSE(SoundController::defaultInputID(audio));
    SoundController::setVolume(0.5, audio);
    SoundController::setMuted(true, audio);
    EXPECT_TRUE(audio.volumeWrites.empty());
    EXPECT_EQ(audio.muteWrites, 0);
}

// No channels means no volume, which differs from the 0.0 that two silent channels give. Channels
// of 1.5 and 1.3 have a mean of 1.4 and read as 1.0.
TEST_F(SoundControllerFake, volumeIsTheMeanOfTheChannelsWithinZeroToOne) {
    struct Case {
        std::vector<double> channels;
        std::optional<double> volume;
    } cases[] = {
        {{}, std::nullopt}, {{0.7}, 0.7}, {{0.2, 0.4}, 0.3}, {{0.0, 0.0}, 0.0}, {{1.5, 1.3}, 1.0},
    };
    for (const auto& c : cases) {
        // Device 1 is the default output, so read() sees these channels, while the input is asked
        // for by its id. Both sides must follow the same rule.
        audio.outputs[1].channels = c.channels;
        audio.inputs[1].channels = c.channels;
        auto volume = SoundController::read(audio)->volume;
        auto input = SoundController::inputVolume(1, audio);
        // Presence is asserted first, because the values are dereferenced below.
        ASSERT_EQ(volume.has_value(), c.volume.has_value());
        ASSERT_EQ(input.has_value(), c.volume.has_value());
        if (c.volume) {
            EXPECT_NEAR(*volume, *c.volume, 1e-12);
            EXPECT_NEAR(*input, *c.volume, 1e-12);
        }
    }
}

// Infinity is clamped like any number above 1, but NaN must cause no write at all. It compares
// false with both bounds, so a plain clamp would pass it on to the server.
TEST_F(SoundControllerFake, volumesAreClampedBeforeTheyAreWritten) {
    struct Case {
        double value;
        std::optional<double> written;
    } cases[] = {
        {1.7, 1.0},
        {-0.2, 0.0},
        {0.0, 0.0},
        {0.42, 0.42},
        {std::numeric_limits<double>::infinity(), 1.0},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the record holds just the writes of this row.
        audio.volumeWrites.clear();
        SoundController::setVolume(c.value, audio);
        SoundController::setInputVolume(c.value, 1, audio);
        if (!c.written) {
            EXPECT_TRUE(audio.volumeWrites.empty()) << c.value;
            continue;
        }
        // One write per side, in the order of the calls: setVolume finds device 1 through the
        // default output, and setInputVolume is given the id. The values are compared exactly, so
        // 0.42 must arrive unchanged.
        EXPECT_EQ(audio.volumeWrites, (std::vector<FakeAudioSystem::VolumeWrite>{{AudioScope::output, 1, *c.written},
                                                                                 {AudioScope::input, 1, *c.written}}))
            << c.value;
    }
}

TEST_F(SoundControllerFake, outputWritesNeedADefaultOutput) {
    SoundController::setMuted(true, audio);
    EXPECT_EQ(audio.outputs[1].muted, true);
    EXPECT_EQ(audio.muteWrites, 1);

    // With the default gone, the unmute must not fall back to another device or to the last one
    // used, so the count of mute writes stays at 1.
    audio.defaultOutput.reset();
    SoundController::setVolume(0.5, audio);
    SoundController::setMuted(false, audio);
    EXPECT_TRUE(audio.volumeWrites.empty());
    EXPECT_EQ(audio.muteWrites, 1);
    EXPECT_FALSE(SoundController::defaultOutputUID(audio));
}

TEST_F(SoundControllerFake, choosingTheDefaultOutputAndItsUniqueId) {
    EXPECT_EQ(SoundController::defaultOutputUID(audio), "bluez_output.00_1B_66.1");
    SoundController::setOutput(speakers, audio);
    EXPECT_EQ(audio.defaultOutput, 0u);
    EXPECT_EQ(audio.defaultInput, 0u);
    EXPECT_EQ(SoundController::read(audio)->output, speakers);

    audio.defaultOutput = 3; // a default output without a unique id
    EXPECT_FALSE(SoundController::defaultOutputUID(audio));
    // Id 0 exists on both sides, and the scope decides which uid comes back.
    EXPECT_EQ(SoundController::uid(0, AudioScope::output, audio), speakers.uid);
    EXPECT_EQ(SoundController::uid(0, AudioScope::input, audio), "alsa_input.pci-0000_00_1f.3.analog-stereo");
    // For an unknown id, uid() gives nothing, while name() and device() still answer with the
    // fallbacks, and device() keeps the id it was asked for.
    EXPECT_FALSE(SoundController::uid(9, AudioScope::output, audio));
    EXPECT_EQ(SoundController::name(9, AudioScope::output, audio), "Output");
    EXPECT_EQ(SoundController::device(9, AudioScope::output, audio), (AudioOutput{9, "Output", "", Transport::other}));
}

TEST_F(SoundControllerFake, inputOperationsWorkOnTheInputSide) {
    const AudioOutput microphone{0, "Microphone", "alsa_input.pci-0000_00_1f.3.analog-stereo", Transport::builtIn};
    // The fallback name is "Output" on the input side too.
    const AudioOutput usbMic{1, "Output", "alsa_input.usb-mic", Transport::usb};
    EXPECT_EQ(SoundController::inputs(audio), (std::vector<AudioOutput>{microphone, usbMic}));
    EXPECT_EQ(SoundController::defaultInputID(audio), 0u);

    SoundController::setInput(usbMic, audio);
    EXPECT_EQ(audio.defaultInput, 1u);
    EXPECT_EQ(audio.defaultOutput, 1u);

    // One value is written to both channels. Output 0 has the same id and must keep its 0.5.
    SoundController::setInputVolume(0.8, 0, audio);
    EXPECT_EQ(audio.inputs[0].channels, (std::vector<double>{0.8, 0.8}));
    EXPECT_EQ(audio.outputs[0].channels, (std::vector<double>{0.5, 0.5}));

    SoundController::setInputMuted(true, 0, audio);
    EXPECT_EQ(SoundController::isInputMuted(0, audio), true);
    EXPECT_EQ(audio.outputs[0].muted, false);
    // Neither an input without a mute state nor an unknown id may read as muted.
    audio.inputs[1].muted.reset();
    EXPECT_FALSE(SoundController::isInputMuted(1, audio));
    EXPECT_FALSE(SoundController::isInputMuted(42, audio));
    EXPECT_FALSE(SoundController::inputVolume(42, audio));
}
