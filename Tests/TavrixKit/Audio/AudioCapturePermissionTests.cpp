/*
 * Checks how the capture permission is read and asked for through two functions looked up by name,
 * and how the sound server's reachability decides where there is no such library. library() builds
 * a lookup that hands out the two fake functions, which answer from file-wide variables because
 * plain function pointers carry no state of their own.
 */
#include "Support/FakeAudioSystem.hpp"
#include "TavrixKit/Audio/AudioCapturePermission.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace tavrix;
using Status = AudioCapturePermission::Status;

namespace {

// These keep their values from one test to the next, so each test that depends on one sets it
// before the call.
int preflightAnswer = 0;
bool requestAnswer = false;
int preflight(const void* service, const void* options) {
    EXPECT_STREQ(static_cast<const char*>(service), "kTCCServiceAudioCapture");
    EXPECT_EQ(options, nullptr);
    return preflightAnswer;
}
// Answers before it returns, so a test can read the result right after its request.
void request(const void*, const void*, void (*done)(void*, bool), void* context) {
    done(context, requestAnswer);
}

// Either function can be left out; a null result then says that the symbol is missing.
AudioCapturePermission::SymbolLookup library(bool withPreflight, bool withRequest) {
    return [=](const char* name) -> void* {
        if (withPreflight && std::strcmp(name, "TCCAccessPreflight") == 0) return reinterpret_cast<void*>(&preflight);
        if (withRequest && std::strcmp(name, "TCCAccessRequest") == 0) return reinterpret_cast<void*>(&request);
        return nullptr;
    };
}

} // namespace

TEST(AudioCapturePermission, mapsThePreflightAnswer) {
    test::FakeAudioSystem audio;
    struct Case {
        int answer;
        Status status;
    } cases[] = {{0, Status::granted}, {1, Status::denied}, {2, Status::notAsked}, {-1, Status::notAsked}};
    for (const auto& c : cases) {
        preflightAnswer = c.answer;
        EXPECT_EQ(AudioCapturePermission::status(library(true, true), audio), c.status) << c.answer;
    }
    // Only the preflight function is missing. The reachable server does not step in with a grant,
    // as it does when there is no library at all.
    EXPECT_EQ(AudioCapturePermission::status(library(false, true), audio), Status::notAsked);
}

TEST(AudioCapturePermission, withoutTheLibraryFollowsTheSoundServer) {
    test::FakeAudioSystem audio;
    EXPECT_EQ(AudioCapturePermission::status(audio), Status::granted); // no such library on Linux
    std::optional<bool> answer;
    AudioCapturePermission::request([&](bool granted) { answer = granted; }, audio);
    EXPECT_EQ(answer, true);

    audio.reachable = false;
    EXPECT_EQ(AudioCapturePermission::status(audio), Status::notAsked);
    AudioCapturePermission::request([&](bool granted) { answer = granted; }, audio);
    EXPECT_EQ(answer, false);
}

TEST(AudioCapturePermission, requestPassesTheLibrarysAnswerOn) {
    test::FakeAudioSystem audio;
    std::optional<bool> answer;
    requestAnswer = false;
    AudioCapturePermission::request([&](bool granted) { answer = granted; }, library(true, true), audio);
    EXPECT_EQ(answer, false);
    // With no request function to call, no grant may come from the reachable server either.
    AudioCapturePermission::request([&](bool granted) { answer = granted; }, library(true, false), audio);
    EXPECT_EQ(answer, false);
}
