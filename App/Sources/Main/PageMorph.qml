import QtQuick
import Tavrix.UI

// An Overview card grows into its page's hero card, and back: both carry the same names ("card-" and
// "icon-" followed by the page), and a stand-in drawn over the window moves from the leaving page's card
// and chip to the coming page's, following them while that page lays itself out, as the coming page
// fades in. The stand-in carries the card's face with it: its chip, its title, its status and its big
// figure move and grow (or shrink) from where the leaving card shows them to where the coming one does.
// The window plays it only for the moves that link two cards: a card's arrow and a page's way back.
// Under reduce motion the pages just switch.
Item {
    id: morph
    visible: false
    enabled: false

    /// The item whose coordinates the stand-in is placed in: the window's content.
    required property Item space
    /// Whether the pages are on screen (or shown without a window): off screen nothing flies.
    property bool shown: true

    property rect fromCard
    property rect fromIcon
    property Item toCard: null
    property Item toIcon: null
    property Item coming: null
    property real progress: 0
    property Item toTitle: null
    property Item toNumber: null
    property var fromTitle: null
    property var fromNumber: null
    property Item toPill: null
    property var fromPill: null
    property alias symbol: morphIcon.symbol
    property alias tint: morphIcon.color
    /// Whether a stand-in is on its way.
    readonly property bool running: flight.running
    /// How many flights have started, for whoever wants to know whether a page change played one.
    property int flights: 0

    // What a card names its title, its big figure and its status: the hero card's names, then the Overview
    // card's.
    readonly property var titleNames: ["heroTitle", "cardTitle"]
    readonly property var numberNames: ["heroNumber", "cardNumber"]
    readonly property var pillNames: ["heroPill", "cardPill"]

    function find(item, name) {
        if (!item || !item.visible) return null;
        if (item.objectName === name) return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name);
            if (found) return found;
        }
        return null;
    }
    function findAny(item, names) {
        for (const name of names) {
            const found = find(item, name);
            if (found) return found;
        }
        return null;
    }
    function rectOf(item) {
        const r = item.mapToItem(morph.space, 0, 0, item.width, item.height);
        return Qt.rect(r.x, r.y, r.width, r.height);
    }
    function named(item, page) {
        const card = find(item, "card-" + page);
        return card ? {page: page, card: card, icon: find(card, "icon-" + page), title: findAny(card, titleNames),
                       number: findAny(card, numberNames), pill: findAny(card, pillNames)} : null;
    }
    // The linked card on the leaving page, for the coming `page` (its card on the Overview) or for the
    // page being left (its hero, on the way back).
    function capture(item, page) {
        if (Theme.reduceMotion || !item || !morph.shown) return null;
        const found = named(item, page) || named(item, item.section || "");
        if (!found) return null;
        const title = found.title;
        const number = found.number;
        const pill = found.pill;
        return {page: found.page, card: rectOf(found.card), icon: found.icon ? rectOf(found.icon) : null,
                symbol: found.icon ? found.icon.symbol : "", tint: found.icon ? found.icon.color : "transparent",
                title: title ? {rect: rectOf(title), text: title.text, size: title.font.pixelSize} : null,
                number: number ? {rect: rectOf(number), value: number.value, unit: number.unit, size: number.size}
                               : null,
                pill: pill ? {rect: rectOf(pill), text: pill.text, tone: pill.tone, large: pill.large} : null};
    }
    function play(leaving, item) {
        if (!leaving || !item) return;
        const found = named(item, leaving.page);
        if (!found) return;
        fromCard = leaving.card;
        fromIcon = leaving.icon || Qt.rect(leaving.card.x, leaving.card.y, 0, 0);
        toCard = found.card;
        toIcon = found.icon;
        fromTitle = leaving.title;
        fromNumber = leaving.number;
        toTitle = fromTitle ? found.title : null;
        toNumber = fromNumber ? found.number : null;
        fromPill = leaving.pill;
        toPill = fromPill ? found.pill : null;
        morphPill.text = fromPill ? fromPill.text : "";
        morphPill.tone = fromPill && fromPill.tone ? fromPill.tone : "neutral";
        morphTitle.text = fromTitle ? fromTitle.text : "";
        morphNumber.value = fromNumber ? fromNumber.value : "";
        morphNumber.unit = fromNumber ? fromNumber.unit : "";
        symbol = leaving.symbol;
        tint = leaving.tint;
        coming = item;
        progress = 0;
        place();
        visible = true;
        flights += 1;
        flight.restart();
    }
    function stop() {
        flight.stop();
        land();
    }
    function land() {
        visible = false;
        if (coming) coming.opacity = 1;
        coming = null;
        toCard = null;
        toIcon = null;
        toTitle = null;
        toNumber = null;
        toPill = null;
    }
    function mix(a, b) {
        return a + (b - a) * progress;
    }
    function mixRect(from, to) {
        // Before the coming page has laid itself out its card has no size yet: stay where it starts.
        if (to.width <= 0 || to.height <= 0) return from;
        return Qt.rect(mix(from.x, to.x), mix(from.y, to.y), mix(from.width, to.width), mix(from.height, to.height));
    }
    function place() {
        if (!toCard) return;
        const card = mixRect(fromCard, rectOf(toCard));
        x = card.x;
        y = card.y;
        width = card.width;
        height = card.height;
        const icon = toIcon ? mixRect(fromIcon, rectOf(toIcon)) : fromIcon;
        morphIcon.x = icon.x - card.x;
        morphIcon.y = icon.y - card.y;
        morphIcon.size = Math.max(icon.width, 1);
        morphIcon.visible = icon.width > 0;
        // The title and the big figure: placed by their top left corner, their size between the two cards'.
        morphTitle.visible = !!fromTitle;
        if (fromTitle) {
            const to = toTitle ? rectOf(toTitle) : fromTitle.rect;
            const spot = mixRect(fromTitle.rect, to);
            morphTitle.x = spot.x - card.x;
            morphTitle.y = spot.y - card.y;
            const size = toTitle ? toTitle.font.pixelSize : fromTitle.size;
            morphTitle.font.pixelSize = Math.round(mix(fromTitle.size, size));
        }
        // The status keeps to the card's trailing side: placed by its top right corner, large past half-way
        // when the coming card shows it large.
        morphPill.visible = !!fromPill;
        if (fromPill) {
            const to = toPill ? rectOf(toPill) : fromPill.rect;
            const spot = mixRect(fromPill.rect, to);
            morphPill.large = progress < 0.5 ? fromPill.large : (toPill ? toPill.large : fromPill.large);
            morphPill.x = spot.x + spot.width - morphPill.width - card.x;
            morphPill.y = spot.y - card.y;
        }
        morphNumber.visible = !!fromNumber;
        if (fromNumber) {
            const to = toNumber ? rectOf(toNumber) : fromNumber.rect;
            const spot = mixRect(fromNumber.rect, to);
            morphNumber.x = spot.x - card.x;
            morphNumber.y = spot.y - card.y;
            morphNumber.size = mix(fromNumber.size, toNumber ? toNumber.size : fromNumber.size);
        }
        // The page's own card takes over in the last part of the way.
        opacity = progress < 0.7 ? 1 : (1 - progress) / 0.3;
        if (coming) coming.opacity = progress;
    }
    onProgressChanged: place()

    NumberAnimation {
        id: flight
        target: morph
        property: "progress"
        from: 0
        to: 1
        duration: Math.max(1, Theme.curves.navigation.duration)
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curves.navigation.curve
        onFinished: morph.land()
    }

    Card {
        anchors.fill: parent
    }
    Item {
        anchors.fill: parent
        clip: true
        PlainText {
            id: morphTitle
            objectName: "morphTitle"
            font.weight: Font.DemiBold
        }
        BigNumber {
            id: morphNumber
            objectName: "morphNumber"
        }
        StatusPill {
            id: morphPill
            objectName: "morphPill"
        }
    }
    IconChip {
        id: morphIcon
    }
}
