/*
 * Keeps the buffer sizes in JUCE's device panel translated by rewriting the items of its combo
 * boxes in place. The constructor does it once; after that each change of the device manager posts
 * another pass through the message queue. A pass can be repeated freely, as texts already
 * rewritten no longer match JUCE's pattern.
 */
#include "ui/dialogs/AudioDeviceSelector.h"

namespace vesk
{

AudioDeviceSelector::AudioDeviceSelector (juce::AudioDeviceManager& manager, int minInputChannels, int maxInputChannels,
                                          int minOutputChannels, int maxOutputChannels, bool showMidiInputOptions,
                                          bool showMidiOutputSelector, bool showChannelsAsStereoPairs,
                                          bool hideAdvancedOptionsWithButton)
    : juce::AudioDeviceSelectorComponent (manager, minInputChannels, maxInputChannels, minOutputChannels, maxOutputChannels,
                                          showMidiInputOptions, showMidiOutputSelector, showChannelsAsStereoPairs,
                                          hideAdvancedOptionsWithButton),
      devices (manager)
{
    devices.addChangeListener (&changes);
    relabel();
}

AudioDeviceSelector::~AudioDeviceSelector()
{
    // The manager is held by reference and must still exist here.
    devices.removeChangeListener (&changes);
}

juce::String AudioDeviceSelector::bufferSizeText (const juce::String& juceText)
{
    // JUCE: String (size) + " samples (" + String (ms, 1) + " ms)"
    const auto size = juceText.upToFirstOccurrenceOf (" samples (", false, false);
    // "512 samples (10.7 ms)" gives size "512" and passes; a text without " samples (" comes back
    // whole as size, fails the digits test and is returned unchanged.
    if (size.isEmpty() || ! size.containsOnly ("0123456789") || ! juceText.endsWith (" ms)"))
        return juceText;
    return size + TRANS (" campioni (") + juceText.fromFirstOccurrenceOf (" samples (", false, false);
}

void AudioDeviceSelector::DeviceChanges::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Listeners hear the change newest first, so JUCE's panel fills its lists after this
    // call: the texts are put right once it has.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<AudioDeviceSelector> (&selector)] {
        // The panel may have been deleted before the message arrives.
        if (safe != nullptr)
            safe->relabel();
    });
}

// The boxes may sit at any depth below the panel, so the walk goes through children recursively.
void AudioDeviceSelector::relabel()
{
    std::function<void (juce::Component&)> walk = [&walk] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                for (int i = 0; i < box->getNumItems(); ++i)
                {
                    const auto id = box->getItemId (i);
                    const auto text = box->getItemText (i);
                    const auto ours = bufferSizeText (text);
                    if (ours == text)
                        continue;
                    // Asked first: a box counts its item as chosen only while its text matches.
                    const bool chosen = box->getSelectedId() == id;
                    box->changeItemText (id, ours);
                    // The box still shows the old text; setting the new one matches the item
                    // again, and without a notification the device is not set up anew.
                    if (chosen)
                        box->setText (ours, juce::dontSendNotification);
                }
            walk (*child);
        }
    };
    walk (*this);
}

} // namespace vesk
