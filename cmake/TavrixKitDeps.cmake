# System libraries of the Linux backend (Platform/Linux): sound server, D-Bus, journal, netlink.
pkg_check_modules(TAVRIX_SYS REQUIRED IMPORTED_TARGET
  libpulse
  sdbus-c++
  libsystemd
  libnl-3.0
  libnl-genl-3.0)
target_link_libraries(TavrixKit PUBLIC PkgConfig::TAVRIX_SYS)
