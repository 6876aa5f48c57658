// The actor's headphones: the programme taken from the master, the countdown beeps, the
// director's talkback and the outputs that carry them. The audio-thread parts never wait,
// allocate or build a string.

#include "dsp/DbLaw.h"
#include "base/Plural.h"
#include "dsp/MeterAtomic.h"
#include "engine/AudioEngine.h"

#include <cmath>

namespace vesk
{

// Returns an empty string on success and otherwise the message to show. Pairs count from zero, so
// pair 1 needs four outputs.
juce::String AudioEngine::enableCueOutputs (int pair)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return TRANS ("Nessun dispositivo audio aperto.");

    const int available = device->getOutputChannelNames().size();
    const int needed = 2 * pair + 2;
    if (available < needed)
        return TRANS ("La scheda audio ha solo ")
               + counted (available, TRANS (" uscita: per le cuffie dell'attore ne servono almeno "),
                          TRANS (" uscite: per le cuffie dell'attore ne servono almeno "))
               + juce::String (needed) + ".";

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    // All outputs from the first up to the pair are opened, not just the pair. The callback
    // receives only the active channels, packed together, so a gap would shift the indexes that
    // routeCueOutputs works out from the pair.
    setup.outputChannels.setRange (0, needed, true);
    return deviceManager.setAudioDeviceSetup (setup, true);
}

// Copies the programme rather than working in place, because the headphone level and the duck must
// not reach the master. The two levels are in dB, so their gains multiply: -6 dB with a duck of
// -12 dB gives -18 dB.
void AudioEngine::takeHeadphoneProgramme (int n) noexcept
{
    float gain = dbToGain (cue.levelDb.load());
    if (cue.talkbackHeld.load())
        gain *= dbToGain (cue.duckDb.load());

    const auto& from = cue.separateMix.load() ? cueSource : master;
    for (int ch = 0; ch < 2; ++ch)
    {
        cueBuffer.copyFrom (ch, 0, from, ch, 0, n);
        cueBuffer.applyGain (ch, 0, n, gain);
    }
    // Tells renderCueOutputs to keep this buffer and add to it.
    cueFilled = true;
}

void AudioEngine::addBeeps (juce::int64 position, int n) noexcept
{
    const int count = juce::jlimit (0, CueOutputs::maxBeeps, cue.beepCount.load());
    if (count == 0)
        return;

    const double fs = deviceRate.load();
    // At 48000 Hz a beep lasts 4800 samples with fades of 240 at both ends. The fade is at least
    // one sample because it is a divisor below.
    const auto length = (juce::int64) (fs * 0.1);
    const auto fade = juce::jmax ((juce::int64) 1, (juce::int64) (fs * 0.005));
    // The programme leaves the render late by this latency, so the beeps are moved by the same
    // amount to stay in step with it.
    const auto outputDelay = (juce::int64) latency.load();
    const bool toHeadphones = cue.enabled.load();
    const float beepGain = dbToGain (cue.beepLevelDb.load());

    float* l = master.getWritePointer (0);
    float* r = master.getWritePointer (1);
    float* cl = cueBuffer.getWritePointer (0);
    float* cr = cueBuffer.getWritePointer (1);

    for (int b = 0; b < count; ++b)
    {
        const auto start = cue.beeps[(size_t) b].load() + outputDelay;
        // Cuts the beep to this sub-block. With the delayed start at 10300, position 10240 and n
        // of 128, it fills samples 60 to 127. A beep that lies wholly outside gives last at or
        // below first, and the loop does not run.
        const auto first = juce::jmax ((juce::int64) 0, start - position);
        const auto last = juce::jmin ((juce::int64) n, start + length - position);
        for (auto i = first; i < last; ++i)
        {
            // Phase and envelope both follow from the distance to the beep's start, so a beep
            // split over several sub-blocks joins without a click and no state is kept.
            const auto g = position + i - start;
            double e = 1.0;
            if (g < fade)
                e = (double) g / (double) fade;
            else if (g > length - fade)
                e = (double) (length - g) / (double) fade;
            const auto s = (float) (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) g / fs) * e * 0.35);
            l[i] += s;
            r[i] += s;
            if (toHeadphones)
            {
                cl[i] += s * beepGain;
                cr[i] += s * beepGain;
            }
        }
    }
}

// Runs after renderBlock, when the buffer holds the programme and beeps or is marked unfilled.
// Talkback is added last, so the duck lowers the programme but not the voice.
void AudioEngine::renderCueOutputs (int n, const float* const* inputs, int numInputs, int offset) noexcept
{
    if (! cue.enabled.load())
        return;

    if (! cueFilled)
        cueBuffer.clear (0, n);

    const bool held = cue.talkbackHeld.load();
    const float talkGain = dbToGain (cue.talkbackDb.load());
    if (secondCard.micOnCard())
    {
        // Read even when not held, so that the card's FIFO keeps moving.
        secondCard.pullMic (talkbackScratch.data(), n);
        if (held)
            for (int ch = 0; ch < 2; ++ch)
                cueBuffer.addFrom (ch, 0, talkbackScratch.data(), n, talkGain);
    }
    else if (held && inputs != nullptr)
    {
        const int channel = cue.talkbackInput.load();
        // The chosen channel may not exist on the current device, in which case the talkback is
        // left out. These are the device's own pointers, so the offset is added here.
        if (juce::isPositiveAndBelow (channel, numInputs) && inputs[channel] != nullptr)
            for (int ch = 0; ch < 2; ++ch)
                cueBuffer.addFrom (ch, 0, inputs[channel] + offset, n, talkGain);
    }

    if (secondCard.headphonesOnCard())
        secondCard.pushHeadphones (cueBuffer.getReadPointer (0), cueBuffer.getReadPointer (1), n);

    // Measured after the talkback is added, so the meters show the sum sent to the headphones.
    const float peakL = cueBuffer.getMagnitude (0, 0, n);
    const float peakR = cueBuffer.getMagnitude (1, 0, n);
    raiseMeterTo (cue.peakL, peakL);
    raiseMeterTo (cue.peakR, peakR);
}

void AudioEngine::routeCueOutputs (float* const* outputs, int numOutputChannels, int offset, int n) noexcept
{
    // When the second card carries the headphones they have already been pushed there, and the
    // main device's outputs keep the master or silence.
    if (! cue.enabled.load() || secondCard.headphonesOnCard())
        return;

    // Pair 1 is channels 2 and 3. Each side is tested separately, so a device with an odd number
    // of outputs still gets the left one.
    const int first = 2 * cue.pair.load();
    for (int ch = 0; ch < 2; ++ch)
        if (juce::isPositiveAndBelow (first + ch, numOutputChannels) && outputs[first + ch] != nullptr)
            juce::FloatVectorOperations::copy (outputs[first + ch] + offset, cueBuffer.getReadPointer (ch), n);
}

} // namespace vesk
