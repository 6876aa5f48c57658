/*
 * Runs a JACK client whose process callback measures its inputs and fills its outputs, while the
 * test's thread steers and reads it through atomics. The setters leave values that the callback
 * picks up in a later period; peaks and click positions come back the same way, the positions
 * through a ring buffer. The client pointer is set only after activation succeeded, so a null one
 * marks a probe that never ran, and the getters then answer with empty or zero.
 */
#include "support/JackProbe.h"

#include <jack/jack.h>

#include <cmath>
#include <unistd.h>

namespace vesk::test
{

JackProbe::JackProbe (const juce::String& clientName, int numInputs, int numOutputs, Hook perPeriod)
    : numIns (juce::jlimit (0, maxPorts, numInputs)),
      numOuts (juce::jlimit (0, maxPorts, numOutputs)),
      hook (std::move (perPeriod))
{
    jack_status_t status {};
    // With JackNoStartServer the open fails when no server is running, rather than starting one;
    // the probe is then left with a null client.
    auto* c = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (c == nullptr)
        return;

    for (int i = 0; i < numIns; ++i)
        inputs[(size_t) i] = jack_port_register (c, ("in_" + juce::String (i + 1)).toRawUTF8(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    for (int i = 0; i < numOuts; ++i)
        outputs[(size_t) i] = jack_port_register (c, ("out_" + juce::String (i + 1)).toRawUTF8(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

    // Taken before activation, since process() divides by the rate from its first period on.
    rate = (double) jack_get_sample_rate (c);
    jack_set_process_callback (c, processCallback, this);
    jack_set_xrun_callback (c, [] (void* self)
                            {
                                ++static_cast<JackProbe*> (self)->xruns;
                                return 0;
                            }, this);
    if (jack_activate (c) != 0)
    {
        jack_client_close (c);
        return;
    }
    client = c;
}

JackProbe::~JackProbe()
{
    if (auto* c = static_cast<jack_client_t*> (client))
    {
        // Deactivating stops the process callback, which uses this object's members, before they
        // are destroyed.
        jack_deactivate (c);
        jack_client_close (c);
    }
}

juce::String JackProbe::getName() const
{
    return client != nullptr ? juce::String (jack_get_client_name (static_cast<jack_client_t*> (client))) : juce::String();
}

double JackProbe::getSampleRate() const
{
    return client != nullptr ? rate : 0.0;
}

int JackProbe::getBlockSize() const
{
    return client != nullptr ? (int) jack_get_buffer_size (static_cast<jack_client_t*> (client)) : 0;
}

float JackProbe::takeInputPeak (int port) noexcept
{
    return juce::isPositiveAndBelow (port, maxPorts) ? peaks[(size_t) port].exchange (0.0f) : 0.0f;
}

void JackProbe::setOutputTone (float level, double hz) noexcept
{
    toneHz = hz;
    toneLevel = level;
}

void JackProbe::setOutputClicks (float level, int period) noexcept
{
    clickLevel = level;
    clickPeriod = std::max (0, period);
}

std::vector<int> JackProbe::takeClickArrivals (float threshold)
{
    // Applies to the periods processed from now on; the entries returned below were logged under
    // the earlier threshold.
    arrivalThreshold = threshold;
    const int written = arrivalsWritten.load();
    // A reader too far behind skips to the entries still in the ring: with 5000 written and none
    // read, it starts at 904 and returns 4096.
    int read = std::max (arrivalsRead.load(), written - clickLogSize);
    std::vector<int> result;
    for (; read < written; ++read)
        result.push_back (arrivals[(size_t) (read % clickLogSize)].load());
    arrivalsRead = written;
    return result;
}

int JackProbe::processCallback (unsigned int numFrames, void* self)
{
    return static_cast<JackProbe*> (self)->process ((int) numFrames);
}

int JackProbe::process (int numFrames)
{
    for (int i = 0; i < numIns; ++i)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (static_cast<jack_port_t*> (inputs[(size_t) i]),
                                                                          (jack_nframes_t) numFrames));
        float peak = 0.0f;
        for (int j = 0; j < numFrames; ++j)
            peak = std::max (peak, std::abs (in[j]));
        auto& stored = peaks[(size_t) i];
        // Raises the stored peak without losing a reset: if takeInputPeak() swaps in 0 meanwhile,
        // the exchange fails, reloads old and tries again.
        for (auto old = stored.load(); peak > old && ! stored.compare_exchange_weak (old, peak);)
        {
        }
    }

    const int period = clickPeriod.load();
    if (period > 0 && numIns > 0)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (static_cast<jack_port_t*> (inputs[0]),
                                                                          (jack_nframes_t) numFrames));
        const float threshold = arrivalThreshold.load();
        for (int j = 0; j < numFrames; ++j)
            if (std::abs (in[j]) > threshold)
            {
                const int at = arrivalsWritten.load (std::memory_order_relaxed);
                // With frame 1000, j 10 and period 480, this logs 1010 % 480 = 50.
                arrivals[(size_t) (at % clickLogSize)].store ((int) ((frame + j) % period), std::memory_order_relaxed);
                // Stored with release after the slot is filled, so a reader that sees the new
                // count also sees the entry.
                arrivalsWritten.store (at + 1, std::memory_order_release);
            }
    }

    const auto level = toneLevel.load();
    const auto click = clickLevel.load();
    const auto increment = 2.0 * juce::MathConstants<double>::pi * toneHz.load() / rate;
    for (int i = 0; i < numOuts; ++i)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (static_cast<jack_port_t*> (outputs[(size_t) i]),
                                                               (jack_nframes_t) numFrames));
        if (period > 0)
        {
            for (int j = 0; j < numFrames; ++j)
                out[j] = (frame + j) % period == 0 ? click : 0.0f;
            continue;
        }
        auto p = phase;
        for (int j = 0; j < numFrames; ++j, p += increment)
            out[j] = level * (float) std::sin (p);
    }
    // Advanced once per period, after every port has started from the same phase, so the outputs
    // match and the sine runs on unbroken. The wrap at 2 pi keeps the value small.
    phase = std::fmod (phase + increment * numFrames, 2.0 * juce::MathConstants<double>::pi);
    frame += numFrames;

    if (hook)
        hook (numFrames);
    return 0;
}

juce::String uniqueJackClientName (const juce::String& prefix)
{
    static std::atomic<int> counter { 0 };
    return prefix + "-" + juce::String ((int) getpid()) + "-" + juce::String (++counter);
}

} // namespace vesk::test
