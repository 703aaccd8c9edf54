import QtQuick
import Tavrix.UI

// The small cards' shell: a rounded fill with 10 points inside, the content stacked in `body`.
Rectangle {
    id: root

    default property alias content: body.data
    property real padding: 10
    property alias spacing: body.spacing

    implicitWidth: body.implicitWidth + 2 * padding
    implicitHeight: body.implicitHeight + 2 * padding
    radius: 12
    color: Theme.cardSurface

    Column {
        id: body
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 4
    }
}
