import QtQuick
import QtQuick.Layouts
import Tavrix.UI

// Every shared component, one page per group, fed by a fixture snapshot and synthetic series.
Rectangle {
    id: gallery

    property string page: "metrics"
    property SnapshotHandle snapshot
    property var series: ({})
    property var flatSeries: []
    property var shortSeries: []

    readonly property var metrics: ["cpu", "memory", "gpu", "power", "disk", "temperature", "network"]

    color: Theme.windowSurface
    width: content.item ? content.item.implicitWidth + 40 : 100
    height: content.item ? content.item.implicitHeight + 40 : 100

    Loader {
        id: content
        x: 20
        y: 20
        sourceComponent: {
            switch (gallery.page) {
            case "metrics": return metricsPage;
            case "palette": return palettePage;
            case "sections": return sectionsPage;
            case "logo": return logoPage;
            case "figures": return figuresPage;
            case "controls": return controlsPage;
            case "sparkline": return sparklinePage;
            case "columns": return columnsPage;
            }
            return null;
        }
    }

    component Heading: PlainText {
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }

    component Caption: PlainText {
        font.pixelSize: 11
        color: Theme.secondary
    }

    // Metric vocabulary: chip, title, reading and status of every metric.
    Component {
        id: metricsPage
        GridLayout {
            columns: 2
            columnSpacing: 12
            rowSpacing: 12
            Repeater {
                model: gallery.metrics
                Card {
                    id: card
                    radius: 16
                    implicitWidth: 300
                    implicitHeight: 112
                    MetricModel {
                        id: model
                        metric: modelData
                        snapshot: gallery.snapshot
                    }
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 6
                        RowLayout {
                            spacing: 8
                            IconChip {
                                symbol: model.symbol
                                size: 24
                                color: Theme.colors["metric." + modelData]
                            }
                            PlainText {
                                text: model.title
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                Layout.fillWidth: true
                            }
                            StatusPill {
                                visible: model.hasStatus
                                text: model.statusText
                                tone: model.statusTone
                            }
                        }
                        BigNumber {
                            value: model.value
                            unit: model.unit
                            size: 26
                        }
                        Caption {
                            text: model.note
                        }
                    }
                }
            }
        }
    }

    // Palette and card surfaces.
    Component {
        id: palettePage
        ColumnLayout {
            spacing: 14
            Heading {
                text: "Palette"
            }
            GridLayout {
                columns: 4
                columnSpacing: 10
                rowSpacing: 8
                Repeater {
                    model: ["windowSurface", "cardSurface", "cardBorder", "good", "warning", "danger", "uploadColor",
                        "switchOn", "switchOff", "stripFill", "stripOutline", "flag", "topAppsPeek", "privacy",
                        "pill.good.foreground", "pill.good.background", "pill.warning.foreground",
                        "pill.warning.background", "pill.neutral.background", "section.overview", "section.sound",
                        "section.bluetooth", "section.insights", "logoStroke"]
                    RowLayout {
                        spacing: 6
                        Rectangle {
                            implicitWidth: 22
                            implicitHeight: 22
                            radius: 6
                            color: Theme.colors[modelData]
                            border.width: 1
                            border.color: Theme.cardBorder
                        }
                        Caption {
                            text: modelData
                            Layout.preferredWidth: 130
                        }
                    }
                }
            }
            RowLayout {
                spacing: 12
                Card {
                    radius: 16
                    implicitWidth: 260
                    implicitHeight: 96
                    RowLayout {
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.margins: 14
                        spacing: 5
                        PlainText {
                            text: "Card, radius 16"
                            font.weight: Font.DemiBold
                        }
                        InfoTip {
                            text: "Figures are read once a second while a window is open."
                            shown: true
                        }
                    }
                }
                Card {
                    radius: 12
                    implicitWidth: 180
                    implicitHeight: 96
                    PlainText {
                        anchors.centerIn: parent
                        text: "Card, radius 12"
                    }
                }
            }
            Item {
                implicitHeight: 70
                implicitWidth: 10
            }
        }
    }

    // Sections, status words and the stats of every metric.
    Component {
        id: sectionsPage
        RowLayout {
            spacing: 16
            Card {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 220
                implicitHeight: sectionList.implicitHeight + 20
                ColumnLayout {
                    id: sectionList
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 4
                    Repeater {
                        model: sectionModel.allSections
                        RowLayout {
                            spacing: 8
                            SectionModel {
                                id: row
                                section: modelData
                                snapshot: gallery.snapshot
                            }
                            IconChip {
                                symbol: row.symbol
                                size: 22
                                color: Theme.colors["section." + modelData]
                            }
                            PlainText {
                                text: row.title
                                Layout.fillWidth: true
                            }
                            Caption {
                                text: row.sidebarValue
                            }
                        }
                    }
                }
            }
            GridLayout {
                columns: 2
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: gallery.metrics
                    Card {
                        implicitWidth: 290
                        implicitHeight: statsColumn.implicitHeight + 28
                        Layout.alignment: Qt.AlignTop
                        MetricModel {
                            id: stats
                            metric: modelData
                            snapshot: gallery.snapshot
                        }
                        ColumnLayout {
                            id: statsColumn
                            x: 14
                            y: 14
                            width: parent.width - 28
                            spacing: 8
                            RowLayout {
                                spacing: 8
                                PlainText {
                                    text: stats.title
                                    font.weight: Font.DemiBold
                                }
                                StatusPill {
                                    visible: stats.hasStatus
                                    text: stats.statusText
                                    tone: stats.statusTone
                                }
                            }
                            StatGrid {
                                Layout.fillWidth: true
                                columns: 2
                                stats: stats.stats
                            }
                        }
                    }
                }
            }
            SectionModel {
                id: sectionModel
            }
        }
    }

    // The product mark and the logo.
    Component {
        id: logoPage
        ColumnLayout {
            spacing: 16
            RowLayout {
                spacing: 16
                Repeater {
                    model: [16, 32, 64, 128]
                    VelnorLogo {
                        size: modelData
                        Layout.alignment: Qt.AlignBottom
                    }
                }
            }
            RowLayout {
                spacing: 16
                Rectangle {
                    implicitWidth: 20
                    implicitHeight: 16
                    color: "transparent"
                    border.width: 0.5
                    border.color: Theme.tertiary
                    TavrixMarkShape {
                        anchors.fill: parent
                        color: Theme.primary
                        lineWidth: 1.8
                    }
                }
                Rectangle {
                    implicitWidth: 90
                    implicitHeight: 10
                    color: "transparent"
                    border.width: 0.5
                    border.color: Theme.tertiary
                    TavrixMarkShape {
                        anchors.fill: parent
                        color: Theme.primary
                        lineWidth: 1.2
                    }
                }
                Rectangle {
                    implicitWidth: 52
                    implicitHeight: 52
                    color: "transparent"
                    border.width: 0.5
                    border.color: Theme.tertiary
                    TavrixMarkShape {
                        anchors.fill: parent
                        color: Theme.colors.logoStroke
                        lineWidth: 2.5
                    }
                }
                Rectangle {
                    implicitWidth: 200
                    implicitHeight: 60
                    radius: 14
                    color: "black"
                    TavrixMarkShape {
                        anchors.fill: parent
                        anchors.margins: 12
                        color: "white"
                        lineWidth: 3
                    }
                }
            }
        }
    }

    // Chips, pills, numbers, stat grids and rows, meters, app icons and the quit question.
    Component {
        id: figuresPage
        ColumnLayout {
            spacing: 16
            MetricModel {
                id: cpu
                metric: "cpu"
                snapshot: gallery.snapshot
            }
            MetricModel {
                id: memory
                metric: "memory"
                snapshot: gallery.snapshot
            }
            RowLayout {
                spacing: 10
                Repeater {
                    model: gallery.metrics
                    IconChip {
                        MetricModel {
                            id: chip
                            metric: modelData
                        }
                        symbol: chip.symbol
                        size: 26
                        color: Theme.colors["metric." + modelData]
                    }
                }
                Item {
                    implicitWidth: 12
                }
                StatusPill {
                    text: "Normal"
                    tone: "good"
                }
                StatusPill {
                    text: "Busy"
                    tone: "warning"
                }
                StatusPill {
                    text: "On battery"
                    tone: "neutral"
                }
                StatusPill {
                    text: "Pressure high"
                    tone: "warning"
                    large: true
                }
            }
            RowLayout {
                spacing: 24
                BigNumber {
                    value: cpu.value
                    unit: cpu.unit
                    size: 34
                }
                BigNumber {
                    value: memory.value
                    unit: memory.unit
                    size: 22
                }
                BigNumber {
                    value: "–"
                    unit: "%"
                    size: 16
                }
            }
            RowLayout {
                spacing: 24
                Card {
                    implicitWidth: grid.implicitWidth + 28
                    implicitHeight: grid.implicitHeight + 28
                    Layout.alignment: Qt.AlignTop
                    StatGrid {
                        id: grid
                        x: 14
                        y: 14
                        columns: 2
                        stats: cpu.stats
                    }
                }
                ColumnLayout {
                    spacing: 10
                    Caption {
                        text: "StatRow, 560 pt (one row)"
                    }
                    StatRow {
                        Layout.preferredWidth: 560
                        stats: memory.stats.slice(0, 3).concat(cpu.stats.slice(0, 1))
                    }
                    Caption {
                        text: "StatRow, 500 pt (rows of three)"
                    }
                    StatRow {
                        Layout.preferredWidth: 500
                        stats: cpu.stats.slice(0, 4)
                    }
                    Caption {
                        text: "StatRow with a wide figure"
                    }
                    StatRow {
                        Layout.preferredWidth: 420
                        stats: memory.stats
                    }
                    Caption {
                        text: "StatGrid, 150 pt: the name gives way, the figure stays"
                    }
                    StatGrid {
                        Layout.preferredWidth: 150
                        Layout.maximumWidth: 150
                        columns: 1
                        stats: memory.stats.slice(3)
                    }
                }
            }
            GridLayout {
                columns: 2
                columnSpacing: 24
                rowSpacing: 8
                UsageMeter {
                    Layout.preferredWidth: 280
                    label: "CPU"
                    text: "0%"
                    fraction: 0
                    color: Theme.colors["metric.cpu"]
                }
                UsageMeter {
                    label: "MEM"
                    text: "2.1 GB"
                    fraction: 0.5
                    bar: 60
                    color: Theme.colors["metric.memory"]
                }
                UsageMeter {
                    Layout.preferredWidth: 280
                    label: "GPU"
                    text: "42%"
                    fraction: 0.42
                    color: Theme.colors["metric.gpu"]
                }
                UsageMeter {
                    label: "CPU"
                    text: "170%"
                    fraction: 1.7
                    bar: 60
                    color: Theme.colors["metric.cpu"]
                }
            }
            AppColumnsModel {
                id: apps
                set: "overview"
                snapshot: gallery.snapshot
            }
            RowLayout {
                spacing: 14
                Repeater {
                    model: apps.rows
                    RowLayout {
                        spacing: 6
                        AppIconView {
                            app: modelData
                            size: 20
                        }
                        PlainText {
                            text: modelData.name
                        }
                    }
                }
                AppIconView {
                    app: apps.rows.length > 0 ? apps.rows[0] : ({})
                    size: 40
                }
            }
            Card {
                radius: 10
                implicitWidth: 420
                implicitHeight: 44
                InlineQuitConfirm {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 10
                    name: "Browser <b>Beta</b> with a very long name that does not fit"
                }
            }
        }
    }

    // The segmented control and the switch.
    Component {
        id: controlsPage
        ColumnLayout {
            spacing: 14
            GlassSegmented {
                options: [{value: "system", title: "System"}, {value: "light", title: "Light"},
                    {value: "dark", title: "Dark"}]
                selection: "light"
                tint: Theme.colors["metric.cpu"]
            }
            GlassSegmented {
                small: true
                options: [{value: 1, title: "1 s"}, {value: 2, title: "2 s"}, {value: 5, title: "5 s"},
                    {value: 10, title: "10 s"}]
                selection: 5
                tint: Theme.colors["metric.power"]
            }
            GlassSegmented {
                options: [{value: "a", title: "Nothing chosen"}, {value: "b", title: "Yet"}]
                selection: "none"
                tint: Theme.colors["metric.gpu"]
            }
            GlassSegmented {
                enabled: false
                options: [{value: "a", title: "Disabled"}, {value: "b", title: "Control"}]
                selection: "a"
                tint: Theme.colors["metric.network"]
            }
            Card {
                radius: 12
                implicitWidth: 320
                implicitHeight: switches.implicitHeight + 24
                ColumnLayout {
                    id: switches
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10
                    MotionSwitch {
                        Layout.fillWidth: true
                        text: "Show in menu bar"
                        checked: true
                    }
                    MotionSwitch {
                        Layout.fillWidth: true
                        text: "Quiet hours"
                        checked: false
                    }
                    MotionSwitch {
                        Layout.fillWidth: true
                        text: "Disabled switch"
                        checked: true
                        enabled: false
                    }
                    RowLayout {
                        spacing: 10
                        MotionSwitch {
                            showsLabel: false
                            checked: true
                        }
                        MotionSwitch {
                            showsLabel: false
                            checked: false
                        }
                    }
                }
            }
        }
    }

    // Sparklines of every metric colour, and the cases that draw nothing.
    Component {
        id: sparklinePage
        GridLayout {
            columns: 2
            columnSpacing: 12
            rowSpacing: 12
            Repeater {
                model: gallery.metrics
                Card {
                    implicitWidth: 280
                    implicitHeight: 86
                    PlainText {
                        x: 12
                        y: 8
                        text: modelData
                        font.pixelSize: 11
                        color: Theme.secondary
                    }
                    Sparkline {
                        x: 12
                        y: 28
                        width: parent.width - 24
                        height: 48
                        points: gallery.series[modelData] || []
                        color: Theme.colors["metric." + modelData]
                        window: 60
                    }
                    Sparkline {
                        visible: modelData === "network"
                        x: 12
                        y: 28
                        width: parent.width - 24
                        height: 48
                        points: gallery.series["upload"] || []
                        color: Theme.colors.uploadColor
                        window: 60
                    }
                }
            }
            Card {
                implicitWidth: 280
                implicitHeight: 86
                PlainText {
                    x: 12
                    y: 8
                    text: "flat at 0 and at the top; one point only"
                    font.pixelSize: 11
                    color: Theme.secondary
                }
                Sparkline {
                    x: 12
                    y: 28
                    width: 120
                    height: 48
                    points: gallery.flatSeries
                    color: Theme.colors["metric.disk"]
                }
                Sparkline {
                    x: 144
                    y: 28
                    width: 120
                    height: 48
                    points: gallery.shortSeries
                    color: Theme.colors["metric.disk"]
                }
            }
        }
    }

    // The app column sets over the fixture's apps.
    Component {
        id: columnsPage
        ColumnLayout {
            spacing: 12
            Repeater {
                model: ["overview", "page.cpu", "page.memory", "page.gpu", "page.power", "page.disk", "network",
                    "dropdown.memory"]
                Card {
                    radius: 12
                    implicitWidth: table.implicitWidth + 24
                    implicitHeight: table.implicitHeight + 20
                    AppColumnsModel {
                        id: set
                        set: modelData
                        snapshot: gallery.snapshot
                    }
                    ColumnLayout {
                        id: table
                        x: 12
                        y: 10
                        spacing: 4
                        RowLayout {
                            spacing: 0
                            Caption {
                                text: modelData
                                Layout.preferredWidth: 200
                            }
                            Repeater {
                                model: set.columns
                                Caption {
                                    text: modelData.title
                                    Layout.preferredWidth: modelData.width
                                    horizontalAlignment: Text.AlignRight
                                    font.weight: index === 0 ? Font.DemiBold : Font.Normal
                                }
                            }
                        }
                        Repeater {
                            model: set.rows
                            RowLayout {
                                spacing: 0
                                readonly property var app: modelData
                                RowLayout {
                                    spacing: 6
                                    Layout.preferredWidth: 200
                                    AppIconView {
                                        app: modelData
                                        size: 18
                                    }
                                    PlainText {
                                        text: modelData.name
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                    }
                                }
                                Repeater {
                                    model: modelData.cells
                                    PlainText {
                                        text: modelData
                                        Layout.preferredWidth: set.columns[index].width
                                        horizontalAlignment: Text.AlignRight
                                        font.pixelSize: 12
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
