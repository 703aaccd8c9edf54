// Plays a steady 440 Hz tone on the default output until it is ended, as a player app would.
//   tone_player [--name NAME] [--silent]
// --name sets the application name the sound server sees (and files its stream memory under);
// --silent plays zeros: a stream that runs but makes no sound.

#include <pulse/simple.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string name = "Tone Player";
    bool silent = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--silent") == 0)
            silent = true;
        else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc)
            name = argv[++i];
    }
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 44100, 2};
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, name.c_str(), PA_STREAM_PLAYBACK, nullptr, "tone", &spec, nullptr, nullptr, &error);
    if (!stream) return 1;

    constexpr int frames = 441; // 10 ms
    std::vector<float> buffer(frames * 2);
    double phase = 0;
    const double step = 2 * M_PI * 440.0 / spec.rate;
    for (;;) {
        for (int f = 0; f < frames; ++f) {
            const float v = silent ? 0.0f : float(0.5 * std::sin(phase));
            buffer[f * 2] = buffer[f * 2 + 1] = v;
            phase = std::fmod(phase + step, 2 * M_PI);
        }
        if (pa_simple_write(stream, buffer.data(), buffer.size() * sizeof(float), &error) < 0) break;
    }
    pa_simple_free(stream);
    return 0;
}
