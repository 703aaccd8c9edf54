import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrix.UI

// What Tavrix keeps and sends: the local history (with its size and a way to delete it), no analytics, and
// network use.
ColumnLayout {
    id: root

    property var monitor: null
    property bool confirmDelete: false

    spacing: 18

    PrivacyPaneModel {
        id: privacy
    }

    Component.onCompleted: privacy.measure()

    SettingsSection {
        header: "Your data"
        // The title, the size and the switch each keep their own place: anchored rather than laid out, so no
        // relayout of the rows below (the sentence while history is off) can leave the size over the title.
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(historyLabel.implicitHeight, keepHistory.implicitHeight)
            RowLabel {
                id: historyLabel
                anchors.left: parent.left
                anchors.right: historySize.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                title: "History"
                detail: "Kept on this computer for 30 days"
            }
            PlainText {
                id: historySize
                objectName: "historySize"
                anchors.right: keepHistory.left
                anchors.rightMargin: privacy.historySize.length > 0 ? 10 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: privacy.historySize
                color: Theme.secondary
            }
            // While history is off (the file cannot be used), nothing is recorded whatever the choice: the switch
            // shows that, and is given back once history records again.
            MotionSwitch {
                id: keepHistory
                objectName: "keepHistory"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                showsLabel: false
                text: "History"
                Accessible.name: text
                enabled: StoreStatus.historyOffText.length === 0
                checked: Settings.keepHistory && enabled
                onToggled: {
                    Settings.set("keepHistory", checked);
                    checked = Qt.binding(() => Settings.keepHistory && enabled);
                }
            }
        }
        RowLayout {
            objectName: "historyTrouble"
            visible: StoreStatus.historyText.length > 0
            Layout.fillWidth: true
            spacing: 10
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                symbol: "exclamationmark.triangle.fill"
                size: 14
                color: Theme.warning
            }
            PlainText {
                objectName: "historyStatus"
                text: StoreStatus.historyText
                color: Theme.secondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        ValueRow {
            title: "Delete history"
            PillButton {
                objectName: "deleteButton"
                text: "Delete\u2026"
                enabled: !privacy.deleting
                onClicked: root.confirmDelete = true
            }
        }
        ValueRow {
            title: "Analytics"
            value: "None"
            valueColor: Theme.dark ? "#5BC477" : "#1F6B34"
        }
        ValueRow {
            objectName: "networkUse"
            title: "Network use"
            value: SettingsWindow.networkUse
        }
    }

    Popup {
        objectName: "deleteConfirmation"
        visible: root.confirmDelete
        modal: true
        parent: root
        x: (root.width - width) / 2
        y: 20
        width: 300
        padding: 18
        onClosed: root.confirmDelete = false
        background: Rectangle {
            radius: 12
            color: Theme.cardSurface
            border.width: 1
            border.color: Theme.cardBorder
        }
        contentItem: ColumnLayout {
            spacing: 10
            PlainText {
                text: "Delete all history?"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            PlainText {
                text: "Insights starts over. Live monitoring isn't affected."
                color: Theme.secondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 8
                Layout.alignment: Qt.AlignRight
                PillButton {
                    objectName: "cancelDelete"
                    text: "Cancel"
                    onClicked: root.confirmDelete = false
                }
                PillButton {
                    objectName: "confirmDelete"
                    text: "Delete History"
                    prominent: true
                    tint: Theme.danger
                    onClicked: {
                        root.confirmDelete = false;
                        privacy.deleteHistory();
                    }
                }
            }
        }
    }
}
