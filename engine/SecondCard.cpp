/*
 * Links a second audio device to the main engine through two resampling rings, one for headphones
 * going out and one for a microphone coming in. The main audio thread fills toCard and drains
 * fromCard, while the device callback does the opposite, so each ring has one writer and one
 * reader. Routing, rates and block sizes are shared as atomics. open() registers the object with
 * its own device manager, whose start callback then supplies the card's format, and close() undoes
 * this. Both devices' block sizes set the ring targets, which decide the added delay.
 */
#include "engine/SecondCard.h"

#include "base/BoundedXml.h"
#include "base/Settings.h"

namespace vesk
{

SecondCard::SecondCard()
{
    // The rings get their memory here, before a device exists, because updateFifoTargets() needs
    // their capacity and setMainFormat() may run before open().
    toCard.prepare (2, ResamplingFifo::defaultCapacity);
    fromCard.prepare (1, ResamplingFifo::defaultCapacity);
}

SecondCard::~SecondCard()
{
    // The device callback uses the rings and atomics of this object, so it must be unregistered
    // before they are destroyed. close() asserts the message thread, which binds the destructor to
    // it too.
    close();
}

void SecondCard::loadSettings()
{
    headphones = settings::read (settings::card2Out);
    mic = settings::read (settings::card2In);
    headphonePair = settings::read (settings::card2Pair);
    micChannel = settings::read (settings::card2Mic);
}

void SecondCard::setRouting (const Routing& r) noexcept
{
    headphones = r.headphones;
    mic = r.mic;
    headphonePair = r.pair;
    micChannel = r.micChannel;
    // Only a flag is raised on each ring, since the two audio threads may be reading and writing
    // it at this moment.
    toCard.resetRequested = true;
    fromCard.resetRequested = true;
}

SecondCard::Routing SecondCard::routing() const noexcept
{
    return { headphones.load(), mic.load(), headphonePair.load(), micChannel.load() };
}

void SecondCard::saveSettings()
{
    settings::write (settings::card2Out, headphones.load());
    settings::write (settings::card2In, mic.load());
    settings::write (settings::card2Pair, headphonePair.load());
    settings::write (settings::card2Mic, micChannel.load());

    // JUCE returns no state when no device was explicitly set up; the stored XML then stays as it
    // was.
    if (opened)
        if (auto state = deviceManager.createStateXml())
            settings::write (settings::card2Xml, state->toString());
}

juce::String SecondCard::open()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! opened)
    {
        auto state = parseBoundedXml (settings::read (settings::card2Xml));
        // With a null state JUCE would open the system's default device. An empty DEVICESETUP
        // element names no device, and the false below forbids falling back to the default one.
        if (state == nullptr)
            state = std::make_unique<juce::XmlElement> ("DEVICESETUP");

        deviceManager.initialise (2, 2, state.get(), false, {}, nullptr);
        deviceManager.addAudioCallback (this);
        deviceManager.addChangeListener (this);
        // Set even when no device came up: the manager is then ready for a choice made through
        // getDeviceManager(), and a later open() only checks the result.
        opened = true;
    }

    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return {};

    return TRANS ("Scegli la seconda scheda audio in Impostazioni > Scheda del direttore.");
}

void SecondCard::close()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! opened)
        return;

    // The listener goes first, so that a change message caused by closing does not reach
    // saveSettings().
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();
    opened = false;
}

void SecondCard::setMainFormat (double mainSampleRate, int mainBlockSize)
{
    mainRate = mainSampleRate;
    mainBlock = mainBlockSize;
    updateFifoTargets();
}

int SecondCard::fifoTarget (int mainBlockSize, int cardBlockSize, int capacity)
{
    // Twice the larger block plus 128 samples, but at least 512 and at most a quarter of the ring.
    // Blocks of 512 and 256 give 1152; blocks of 128 and 64 give 384, raised to 512. The upper
    // limit is applied last, so it wins in a small ring.
    const auto t = juce::jmax (512, juce::jmax (mainBlockSize, cardBlockSize) * 2 + 128);
    return juce::jmin (t, capacity / 4);
}

void SecondCard::updateFifoTargets()
{
    // Each device stores its own block size before calling this, so whichever starts last sets
    // targets that fit both.
    const auto a = mainBlock.load(), b = cardBlock.load();
    toCard.target = fifoTarget (a, b, toCard.getCapacity());
    fromCard.target = fifoTarget (a, b, fromCard.getCapacity());
}

juce::String SecondCard::statusText() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return TRANS ("Nessuna seconda scheda aperta.");

    const auto rate = device->getCurrentSampleRate();
    const auto main = mainRate.load();

    auto format = device->getName() + ", " + juce::String (rate / 1000.0, 1) + " kHz, "
                + juce::String (device->getCurrentBufferSizeSamples()) + " " + TRANS ("campioni");
    // Differences of up to 1 Hz count as equal, so a device reporting 48000.5 against 48000 shows
    // no note.
    if (std::abs (rate - main) > 1.0)
        format << " (" << TRANS ("frequenza diversa dalla principale: ricampionata") << ")";

    // The target is a count of samples, turned into time at the main rate: 1152 samples at 48000
    // Hz are 24 ms. The lower bound of 1 prevents a division by zero.
    const auto delayMs = toCard.target.load() * 1000.0 / juce::jmax (main, 1.0);
    const auto delay = TRANS ("Ritardo aggiunto dal collegamento fra le due schede: circa ")
                     + juce::String (delayMs, 0) + " ms";

    // These counters restart in audioDeviceAboutToStart(), so the sum covers the time since the
    // device last started.
    const auto interruptions = toCard.underruns.load() + toCard.resyncs.load()
                             + fromCard.underruns.load() + fromCard.resyncs.load();
    const auto health = interruptions > 0 ? TRANS ("Interruzioni dall'apertura: ") + juce::String (interruptions)
                                          : TRANS ("Le due schede sono agganciate.");

    return format + "\n" + delay + "\n" + health;
}

void SecondCard::pushHeadphones (const float* left, const float* right, int count) noexcept
{
    const float* pair[2] = { left, right };
    toCard.write (pair, count);
}

void SecondCard::pullMic (float* output, int count) noexcept
{
    float* channels[1] = { output };
    // The ratio is source rate over destination rate: a 44100 Hz card read at 48000 Hz gives
    // 0.91875 card samples per main sample. The headphone direction uses the inverse.
    fromCard.read (channels, count, cardRate.load() / juce::jmax (mainRate.load(), 1.0));
}

void SecondCard::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                   float* const* outputs, int numOutputs, int numSamples,
                                                   const juce::AudioIODeviceCallbackContext&)
{
    // JUCE does not promise cleared output buffers, so channels that get no headphone signal would
    // otherwise play leftovers.
    for (int ch = 0; ch < numOutputs; ++ch)
        if (outputs[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputs[ch], numSamples);

    if (mic.load())
    {
        const auto channel = micChannel.load();
        // The stored channel may not exist on the device now open; the block is then not written
        // to the ring.
        if (channel >= 0 && channel < numInputs && inputs[channel] != nullptr)
            fromCard.write (inputs + channel, numSamples);
    }

    if (headphones.load())
    {
        // Pair 1 means the zero-based outputs 2 and 3, so it needs a device with at least four
        // outputs. An incomplete pair stays silent.
        const auto left = 2 * headphonePair.load();
        if (left >= 0 && left + 1 < numOutputs && outputs[left] != nullptr && outputs[left + 1] != nullptr)
            toCard.read (outputs + left, numSamples, mainRate.load() / juce::jmax (cardRate.load(), 1.0));
    }
}

void SecondCard::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    cardRate = device->getCurrentSampleRate();
    cardBlock = device->getCurrentBufferSizeSamples();
    updateFifoTargets();

    toCard.resetRequested = true;
    fromCard.resetRequested = true;
    toCard.underruns = 0;
    toCard.resyncs = 0;
    fromCard.underruns = 0;
    fromCard.resyncs = 0;
}

void SecondCard::changeListenerCallback (juce::ChangeBroadcaster*)
{
    saveSettings();
}

} // namespace vesk
