import QtQuick
import Tavrix.UI

// A segmented choice whose segments each show a small dark picture and a name. `options` is a list of
// {value, name}; `picture` is drawn with `value` set to the option's value. A click reports the option's
// value through `picked` (also when it is already selected); the owner stores it.
Item {
    id: root

    property var options: []
    property var selection
    property Component picture: null

    signal picked(var value)

    implicitHeight: 34

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.06)
    }

    Row {
        x: 2
        y: 2
        spacing: 2

        Repeater {
            model: root.options

            delegate: Item {
                id: segment

                required property var modelData
                required property int index
                readonly property bool selected: modelData.value === root.selection

                objectName: "segment-" + modelData.value
                width: (root.width - 4 - 2 * (root.options.length - 1)) / root.options.length
                height: 30
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.name
                Accessible.checked: selected

                Chosen {
                    anchors.fill: parent
                    radius: 7
                    on: segment.selected
                }

                // Kept inside its segment: the name gives way (elided) before the picture does.
                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, segment.width - 12)
                    spacing: 8

                    Rectangle {
                        id: frame
                        anchors.verticalCenter: parent.verticalCenter
                        width: pictureLoader.implicitWidth + 12
                        height: 20
                        radius: 5
                        color: "black"
                        clip: true

                        Loader {
                            id: pictureLoader
                            anchors.centerIn: parent
                            sourceComponent: root.picture
                            property var value: segment.modelData.value
                        }
                    }

                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, segment.width - 12 - frame.width - 8)
                        elide: Text.ElideRight
                        text: segment.modelData.name
                        font.pixelSize: 13
                        font.weight: segment.selected ? Font.DemiBold : Font.Normal
                        color: segment.selected ? Theme.primary : Theme.secondary
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.picked(segment.modelData.value)
                }
            }
        }
    }
}
