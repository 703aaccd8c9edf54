#pragma once

// Helpers for the tests that talk to the sound servers that scripts/test starts, PulseAudio and PipeWire (each
// with null outputs "speakers" and "headphones" and an input "microphone"). PULSE_SERVER points at PulseAudio;
// with TAVRIX_TEST_SOUND_SERVER=pipewire the test program talks to PipeWire instead (its PulseAudio-protocol
// server, and its own runtime folder for the native protocol), children included.

#include "Support/EndProcess.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavrix::test {

/// The sound server this run of the tests is for: "pipewire", else PulseAudio.
inline bool testingPipeWire() {
    const char* chosen = std::getenv("TAVRIX_TEST_SOUND_SERVER");
    return chosen && std::string(chosen) == "pipewire";
}

/// Points this process (and the children it starts) at PipeWire when the run is for it; before any test runs.
inline const bool soundServerChosen = [] {
    if (!testingPipeWire()) return false;
    const char* server = std::getenv("TAVRIX_PIPEWIRE_PULSE_SERVER");
    const char* runtime = std::getenv("TAVRIX_PIPEWIRE_RUNTIME_DIR");
    if (!server || !runtime) return false;
    if (std::getenv("TAVRIX_SOUND_SERVER_CHOSEN")) return true; // a test's child: its parent chose
    ::setenv("TAVRIX_SOUND_SERVER_CHOSEN", "1", 1);
    ::setenv("PULSE_SERVER", server, 1);
    ::setenv("PIPEWIRE_RUNTIME_DIR", runtime, 1);
    ::unsetenv("PIPEWIRE_REMOTE");
    return true;
}();

#define TAVRIX_REQUIRE_SOUND_SERVER()                                                                                  \
    if (!std::getenv("TAVRIX_TEST_SERVICES")) GTEST_SKIP() << "needs the test sound server (scripts/test)";            \
    if (::tavrix::test::testingPipeWire() && !::tavrix::test::soundServerChosen)                                       \
    GTEST_FAIL() << "TAVRIX_TEST_SOUND_SERVER=pipewire, but scripts/test started no PipeWire"

/// Waits until `condition` holds, checking every 20 ms, for at most `timeout`.
template <class Condition> bool eventually(Condition&& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// The standard output of a shell command.
inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

/// A server module loaded for the life of the object ("module-null-sink sink_name=x").
class LoadedModule {
public:
    explicit LoadedModule(const std::string& arguments) : index_(commandOutput("pactl load-module " + arguments)) {}
    ~LoadedModule() {
        if (!index_.empty()) commandOutput("pactl unload-module " + index_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool loaded() const { return !index_.empty(); }

private:
    std::string index_;
};

/// A child program with its output thrown away, ended when the object goes. `environment` entries
/// ("NAME=value") come before the test's own environment.
class Subprocess {
public:
    explicit Subprocess(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
        std::vector<char*> argv, envp;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : environment)
            envp.push_back(e.data());
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Subprocess() { stop(); }
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    pid_t pid() const { return pid_; }

    /// Ends the child now (killed when it has not ended 5 s after it was asked to).
    void stop() {
        endProcess(pid_, std::chrono::seconds(5));
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

/// A sound server of the test's own, of the kind this run is for, with the same null outputs "speakers" and
/// "headphones" and the server's stream memory, for a test that stops and resumes it (the shared server serves
/// the tests running beside).
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::create_directories(folder_ / "home");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        if (testingPipeWire()) {
            startPipeWire();
            return;
        }
        startPulseAudio();
    }
    ~PrivateSoundServer() {
        resume();
        server_.reset();
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    /// For PULSE_SERVER or an audio system's server.
    const std::string& address() const { return address_; }
    /// The server stops answering (it keeps its socket, as a hung server does), and answers again.
    void stall() { ::kill(server_->pid(), SIGSTOP); }
    void resume() { ::kill(server_->pid(), SIGCONT); }
    /// Ends every process of the server (PipeWire: the PulseAudio-protocol server, the session manager and the
    /// daemon), as a user who restarts the sound system does, and starts them again on the same folders: the
    /// server's stream memory stays, devices are made again.
    void restart() {
        resume();
        if (testingPipeWire()) {
            server_.reset();
            while (helpers_.size() > 1) // all but the bus, newest first
                helpers_.pop_back();
            std::filesystem::remove(folder_ / "runtime" / "pipewire-0");
            std::filesystem::remove(folder_ / "runtime" / "pulse" / "native");
            startPipeWireDaemons();
            return;
        }
        server_.reset();
        startPulseAudio();
    }

private:
    void startPulseAudio() {
        const auto socket = folder_ / "runtime" / "native";
        std::filesystem::remove(socket);
        address_ = "unix:" + socket.string();
        server_ = std::make_unique<Subprocess>(
            std::vector<std::string>{
                "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                "--load=module-native-protocol-unix socket=" + socket.string(),
                "--load=module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
                "--load=module-null-sink sink_name=headphones "
                "sink_properties=device.description=Headphones",
                "--load=module-stream-restore", "--load=module-always-sink"},
            std::vector<std::string>{"HOME=" + (folder_ / "home").string(),
                                     "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
                                     "PULSE_RUNTIME_PATH=" + (folder_ / "runtime").string(),
                                     // No bus: the shared server holds the server's bus name already.
                                     "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder_ / "no-bus").string()});
        eventually([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(20));
    }

    /// PipeWire, its session manager and its PulseAudio-protocol server (`server_`, the one that stalls), on a
    /// session bus of their own.
    void startPipeWire() {
        const auto runtime = folder_ / "runtime", home = folder_ / "home";
        const auto bus = folder_ / "bus", socket = runtime / "pulse" / "native";
        address_ = "unix:" + socket.string();
        helpers_.push_back(std::make_unique<Subprocess>(std::vector<std::string>{
            "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus.string()}));
        eventually([&] { return std::filesystem::exists(bus); }, std::chrono::seconds(20));
        startPipeWireDaemons();
    }

    void startPipeWireDaemons() {
        const auto runtime = folder_ / "runtime", home = folder_ / "home";
        const auto bus = folder_ / "bus", socket = runtime / "pulse" / "native";
        const std::vector<std::string> environment{"HOME=" + home.string(),
                                                   "XDG_RUNTIME_DIR=" + runtime.string(),
                                                   "XDG_CONFIG_HOME=" + (home / "config").string(),
                                                   "XDG_STATE_HOME=" + (home / "state").string(),
                                                   "PIPEWIRE_RUNTIME_DIR=" + runtime.string(),
                                                   "PULSE_RUNTIME_PATH=" + (runtime / "pulse").string(),
                                                   "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus.string()};
        helpers_.push_back(std::make_unique<Subprocess>(std::vector<std::string>{"pipewire"}, environment));
        eventually([&] { return std::filesystem::exists(runtime / "pipewire-0"); }, std::chrono::seconds(20));
        helpers_.push_back(std::make_unique<Subprocess>(std::vector<std::string>{"wireplumber"}, environment));
        server_ = std::make_unique<Subprocess>(std::vector<std::string>{"pipewire-pulse"}, environment);
        eventually([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(20));
        const std::string pactl = "PULSE_SERVER=" + address_ + " pactl ";
        for (const char* name : {"speakers", "headphones"})
            commandOutput(pactl + "load-module module-null-sink sink_name=" + name +
                          " sink_properties=device.description=" + char(std::toupper(*name)) + (name + 1));
        // The session manager is ready once it follows the default output.
        eventually(
            [&] {
                commandOutput(pactl + "set-default-sink speakers");
                return commandOutput(pactl + "get-default-sink") == "speakers";
            },
            std::chrono::seconds(20));
    }

    std::filesystem::path folder_;
    std::string address_;
    std::unique_ptr<Subprocess> server_;
    std::vector<std::unique_ptr<Subprocess>> helpers_;
};

} // namespace tavrix::test
