# Private D-Bus buses, a PulseAudio server and a PipeWire server (pipewire, wireplumber, pipewire-pulse), each
# with the same null devices, for the tests that talk to real servers. start_services exports the addresses
# (PULSE_SERVER is PulseAudio's; TAVRIX_PIPEWIRE_PULSE_SERVER and TAVRIX_PIPEWIRE_RUNTIME_DIR are PipeWire's)
# and fails when a server does not come up; stop_services (registered as an EXIT trap) ends them.
SERVICES_DIR=""

# Waits up to $2 seconds (default 30: the machine may be loaded) for the socket $1.
wait_for_socket() {
  local socket=$1 tries=$(( ${2:-30} * 10 )) i
  for ((i = 0; i < tries; i++)); do
    [ -S "$socket" ] && return 0
    sleep 0.1
  done
  return 1
}

# Says why a server did not come up, and fails.
service_failed() {
  echo "$1 did not start; the end of $2:" >&2
  tail -30 "$2" >&2 2>/dev/null || true
  return 1
}

# Runs pactl against the server at $1 until it answers (up to 30 s), then with the remaining arguments.
pactl_at() {
  local server=$1 i
  shift
  for i in $(seq 1 300); do
    PULSE_SERVER=$server pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  PULSE_SERVER=$server pactl "$@"
}

# PipeWire as a desktop runs it, without systemd or a system bus: the daemon, the session manager (whose
# stream memory is what the tests check) and the PulseAudio-protocol server, on a runtime folder, home and
# session bus of their own. The devices are loaded through the PulseAudio protocol, with modules both servers have.
start_pipewire() {
  local dir="$SERVICES_DIR/pipewire"
  mkdir -p "$dir/runtime" "$dir/home/.config" "$dir/home/.local/state"
  chmod 700 "$dir/runtime"
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" >"$dir/bus.log" 2>&1 &
  echo $! >"$SERVICES_DIR/pipewire-bus.pid"
  wait_for_socket "$dir/bus" || service_failed "The PipeWire session bus" "$dir/bus.log" || return 1

  local -a environment=(env -u PULSE_SERVER -u PULSE_RUNTIME_PATH -u PIPEWIRE_REMOTE
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config"
    XDG_STATE_HOME="$dir/home/.local/state" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
    DISPLAY= WAYLAND_DISPLAY=)
  "${environment[@]}" pipewire >"$dir/pipewire.log" 2>&1 &
  echo $! >"$SERVICES_DIR/pipewire.pid"
  wait_for_socket "$dir/runtime/pipewire-0" || service_failed "PipeWire" "$dir/pipewire.log" || return 1
  "${environment[@]}" wireplumber >"$dir/wireplumber.log" 2>&1 &
  echo $! >"$SERVICES_DIR/wireplumber.pid"
  "${environment[@]}" pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
  echo $! >"$SERVICES_DIR/pipewire-pulse.pid"
  wait_for_socket "$dir/runtime/pulse/native" || service_failed "pipewire-pulse" "$dir/pipewire-pulse.log" || return 1

  local server="unix:$dir/runtime/pulse/native" i
  pactl_at "$server" load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers \
    >/dev/null &&
    pactl_at "$server" load-module module-null-sink sink_name=headphones \
      sink_properties=device.description=Headphones >/dev/null &&
    pactl_at "$server" load-module module-null-sink sink_name=microphone \
      "sink_properties='device.description=Microphone media.class=Audio/Source/Virtual'" >/dev/null ||
    service_failed "PipeWire's devices" "$dir/pipewire-pulse.log" || return 1
  # The session manager is up once it has picked a default output.
  for i in $(seq 1 300); do
    [ "$(PULSE_SERVER=$server pactl get-default-sink 2>/dev/null)" = speakers ] && break
    PULSE_SERVER=$server pactl set-default-sink speakers >/dev/null 2>&1 || true
    sleep 0.1
  done
  [ "$(PULSE_SERVER=$server pactl get-default-sink 2>/dev/null)" = speakers ] ||
    service_failed "WirePlumber" "$dir/wireplumber.log" || return 1
  export TAVRIX_PIPEWIRE_PULSE_SERVER="$server"
  export TAVRIX_PIPEWIRE_RUNTIME_DIR="$dir/runtime"
}

start_services() {
  SERVICES_DIR=$(mktemp -d /tmp/tavrix-services.XXXXXX)
  chmod 700 "$SERVICES_DIR"
  trap stop_services EXIT

  # A private bus in place of the system bus (BlueZ is mocked there) and a private session bus.
  for bus in system session; do
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$SERVICES_DIR/$bus-bus" \
      >"$SERVICES_DIR/$bus-bus.log" 2>&1 &
    echo $! >"$SERVICES_DIR/$bus-bus.pid"
  done
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$SERVICES_DIR/system-bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$SERVICES_DIR/session-bus"

  # PulseAudio with two null outputs and one null input, on a private runtime folder.
  export XDG_RUNTIME_DIR="$SERVICES_DIR/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  export HOME_FOR_PULSE="$SERVICES_DIR/home"
  mkdir -p "$HOME_FOR_PULSE"
  HOME="$HOME_FOR_PULSE" pulseaudio -n --daemonize=yes --exit-idle-time=-1 --log-target=file:"$SERVICES_DIR/pulse.log" \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=speakers sink_properties=device.description=Speakers" \
    --load="module-null-sink sink_name=headphones sink_properties=device.description=Headphones" \
    --load="module-null-source source_name=microphone description=Microphone" \
    --load=module-stream-restore \
    --load=module-always-sink >/dev/null 2>&1 || true
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"

  wait_for_socket "$SERVICES_DIR/system-bus" || service_failed "The test system bus" "$SERVICES_DIR/system-bus.log" ||
    return 1
  wait_for_socket "$SERVICES_DIR/session-bus" || service_failed "The test session bus" "$SERVICES_DIR/session-bus.log" ||
    return 1
  wait_for_socket "$PULSE_RUNTIME_PATH/native" || service_failed "PulseAudio" "$SERVICES_DIR/pulse.log" || return 1
  pactl_at "$PULSE_SERVER" info >/dev/null || service_failed "PulseAudio" "$SERVICES_DIR/pulse.log" || return 1

  start_pipewire || return 1
  export TAVRIX_TEST_SERVICES=1
}

stop_services() {
  [ -n "$SERVICES_DIR" ] || return 0
  HOME="$HOME_FOR_PULSE" pulseaudio --kill >/dev/null 2>&1 || true
  local pidfile
  for pidfile in "$SERVICES_DIR"/*.pid; do
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  done
  rm -rf "$SERVICES_DIR"
  SERVICES_DIR=""
}
