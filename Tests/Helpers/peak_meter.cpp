// A mixer's level meter for the sound tests: records one input only to measure its peaks (25 a second), as
// mixers do for their meters, until it is ended.
//
//   peak_meter <input>

#include <pulse/pulseaudio.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Set in main before the loop runs, because onState reads it only once the context is ready.
const char* device = nullptr;

void onRead(pa_stream* stream, size_t, void*) {
    const void* data = nullptr;
    size_t size = 0;
    // A hole in the stream gives null data with a nonzero size and must still be dropped; size 0
    // means nothing was peeked, so there is nothing to drop.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &size) == 0 && size > 0)
        pa_stream_drop(stream);
}

void onState(pa_context* context, void*) {
    const auto state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        std::fprintf(stderr, "peak_meter: no sound server\n");
        std::_Exit(1);
    }
    // The states on the way to ready also arrive here; a stream can be connected only once the
    // context is ready.
    if (state != PA_CONTEXT_READY) return;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 25, 1};
    pa_stream* stream = pa_stream_new(context, "Peak detect", &spec, nullptr);
    pa_stream_set_read_callback(stream, &onRead, nullptr);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    // One mono float is 4 bytes, so at 25 samples a second the server is asked to deliver each
    // peak by itself, every 40 ms.
    attributes.fragsize = sizeof(float);
    pa_stream_connect_record(stream, device, &attributes,
                             pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: peak_meter <input>\n");
        return 2;
    }
    device = argv[1];
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Level Meter");
    pa_context_set_state_callback(context, &onState, nullptr);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return 1;
    int result = 0;
    // Nothing here quits the loop: the process ends by a signal or by the exit in onState.
    pa_mainloop_run(loop, &result);
    return result;
}
