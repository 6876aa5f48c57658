/*
 * Builds, loads and edits the insert chains of a session's strips, for built-in effects and VST3
 * plug-ins alike. An added effect becomes a slot that goes through instantiate, which creates the
 * processor, and install, which prepares it as stereo, restores its state and marks it ready; only
 * then is the slot appended. A restored strip works the other way round: its chain is published
 * first and its slots fill in as their loads finish. Adding, removing and moving replace the whole
 * chain with an edited copy, while bypass and readiness are flags changed inside the shared slot.
 * Edits belong on the message thread.
 */
#include "fx/PluginHost.h"

#include "base/BoundedXml.h"
#include "model/Retire.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <climits>
 #include <cstdlib>
#endif

namespace vesk
{

namespace
{
// Every strip of a session, in the order the host walks them.
template <typename Visit>
void forEachStrip (const Session& session, Visit&& visit)
{
    // Each strip is visited once: the tracks' live parts, the master, the aux buses, then the
    // groups. restoreAll, prepareAll and allSlots all walk through here, so a new kind of strip
    // has to be added to this list or its inserts are neither restored nor re-prepared.
    for (auto& track : session.tracks)
        visit (*track.live);
    visit (*session.master);
    for (auto& bus : session.aux)
        visit (*bus);
    for (auto& bus : session.groups)
        visit (*bus);
}

// The slots of the strip's chain, none when it has no chain.
std::vector<std::shared_ptr<InsertSlot>> slotsOf (TrackLive& strip)
{
    // The caller gets a copy of the pointer list, so it can insert, erase or swap without
    // disturbing the chain in use. The slots themselves are shared, not copied.
    const auto chain = strip.currentChain();
    return chain != nullptr ? chain->slots : std::vector<std::shared_ptr<InsertSlot>> {};
}

// Wraps an edited slot list in a new chain and swaps it in as a whole. The published chain is left
// as it was, so a reader that still holds it sees a consistent list.
void publish (TrackLive& strip, std::vector<std::shared_ptr<InsertSlot>> slots)
{
    auto chain = std::make_shared<InsertChain>();
    chain->slots = std::move (slots);
    strip.setChain (std::move (chain));
}

// True when index names a slot; negative ones never do.
bool inside (const std::vector<std::shared_ptr<InsertSlot>>& slots, juce::int64 index)
{
    return index >= 0 && (size_t) index < slots.size();
}

// The format name alone decides. It chooses between the built-in factory and the VST3 loader, and
// exempts a slot from the folder check, since a built-in has no plug-in file.
bool isBuiltin (const juce::PluginDescription& description)
{
    return description.pluginFormatName == BuiltinFx::formatName;
}

// Looks one folder at a time and calls itself for subfolders, down to two levels below the root:
// root/a/b/x.vst3 is found, root/a/b/c/x.vst3 is not. The limit also ends the walk when followed
// links form a loop.
void collectBundles (const juce::File& folder, int depth, juce::Array<juce::File>& found)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::yes))
    {
        const auto file = entry.getFile();
        if (file.getFileName().startsWithChar ('.'))
            continue;

        // The extension is tested before the directory case because a VST3 bundle can itself be a
        // folder: it is listed as one entry and its contents are not searched.
        if (file.hasFileExtension ("vst3"))
            found.add (file);
        else if (entry.isDirectory() && depth < 2)
            collectBundles (file, depth + 1, found);
    }
}

// The path with every symbolic link and "." or ".." resolved; none for a missing file.
juce::File realPath (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // realpath writes at most PATH_MAX bytes, terminator included, into a buffer supplied by the
    // caller. When it fails, or on a platform without this branch, the empty File returned below
    // means that no real path is known.
    char resolved[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::String::fromUTF8 (resolved));
   #endif
    return {};
}

// The maker of the host's slots. Stateless: a VST3 format object is made for every
// instance (the loaded modules are kept by JUCE, not by the format).
class HostInsertMaker : public InsertMaker
{
public:
    // Creates, prepares and restores an instance in one synchronous call, with the rate, block
    // size and realtime mode given by the caller instead of the host's own. It returns null with a
    // message in error on failure; the folder check comes before any plug-in code is loaded.
    std::unique_ptr<juce::AudioProcessor> make (const juce::PluginDescription& description, const juce::String& state,
                                                double rate, int blockSize, bool nonRealtime,
                                                juce::String& error) const override
    {
        std::unique_ptr<juce::AudioProcessor> instance;
        if (isBuiltin (description))
        {
            instance = BuiltinFx::createFromDescription (description);
            if (instance == nullptr)
                error = TRANS ("Effetto integrato sconosciuto.");
        }
        else if (! PluginHost::isInstalledPlugin (description.fileOrIdentifier))
        {
            error = TRANS ("File fuori dalle cartelle VST3 dell'utente e del sistema: ") + description.fileOrIdentifier;
        }
        else
        {
            JUCE_ASSERT_MESSAGE_THREAD
            juce::VST3PluginFormat format;
            instance = format.createInstanceFromDescription (description, rate, blockSize, error);
            if (instance == nullptr && error.isEmpty())
                error = TRANS ("Impossibile caricare il plug-in.");
        }

        if (instance == nullptr)
            return nullptr;

        // The mode is set before prepareStereo calls prepareToPlay, so the processor already knows
        // whether it runs offline when it sets itself up.
        instance->setNonRealtime (nonRealtime);
        error = PluginHost::prepareStereo (*instance, rate, blockSize);
        if (error.isNotEmpty())
            return nullptr;

        // State is applied after preparation, in the same order as install. Text that is empty or
        // is not valid base64 leaves the instance at its defaults and is not reported as an error.
        juce::MemoryBlock bytes;
        if (state.isNotEmpty() && bytes.fromBase64Encoding (state))
            instance->setStateInformation (bytes.getData(), (int) bytes.getSize());
        return instance;
    }

    // Matches the assertion in make: a VST3 instance has to be created on the message thread,
    // while a built-in can be made on another one.
    bool needsMessageThread (const juce::PluginDescription& description) const override
    {
        return ! isBuiltin (description);
    }
};
} // namespace

const InsertMaker& PluginHost::insertMaker()
{
    // One maker serves every slot. Slots keep its plain address, which stays valid because a
    // function-level static lives until the program ends.
    static const HostInsertMaker maker;
    return maker;
}

PluginHost::PluginHost (std::function<double()> rate)
    : deviceRate (std::move (rate)),
      alive (std::make_shared<bool> (true))
{
    // The manager takes ownership of the format object, so nothing here deletes it.
    formatManager.addFormat (new juce::VST3PluginFormat());
}

// Load callbacks hold their own reference to this flag, so they can still read it after the host
// is destroyed and return before touching any member.
PluginHost::~PluginHost()
{
    *alive = false;
}

juce::String PluginHost::prepareStereo (juce::AudioProcessor& instance)
{
    return prepareStereo (instance, deviceRate(), blockSize);
}

// Asks for stereo on the first input and output bus and switches the others off; an effect with a
// side-chain input is thus reduced to 2 in, 2 out. Returns an empty string once the instance is
// prepared, otherwise a message, with the instance left unprepared.
juce::String PluginHost::prepareStereo (juce::AudioProcessor& instance, double rate, int blockSize)
{
    auto layout = instance.getBusesLayout();
    for (int i = 0; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    for (int i = 0; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    instance.setBusesLayout (layout);

    // The resulting channel counts decide, whatever the layout request returned. An instrument
    // with 0 inputs and 2 outputs fails here, as does an effect that stays at 1 in, 1 out.
    if (instance.getTotalNumInputChannels() == 2 && instance.getTotalNumOutputChannels() == 2)
    {
        instance.setRateAndBufferSizeDetails (rate, blockSize);
        instance.prepareToPlay (rate, blockSize);
        return {};
    }

    return TRANS ("Il plug-in non supporta il layout stereo (e' uno strumento o un effetto mono?).");
}

juce::Array<juce::File> PluginHost::vst3Folders()
{
    juce::Array<juce::File> folders;
    const auto paths = juce::VST3PluginFormat().getDefaultLocationsToSearch();
    for (int i = 0; i < paths.getNumPaths(); ++i)
        folders.add (paths[i]);
    return folders;
}

bool PluginHost::isInstalledPlugin (const juce::String& fileOrIdentifier)
{
    // Built-in identifiers and relative names stop here, before a juce::File is made from them,
    // because that class expects an absolute path.
    if (! juce::File::isAbsolutePath (fileOrIdentifier))
        return false;

    // The file the VST3 format opens: juce::File resolves "." and ".." in the text first.
    const juce::File file (fileOrIdentifier);
    const auto real = realPath (file);

    for (const auto& folder : vst3Folders())
    {
        // The path as written is enough when it lies under a VST3 folder. The resolved comparison
        // below covers the other spelling, for instance when the folder or the stored path goes
        // through a symbolic link.
        if (file.isAChildOf (folder))
            return true;

        const auto realFolder = realPath (folder);
        // Both sides must have resolved, since an empty File stands for a failed lookup and must
        // not take part in the comparison.
        if (real != juce::File() && realFolder != juce::File() && real.isAChildOf (realFolder))
            return true;
    }
    return false;
}

// Turns the inserts stored with each strip into live slots. Strips with nothing pending are
// skipped and keep their chain, so a second call does not load anything twice.
void PluginHost::restoreAll (const Session& session)
{
    JUCE_ASSERT_MESSAGE_THREAD

    forEachStrip (session, [this] (TrackLive& strip)
    {
        if (strip.pendingInserts.empty())
            return;

        const auto stored = std::move (strip.pendingInserts);
        // A moved-from container is only promised to be valid, not empty. Clearing it is what
        // makes the early return above work on the next call.
        strip.pendingInserts.clear();

        auto chain = std::make_shared<InsertChain>();
        for (auto& entry : stored)
        {
            auto slot = std::make_shared<InsertSlot>();
            slot->pendingState = entry.state;
            slot->bypass = entry.bypass;
            slot->maker = &insertMaker();

            // Failing to parse does not drop the entry: it becomes a slot with an error, so the
            // other inserts keep their positions and the stored text and state remain in the slot.
            const auto xml = parseBoundedXml (entry.desc);
            if (xml != nullptr && slot->description.loadFromXml (*xml))
            {
                slot->name = slot->description.name;

                // Only code the user installed is loaded, never a file a session points at.
                if (! isBuiltin (slot->description) && ! isInstalledPlugin (slot->description.fileOrIdentifier))
                    slot->error = TRANS ("File fuori dalle cartelle VST3 dell'utente e del sistema: ")
                                  + slot->description.fileOrIdentifier;
            }
            else
            {
                slot->description = {};
                slot->unreadDescription = entry.desc;
                slot->name = "?";
                slot->error = TRANS ("Descrizione del plug-in non valida.");
            }
            chain->slots.push_back (std::move (slot));
        }

        // The chain is published before any slot loads. Slots are shared objects, so an instance
        // that arrives later appears in its place, and the order does not depend on which load
        // finishes first.
        strip.setChain (chain);

        for (auto& slot : chain->slots)
        {
            const auto failed = [this, name = slot->name] (const juce::String& error)
            {
                // install calls this on success too, with an empty message, so the test keeps
                // successful loads silent.
                if (error.isNotEmpty() && onError)
                    onError (TRANS ("Plug-in ") + name + TRANS (" non caricato: ") + error);
            };

            // A description that does not parse says nothing; a plug-in outside the
            // VST3 folders says why it did not load.
            if (slot->error.isEmpty())
                instantiate (slot, failed);
            else if (slot->name != "?")
                failed (slot->error);
        }

        if (onChange)
            onChange();
    });
}

void PluginHost::prepareAll (const Session& session)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const double rate = deviceRate();
    forEachStrip (session, [rate] (TrackLive& strip)
    {
        const auto chain = strip.currentChain();
        if (chain == nullptr)
            return;

        for (auto& slot : chain->slots)
        {
            // A slot still loading is left alone: install asks for the device rate when the
            // instance arrives, so it is prepared at the rate valid by then.
            if (slot == nullptr || ! slot->ready.load() || slot->processor == nullptr)
                continue;

            // The audio thread passes the slot dry while it is being prepared. Released
            // first, because JUCE's VST3 host skips a prepare while it is active at the
            // rate it already holds, which the rate set below makes true: the plug-in
            // itself would never hear of the new rate.
            slot->take();
            slot->processor->releaseResources();
            slot->processor->setRateAndBufferSizeDetails (rate, blockSize);
            slot->processor->prepareToPlay (rate, blockSize);
            slot->release();
        }
    });
}

juce::Array<juce::File> PluginHost::findInstalledVST3()
{
    return findInstalledVST3 (vst3Folders());
}

juce::Array<juce::File> PluginHost::findInstalledVST3 (const juce::Array<juce::File>& roots)
{
    juce::Array<juce::File> found;
    for (const auto& root : roots)
        if (root.isDirectory())
            collectBundles (root, 0, found);

    // Sorted by name without regard to case, whichever root a bundle came from; the same bundle
    // name in two roots gives two entries.
    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension()) < 0;
    });
    return found;
}

void PluginHost::addBuiltin (std::shared_ptr<TrackLive> strip, BuiltinFx::Kind kind, Completion completion)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto slot = std::make_shared<InsertSlot>();
    slot->description = BuiltinFx::describe (kind);
    slot->name = slot->description.name;
    slot->maker = &insertMaker();
    addSlot (std::move (strip), std::move (slot), std::move (completion));
}

void PluginHost::addFromFile (std::shared_ptr<TrackLive> strip, const juce::File& file, Completion completion)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::OwnedArray<juce::PluginDescription> found;
    const auto path = file.getFullPathName();
    for (auto* format : formatManager.getFormats())
        if (format->fileMightContainThisPluginType (path))
            format->findAllTypesForFile (found, path);

    // Instruments are dropped before the count is taken, so a file with one effect and one
    // instrument is added at once, without asking the user to choose.
    juce::Array<juce::PluginDescription> types;
    for (auto* type : found)
        if (! type->isInstrument)
            types.add (*type);

    if (types.isEmpty())
    {
        const auto message = TRANS ("Impossibile usare ") + file.getFileNameWithoutExtension()
                             + TRANS (": plug-in non valido, non compatibile o strumento.");
        if (onError)
            onError (message);
        if (completion)
            completion (message);
        return;
    }

    if (types.size() == 1)
    {
        addType (std::move (strip), types.getReference (0), std::move (completion));
        return;
    }

    if (screen == nullptr)
        return;

    juce::StringArray names;
    for (const auto& type : types)
        names.add (type.name);

    // The chooser may answer after the host is destroyed, so the callback checks the weak flag
    // before using this. A negative or out-of-range choice adds nothing.
    screen->chooseType (names, [this, weakAlive = std::weak_ptr<bool> (alive), types, strip = std::move (strip),
                                completion = std::move (completion)] (int chosen)
                        {
                            const auto keep = weakAlive.lock();
                            if (keep == nullptr || ! *keep || chosen < 0 || chosen >= types.size())
                                return;
                            addType (strip, types.getReference (chosen), completion);
                        });
}

void PluginHost::addType (std::shared_ptr<TrackLive> strip, const juce::PluginDescription& type, Completion completion)
{
    auto slot = std::make_shared<InsertSlot>();
    slot->description = type;
    slot->name = type.name;
    slot->maker = &insertMaker();
    addSlot (std::move (strip), std::move (slot), std::move (completion));
}

void PluginHost::addSlot (std::shared_ptr<TrackLive> strip, std::shared_ptr<InsertSlot> slot, Completion completion)
{
    // The callback owns the strip and the slot, which keeps both alive during an asynchronous
    // load. Only a slot that loaded is appended; a failed one is reported and never enters the
    // chain. install has already called onChange by then, before the slot was in the chain, hence
    // the second call after appending.
    instantiate (slot, [this, strip = std::move (strip), slot, completion = std::move (completion)] (const juce::String& error)
    {
        if (error.isEmpty())
        {
            appendInsert (*strip, slot);
            if (onChange)
                onChange();
        }
        else if (onError)
        {
            onError (TRANS ("Errore su ") + slot->name + ": " + error);
        }

        if (completion)
            completion (error);
    });
}

void PluginHost::appendInsert (TrackLive& strip, std::shared_ptr<InsertSlot> slot)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto slots = slotsOf (strip);
    slots.push_back (std::move (slot));
    publish (strip, std::move (slots));
}

void PluginHost::removeInsert (TrackLive& strip, int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto slots = slotsOf (strip);
    if (! inside (slots, index))
        return;

    // This extra reference keeps the slot alive after it leaves the list, because the screen and
    // retire still need it below.
    auto removed = slots[(size_t) index];
    slots.erase (slots.begin() + index);
    publish (strip, std::move (slots));

    // What shows the slot goes now; any other reference to it is the retired chain's.
    if (screen != nullptr)
        screen->insertRemoved (*removed);

    // The retired old chain holds it too; whichever lets go last frees it, never the audio thread.
    retire (std::move (removed));

    if (onChange)
        onChange();
}

void PluginHost::moveInsert (TrackLive& strip, int index, int delta)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto slots = slotsOf (strip);
    // The sum is formed in 64 bits so that a large delta cannot overflow int before the range
    // check. With three slots, index 2 and delta 1 give 3, which is out of range, and nothing
    // moves.
    if (! inside (slots, index) || ! inside (slots, (juce::int64) index + delta))
        return;

    std::swap (slots[(size_t) index], slots[(size_t) (index + delta)]);
    publish (strip, std::move (slots));

    if (onChange)
        onChange();
}

void PluginHost::setBypass (TrackLive& strip, int index, bool bypass)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto chain = strip.currentChain();
    if (chain == nullptr || ! inside (chain->slots, index))
        return;

    // Bypass is an atomic flag in the shared slot, so it changes in place and no new chain is
    // published.
    chain->slots[(size_t) index]->bypass.store (bypass);

    if (onChange)
        onChange();
}

// A built-in is installed, and its completion run, before this call returns; a plug-in finishes
// later in a callback. Callers must therefore be ready for the completion to run at either time.
void PluginHost::instantiate (std::shared_ptr<InsertSlot> slot, Completion completion)
{
    if (isBuiltin (slot->description))
    {
        install (*slot, BuiltinFx::createFromDescription (slot->description), TRANS ("Effetto integrato sconosciuto."),
                 completion);
        return;
    }

    // The callback shares ownership of the slot, so removing it from its strip during the load
    // does not leave install with a dangling reference.
    formatManager.createPluginInstanceAsync (
        slot->description, deviceRate(), blockSize,
        [this, keepAlive = alive, slot, completion = std::move (completion)] (
            std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error) mutable
        {
            if (! *keepAlive)
                return; // the host is gone: the instance dies here

            install (*slot, std::move (instance), error, completion);
        });
}

void PluginHost::install (InsertSlot& slot, std::unique_ptr<juce::AudioProcessor> instance,
                          const juce::String& error, const Completion& completion)
{
    juce::String message;
    if (instance != nullptr)
        message = prepareStereo (*instance);
    else
        message = error.isNotEmpty() ? error : TRANS ("Impossibile caricare il plug-in.");

    // On failure the slot keeps its pending state and stays not ready; only a successful load
    // consumes the state.
    if (message.isNotEmpty())
    {
        slot.error = message;
        instance.reset();
    }
    else
    {
        if (slot.pendingState.isNotEmpty())
        {
            juce::MemoryBlock state;
            if (state.fromBase64Encoding (slot.pendingState))
                instance->setStateInformation (state.getData(), (int) state.getSize());
            slot.pendingState.clear();
        }

        // The processor is in place before `ready` says so.
        slot.processor = std::move (instance);
        slot.ready.store (true);
    }

    if (onChange)
        onChange();
    if (completion)
        completion (message);
}

std::vector<std::shared_ptr<InsertSlot>> PluginHost::allSlots (const Session& session)
{
    std::vector<std::shared_ptr<InsertSlot>> all;
    forEachStrip (session, [&all] (TrackLive& strip)
    {
        // slotsOf returns a temporary copy of the list, so moving pointers out of it leaves the
        // strip's own chain untouched.
        for (auto& slot : slotsOf (strip))
            all.push_back (std::move (slot));
    });
    return all;
}

} // namespace vesk
