# A Debian package of the installed app: `cpack --config build/app/CPackConfig.cmake` (after a build of the
# `app` preset) writes tavrix_VERSION_ARCH.deb. dpkg-shlibdeps finds the libraries the program links; the QML
# modules it loads at run time are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrix)
set(CPACK_PACKAGE_VENDOR Ferrowind)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop system monitor that lives in the tray")
set(CPACK_PACKAGE_DESCRIPTION "Live CPU, memory, GPU, power, disk, network, temperatures and fans, with the processes grouped into apps; alerts, a 30-day local history, per-app sound and Bluetooth batteries.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ferrowind")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qt5compat-graphicaleffects, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
