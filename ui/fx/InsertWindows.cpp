/*
 * Keeps the editor windows of insert slots and the add-effect dialogs, and passes what the user
 * picks in them on to the plug-in host. A pick travels from the browser's callback through a
 * posted message or a file chooser to host.addBuiltin or host.addFromFile. Those deferred steps
 * watch the shared alive flag through weak pointers and give up once this object is being
 * destroyed. The windows belong to one vector and are matched to slots by address when a slot is
 * removed or the session changes. It all runs on the message thread, without locks.
 */
#include "ui/fx/InsertWindows.h"

#include "ui/dialogs/Dialogs.h"
#include "ui/fx/PluginBrowser.h"
#include "ui/fx/PluginWindow.h"

#include <algorithm>
#include <set>

namespace vesk
{

InsertWindows::InsertWindows (PluginHost& h, juce::KeyListener* keys)
    : host (h),
      commandKeys (keys),
      alive (std::make_shared<bool> (true))
{
    host.setScreen (this);
}

// Clearing the flag comes first, so that messages already posted do nothing when they run later.
// The host is told to drop this screen before the windows are destroyed.
InsertWindows::~InsertWindows()
{
    *alive = false;
    host.setScreen (nullptr);
    closeAllWindows();
}

void InsertWindows::pickAndAdd (std::shared_ptr<TrackLive> strip, juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const std::weak_ptr<bool> weakAlive (alive);
    // lock() gives null once the flag is gone, and the value is already false while the destructor
    // runs. Deferred code must pass this test before it touches host or chooser.
    const auto stillHere = [weakAlive] {
        const auto flag = weakAlive.lock();
        return flag != nullptr && *flag;
    };

    // The adds run from posted messages, after the dialog and its browser are gone.
    PluginBrowser::Callbacks callbacks;
    // The closure holds strip by shared_ptr, so the strip stays alive until the posted message has
    // run.
    callbacks.onBuiltin = [this, strip, stillHere] (BuiltinFx::Kind kind) {
        juce::MessageManager::callAsync ([this, strip, stillHere, kind] {
            if (stillHere())
                host.addBuiltin (strip, kind);
        });
    };
    callbacks.onFile = [this, strip, stillHere] (const juce::File& file) {
        juce::MessageManager::callAsync ([this, strip, stillHere, file] {
            if (stillHere())
                host.addFromFile (strip, file);
        });
    };
    callbacks.onBrowse = [this, strip, stillHere] {
        if (! stillHere())   // the dialog outlived the windows and their host
            return;
        dialogs::FileRequest request;
        request.title = TRANS ("Scegli un plug-in VST3");
        request.patterns = "*.vst3";
        // Directories can be picked as well because a VST3 plug-in may be a bundle, that is, a
        // folder whose name ends in .vst3.
        request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::canSelectDirectories;
        dialogs::chooseFiles (chooser, request, [this, strip, stillHere] (const juce::Array<juce::File>& files) {
            if (stillHere() && ! files.isEmpty() && files.getFirst() != juce::File())
                host.addFromFile (strip, files.getFirst());
        });
    };

    auto browser = std::make_unique<PluginBrowser> (PluginHost::findInstalledVST3(), std::move (callbacks));
    browser->setSize (600, 640);

    // A SafePointer turns null when its dialog is deleted, so closed dialogs are dropped here and
    // the list does not grow with each use.
    browserDialogs.erase (std::remove (browserDialogs.begin(), browserDialogs.end(), nullptr), browserDialogs.end());
    browserDialogs.emplace_back (dialogs::launchWindow (std::move (browser), TRANS ("Aggiungi effetto o plug-in"), parent, true, true));
}

//==============================================================================
void InsertWindows::openEditor (std::shared_ptr<TrackLive> strip, std::shared_ptr<InsertSlot> slot,
                                const juce::String& trackName)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (slot == nullptr || ! slot->ready.load() || slot->processor == nullptr)
        return;

    for (auto& window : windows)
    {
        if (window->slot == slot)
        {
            window->toFront (true);
            return;
        }
    }

    auto title = slot->name;
    if (trackName.isNotEmpty())
        title << "  -  " << trackName;

    // Deleted by a posted message, so that the window outlives its own close handler.
    auto onClose = [this, weakAlive = std::weak_ptr<bool> (alive)] (PluginWindow* closing)
    {
        // The window may have gone by another route before this message runs, for example through
        // insertRemoved; the SafePointer is null then.
        juce::MessageManager::callAsync ([this, weakAlive, window = juce::Component::SafePointer<PluginWindow> (closing)]
        {
            const auto keep = weakAlive.lock();
            if (keep == nullptr || ! *keep || window == nullptr)
                return;

            const auto found = std::find_if (windows.begin(), windows.end(),
                                             [&] (const auto& w) { return w.get() == window.getComponent(); });
            if (found != windows.end())
                windows.erase (found);
        });
    };
    // Through the host, as the mixer does, at the place the slot has in its strip now.
    auto setBypass = [this, weakStrip = std::weak_ptr<TrackLive> (strip), weakSlot = std::weak_ptr<InsertSlot> (slot)] (bool bypass)
    {
        // The index is looked up at the click, since the chain may have changed after the window
        // opened: a slot at index 2 is at index 1 once an insert before it is removed.
        const auto live = weakStrip.lock();
        const auto chain = live != nullptr ? live->currentChain() : nullptr;
        if (chain == nullptr)
            return;
        const auto found = std::find (chain->slots.begin(), chain->slots.end(), weakSlot.lock());
        if (found != chain->slots.end())
            host.setBypass (*live, (int) std::distance (chain->slots.begin(), found), bypass);
    };

    // slot is moved only now, after setBypass has taken its weak pointer from it; moved earlier,
    // it would leave that pointer empty.
    windows.push_back (std::make_unique<PluginWindow> (std::move (slot), title, std::move (onClose), std::move (setBypass)));
    if (commandKeys != nullptr)
        windows.back()->addKeyListener (commandKeys);
}

void InsertWindows::closeStaleWindows (const Session& session)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (windows.empty())
        return;

    std::set<const InsertSlot*> live;
    for (const auto& slot : PluginHost::allSlots (session))
        live.insert (slot.get());

    // Runs from the back so that an erase shifts only windows already checked: erasing index 1 of
    // three moves index 2 into its place.
    for (auto i = windows.size(); i-- > 0;)
        if (live.count (windows[i]->slot.get()) == 0)
            windows.erase (windows.begin() + (std::ptrdiff_t) i);
}

void InsertWindows::closeAllWindows()
{
    JUCE_ASSERT_MESSAGE_THREAD

    windows.clear();

    // Its picks would reach no strip once the windows' owner has gone.
    for (auto& dialog : browserDialogs)
        delete dialog.getComponent();
    browserDialogs.clear();
}

void InsertWindows::insertRemoved (const InsertSlot& slot)
{
    for (auto i = windows.size(); i-- > 0;)
        if (windows[i]->slot.get() == &slot)
            windows.erase (windows.begin() + (std::ptrdiff_t) i);
}

void InsertWindows::chooseType (const juce::StringArray& names, std::function<void (int)> chosen)
{
    juce::PopupMenu menu;
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i]);

    // Item ids start at 1 because the menu reports 0 when it is dismissed. With three names,
    // picking the second gives item 2 and chosen (1); a dismissal calls nothing.
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [weakAlive = std::weak_ptr<bool> (alive), count = names.size(), chosen = std::move (chosen)] (int item)
                        {
                            const auto keep = weakAlive.lock();
                            if (keep != nullptr && *keep && item >= 1 && item <= count)
                                chosen (item - 1);
                        });
}

} // namespace vesk
