/*
 * Runs a JACK client that writes what reaches each play port into a ring buffer and sends it out
 * of the matching mic port a fixed number of samples later. The constructor has ports, delay lines
 * and callbacks in place before activation, since JACK may call process as soon as the client is
 * active. From then on process moves the audio on JACK's thread, until the destructor stops it
 * before the lines are freed.
 */
#include "support/JackLoopback.h"

#include <jack/jack.h>

namespace vesk::test
{

JackLoopback::JackLoopback (const juce::String& clientName, int playbackLatency, int captureLatency)
    : playLatency (playbackLatency),
      micLatency (captureLatency)
{
    jack_status_t status {};
    auto* c = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (c == nullptr)
        return;

    // The path back into the client that played the sound costs one period already.
    const int period = (int) jack_get_buffer_size (c);
    // With latencies of 300 and 212 and a period of 256 the line adds 300 + 212 - 256 = 256
    // samples. A sum below one period would need a negative delay, so the client is closed and
    // isRunning stays false.
    delay = playLatency + micLatency - period;
    if (delay < 0 || playLatency < 0 || micLatency < 0)
    {
        jack_client_close (c);
        return;
    }

    // Physical and terminal, like a driver's ports: JACK then adds their latencies into the
    // total latency it reports for the ports connected to them.
    const auto flags = (unsigned long) (JackPortIsPhysical | JackPortIsTerminal);
    for (int i = 0; i < maxPorts; ++i)
    {
        plays[(size_t) i] = jack_port_register (c, ("play_" + juce::String (i + 1)).toRawUTF8(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | flags, 0);
        mics[(size_t) i] = jack_port_register (c, ("mic_" + juce::String (i + 1)).toRawUTF8(),
                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | flags, 0);
        // The ring must be longer than delay, or the sample to read would already be overwritten.
        // process relies on all lines having the same length.
        lines[(size_t) i].assign ((size_t) (delay + (int) jack_get_buffer_size (c) * 4 + 1), 0.0f);
    }

    client = c;
    declareLatencies (JackCaptureLatency);
    declareLatencies (JackPlaybackLatency);
    jack_set_process_callback (c, processCallback, this);
    jack_set_latency_callback (c, [] (jack_latency_callback_mode_t mode, void* self)
                               { latencyCallback ((int) mode, self); }, this);
    jack_set_xrun_callback (c, [] (void* self)
                            {
                                ++static_cast<JackLoopback*> (self)->xruns;
                                return 0;
                            }, this);
    if (jack_activate (c) != 0)
    {
        // Cleared so that isRunning gives false and the destructor does not close the client
        // again.
        client = nullptr;
        jack_client_close (c);
    }
}

JackLoopback::~JackLoopback()
{
    if (auto* c = static_cast<jack_client_t*> (client))
    {
        jack_deactivate (c);
        jack_client_close (c);
    }
}

juce::String JackLoopback::getName() const
{
    // Asks JACK, which may have altered the requested name if it was taken.
    return client != nullptr ? juce::String (jack_get_client_name (static_cast<jack_client_t*> (client))) : juce::String();
}

void JackLoopback::latencyCallback (int mode, void* self)
{
    static_cast<JackLoopback*> (self)->declareLatencies (mode);
}

// Called again by JACK whenever the graph changes; without it JACK would spread the
// latencies of the connected ports over these ones.
void JackLoopback::declareLatencies (int mode)
{
    // Capture latency goes on the mic ports, playback latency on the play ports.
    const bool capture = mode == JackCaptureLatency;
    jack_latency_range_t range;
    range.min = range.max = (jack_nframes_t) (capture ? micLatency : playLatency);
    for (int i = 0; i < maxPorts; ++i)
        jack_port_set_latency_range (static_cast<jack_port_t*> (capture ? mics[(size_t) i] : plays[(size_t) i]),
                                     capture ? JackCaptureLatency : JackPlaybackLatency, &range);
}

int JackLoopback::processCallback (unsigned int numFrames, void* self)
{
    return static_cast<JackLoopback*> (self)->process ((int) numFrames);
}

int JackLoopback::process (int numFrames)
{
    const auto size = lines[0].size();
    for (int p = 0; p < maxPorts; ++p)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (static_cast<jack_port_t*> (plays[(size_t) p]),
                                                                          (jack_nframes_t) numFrames));
        auto* out = static_cast<float*> (jack_port_get_buffer (static_cast<jack_port_t*> (mics[(size_t) p]),
                                                               (jack_nframes_t) numFrames));
        auto& line = lines[(size_t) p];
        auto w = writeAt;
        for (int j = 0; j < numFrames; ++j)
        {
            // Writing before reading makes a delay of 0 return in[j] itself. size is added because
            // the indexes are unsigned: with size 10, delay 3 and w 1 the read is at (1 + 10 - 3)
            // % 10 = 8.
            line[w] = in[j];
            out[j] = line[(w + size - (size_t) delay) % size];
            w = (w + 1) % size;
        }
    }
    // Moved once a block, after every port has started from the same position.
    writeAt = (writeAt + (size_t) numFrames) % size;
    return 0;
}

} // namespace vesk::test
