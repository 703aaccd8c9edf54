import QtQuick
import Tavrix.UI

// The first page. Without a notch screen: the logo and the welcome; it starts no sampling and reports no
// view.
Item {
    id: root

    property var monitor: null
    property bool hasNotch: false

    StepPage {
        width: parent.width
        title: "Welcome to Tavrix"
        subtitle: "See what’s slowing your computer, and fix it in a click."
        mark: Component {
            Item {
                implicitWidth: 92
                implicitHeight: 92 + 18

                VelnorLogo {
                    y: 18
                    size: 92
                }
            }
        }
    }
}
