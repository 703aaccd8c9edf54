#pragma once

namespace tavrix::test {

/// A text the views may cut short (elide) on purpose, and why. A view's fault never goes here: mend the view.
/// `view` and `fault` are regular expressions: `view` matches the view's name as
/// the screenshot check gives it ("DropdownView.qml 372 × 617 dark", "inline view of Suite.test"; empty for every
/// view). `fault` matches a cut text as "name: text", where the name is the text item's objectName, else the name
/// or QML type of its nearest item that has one followed by "/Text"; and a control out of reach as
/// "control <name> (why)".
struct AllowedCut {
    const char* view;
    const char* fault;
    const char* reason;
};

inline constexpr AllowedCut allowedCuts[] = {
    // Names: apps, devices, outputs and volumes are any length; the row or cell keeps its figures whole and
    // cuts the name at its end.
    {"", R"(^name: )", "an app's name in a figure cell (stat row, stat grid, card) gives way to the figure"},
    {"", R"(^top: Top: )", "the overview list's top app text is one line cut at its end in its 170-wide column"},
    {"", R"(^peekPanel/Text: (?!\d))", "an app's name in a tile's peek gives way to its figure"},
    {"", R"(^appRow:.*/Text: (?!\d))", "an app's name in a row of the app table, and a process's note after it"},
    {"", R"(^InlineQuitConfirm/Text: )", "the app's name in \"Quit …?\" is cut so the question keeps one line"},
    {"", R"(^cardOutput/Text: )", "the sound output's name on the dropdown's sound card, at most 96 wide"},
    {"", R"(^(DeviceCard|PairedCell)/Text: |^device:.*/Text: )", "a Bluetooth device's name"},
    {"", R"(^HeaviestAppsCard/Text: )", "an app's name in the heaviest apps of the history"},
    {"", R"(^AppSoundRow/Text: )", "an app's name in the sound page's app rows"},
    {"", R"(^soundApp:.*/Text: (?!\d))", "an app's name in the dropdown sound page's app rows"},
    {"", R"(^MeterRow/Text: )", "a disk volume's name beside its meter"},
    {"", R"(^InfoRow/Text: )", "a hardware name (processor, graphics) in an info row of a page's specs card"},
    // Titles and notes that give way to a figure beside them.
    {"", R"(^DropdownCardHeader/Text: )", "a card's note gives way to its title in the dropdown's card header"},
    {"", R"(^listRow:\w+/Text: )", "a metric's title in the dropdown's list style keeps to its 70-wide frame"},
    {"", R"(^NotchBanner/Text: )", "a notch banner's message stays on its line and ends in an ellipsis"},
};

} // namespace tavrix::test
