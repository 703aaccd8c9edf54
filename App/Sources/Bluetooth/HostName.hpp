#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrix::app {

/// The computer's name as Bluetooth shows it: the pretty host name of the machine information, else the
/// host name.
namespace HostName {

/// PRETTY_HOSTNAME of a machine-info text (shell-style KEY=VALUE lines, the value optionally quoted);
/// absent when missing, empty or malformed.
std::optional<std::string> prettyHostname(std::string_view machineInfo);

/// Blocking (reads /etc/machine-info): the pretty host name, else gethostname; empty when both are empty.
std::string read();

} // namespace HostName

} // namespace tavrix::app
