# Private D-Bus buses and a PulseAudio server with null devices, for the tests that talk to real servers.
# start_services exports the addresses; stop_services (registered as an EXIT trap) ends them.
SERVICES_DIR=""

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

  local i
  for i in $(seq 1 50); do
    [ -S "$SERVICES_DIR/system-bus" ] && [ -S "$SERVICES_DIR/session-bus" ] && [ -S "$PULSE_RUNTIME_PATH/native" ] && break
    sleep 0.1
  done
  [ -S "$PULSE_RUNTIME_PATH/native" ] || { echo "PulseAudio did not start:"; cat "$SERVICES_DIR/pulse.log" 2>/dev/null | tail -20; }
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
