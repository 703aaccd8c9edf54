import QtQuick
import Tavrix.UI

// A live graph of one series: `points` (x: seconds since 1970, y: 0…1), the last `window` seconds.
SparklineLayers {
    window: 60
    fillOpacity: Theme.dark ? 0.26 : 0.14
    Accessible.ignored: true
}
