/*
 * Runs a table of Bluetooth devices through DeviceKind and compares the symbol and label with the
 * expected ones. A reported kind wins over the name: "iPad Keyboard" of kind Keyboard gets the
 * keyboard symbol, not the tablet one. Without a kind the name is searched, as with "Anna's iPad".
 */
#include "Vocabulary/DeviceKind.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

TEST(DeviceKind, symbolsAndLabelsFollowKindThenName) {
    struct Case {
        std::optional<std::string> kind;
        std::string name;
        std::string symbol;
        std::optional<std::string> label;
    } cases[] = {
        {"Headphones", "Studio", "headphones", "Headphones"},
        {"Headset", "Call", "headphones", "Headset"},
        {std::nullopt, "My AIRPODS Pro", "headphones", std::nullopt},
        {"Keyboard", "iPad Keyboard", "keyboard", "Keyboard"},
        {"Mouse", "M", "computermouse", "Mouse"},
        {"Trackpad", "T", "rectangle.and.hand.point.up.left", "Trackpad"},
        {"Speaker", "S", "hifispeaker", "Speaker"},
        {"Gamepad", "G", "gamecontroller", "Gamepad"},
        {"Joystick", "J", "gamecontroller", "Joystick"},
        {std::nullopt, "Anna's iPad", "ipad", "Tablet"},
        {std::nullopt, "Anna's iPhone", "iphone", "Phone"},
        {"Phone", "Handset", "iphone", "Phone"},
        {"", "Thing", "dot.radiowaves.left.and.right", std::nullopt},
        {std::nullopt, "Thing", "dot.radiowaves.left.and.right", std::nullopt},
    };
    for (const auto& c : cases) {
        BluetoothDevice d;
        d.kind = c.kind;
        d.name = c.name;
        EXPECT_EQ(DeviceKind::symbol(d), c.symbol) << c.name;
        EXPECT_EQ(DeviceKind::label(d), c.label) << c.name;
    }
}
