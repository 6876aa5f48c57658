#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace vesk
{

/** JUCE's audio device panel with the buffer sizes named in the interface's language
    ("512 campioni (10.7 ms)"): JUCE writes them in English, outside its translation lookup,
    and writes them again whenever the device changes. Message thread. */
class AudioDeviceSelector : public juce::AudioDeviceSelectorComponent
{
public:
    AudioDeviceSelector (juce::AudioDeviceManager& manager, int minInputChannels, int maxInputChannels,
                         int minOutputChannels, int maxOutputChannels, bool showMidiInputOptions,
                         bool showMidiOutputSelector, bool showChannelsAsStereoPairs, bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSelector() override;

    /** The buffer-size text of JUCE's list in the installed language; other texts as they are. */
    static juce::String bufferSizeText (const juce::String& juceText);

private:
    /** Hears the device manager's changes (JUCE's panel is a listener of its own). */
    struct DeviceChanges : juce::ChangeListener
    {
        explicit DeviceChanges (AudioDeviceSelector& s) : selector (s) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        AudioDeviceSelector& selector;
    };

    void relabel();

    juce::AudioDeviceManager& devices;
    DeviceChanges changes { *this };
};

} // namespace vesk
