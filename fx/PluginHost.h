#pragma once

#include "fx/BuiltinFx.h"
#include "model/Session.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** Owns the creation of every insert's processor: built-in effects at once, VST3
    plug-ins through the format manager in a later turn of the message loop, each forced
    to a stereo layout and prepared at the device rate with blocks of 2048 samples. It
    adds, removes, moves and bypasses inserts, re-creates a session's stored inserts after
    a load, prepares every loaded processor again after a change of device rate and lists
    the installed VST3 bundles. What shows inserts on screen listens through Screen.

    Chains live in the strips (TrackLive): the host only builds new chains and installs
    them with TrackLive::setChain; a slot enters a chain only once its processor runs.
    The processors it makes are the live ones; every slot it makes names the host's maker
    (insertMaker), which makes the offline renders' own instances from the same
    descriptions. Message thread only, but for insertMaker's built-in path. */
class PluginHost
{
public:
    /** Largest block a processor is prepared for: the engine's largest sub-block. */
    static constexpr int blockSize = 2048;

    /** deviceRate answers the audio device's current sample rate. */
    explicit PluginHost (std::function<double()> deviceRate);
    ~PluginHost();

    /** Called after a processor was installed (or failed), after an add, remove, move or
        bypass and after a strip's inserts were restored. May be empty. */
    std::function<void()> onChange;

    /** What the host asks of the screen, set by the layer that shows inserts. */
    class Screen
    {
    public:
        virtual ~Screen() = default;

        /** The slot has left its strip's chain: whatever shows it goes now. */
        virtual void insertRemoved (const InsertSlot& slot) = 0;

        /** A file holds several effect types: offers their names; chosen gets the index
            picked, and is never called when the offer is dismissed. */
        virtual void chooseType (const juce::StringArray& names, std::function<void (int)> chosen) = 0;
    };

    /** Sets the screen, or none with null. It must clear itself before it goes. */
    void setScreen (Screen* screen) noexcept { this->screen = screen; }

    /** Called with a finished user message when an add or a restore fails. May be empty. */
    std::function<void (const juce::String&)> onError;

    /** Told the error text of an add: empty on success. */
    using Completion = std::function<void (const juce::String&)>;

    /** Adds a built-in effect of the kind at the end of the strip's chain. The effect is
        created, prepared and appended before this returns; completion (may be empty) is
        called with the error text. */
    void addBuiltin (std::shared_ptr<TrackLive> strip, BuiltinFx::Kind kind, Completion completion = {});

    /** Adds the plug-in of a .vst3 file or bundle at the end of the strip's chain,
        instruments left out: one effect type is added at once, several are offered through
        the screen (dismissing the offer, or no screen, adds nothing and calls nothing). The
        plug-in is created in
        a later turn of the message loop; completion (may be empty) then gets the error
        text. A file with no usable type calls onError and completion at once. */
    void addFromFile (std::shared_ptr<TrackLive> strip, const juce::File& file, Completion completion = {});

    /** Publishes a copy of the strip's chain with the slot at its end; no onChange. */
    void appendInsert (TrackLive& strip, std::shared_ptr<InsertSlot> slot);

    /** Removes the slot at index and tells the screen; the slot and its processor are destroyed on the message
        thread once the retire delay has passed. An index outside the chain does nothing. */
    void removeInsert (TrackLive& strip, int index);

    /** Swaps the slot at index with the one at index + delta; nothing when either lies
        outside the chain. */
    void moveInsert (TrackLive& strip, int index, int delta);

    /** Sets the bypass flag of the slot at index in the published chain (a failed slot's
        too, so that it is saved); nothing when the index lies outside the chain. */
    void setBypass (TrackLive& strip, int index, bool bypass);

    /** Forces a stereo layout (first input and output bus stereo, the others disabled)
        and prepares the processor at the device rate with blocksSize; "" on success,
        else the message that the plug-in cannot work in stereo. */
    juce::String prepareStereo (juce::AudioProcessor& instance);

    /** As prepareStereo, at the given rate and block size. */
    static juce::String prepareStereo (juce::AudioProcessor& instance, double rate, int blockSize);

    /** The maker of every slot the host makes: built-in effects on any thread, VST3
        plug-ins (only those isInstalledPlugin accepts) on the message thread. */
    static const InsertMaker& insertMaker();

    /** For every strip (tracks, master, aux, groups) with stored inserts: replaces its
        chain by one new slot per stored insert, in order, with its state and bypass, and
        starts creating the processors; a description that does not parse leaves the
        slot named "?" with an error and is never instantiated. A session names its
        plug-ins but does not ship them: a plug-in whose file lies outside the VST3
        folders (vst3Folders) is never loaded, and its slot fails with "Plug-in ... non
        caricato: ...". Strips without stored inserts keep their chain. */
    void restoreAll (const Session& session);

    /** The folders where VST3 plug-ins are installed: the user's and the system's. */
    static juce::Array<juce::File> vst3Folders();

    /** The .vst3 files and bundles in the VST3 folders, sorted by name ignoring case. */
    static juce::Array<juce::File> findInstalledVST3();

    /** The .vst3 files and bundles in these roots and up to two folder levels below them
        (bundles are not entered, names beginning with '.' skipped, missing roots add
        nothing), sorted by name without extension, ignoring case. */
    static juce::Array<juce::File> findInstalledVST3 (const juce::Array<juce::File>& roots);

    /** True when the plug-in file (a .vst3 bundle) named by a description lies inside
        one of the VST3 folders: its absolute path (with "." and ".." resolved, as the
        VST3 format reads it) is under one of them, or its real path is under the real
        path of one of them. Links inside a VST3 folder are the user's own. */
    static bool isInstalledPlugin (const juce::String& fileOrIdentifier);

    /** Prepares every ready processor of every strip again at the device rate with
        blockSize (bypassed ones included), each released first and while no other
        thread runs it. */
    void prepareAll (const Session& session);

    /** Every slot in the chains of the session's strips (tracks, master, aux, groups). */
    static std::vector<std::shared_ptr<InsertSlot>> allSlots (const Session& session);

private:
    /** Creates the slot's processor and appends the slot to the strip, or reports why not. */
    void addSlot (std::shared_ptr<TrackLive> strip, std::shared_ptr<InsertSlot> slot, Completion completion);
    void addType (std::shared_ptr<TrackLive> strip, const juce::PluginDescription& type, Completion completion);

    void instantiate (std::shared_ptr<InsertSlot> slot, Completion completion);
    void install (InsertSlot& slot, std::unique_ptr<juce::AudioProcessor> instance, const juce::String& error,
                  const Completion& completion);

    std::function<double()> deviceRate;
    juce::AudioPluginFormatManager formatManager;
    Screen* screen = nullptr;
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};

} // namespace vesk
