#pragma once

#include "fx/PluginHost.h"
#include "ui/dialogs/Chooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

class PluginWindow;

/** The plug-in host's screen: the inserts' editor windows, at most one per slot, the
    add-effect dialog and the choice among the effect types of one file. It registers with
    the host for as long as it lives; the host must outlive it. Message thread only. */
class InsertWindows : private PluginHost::Screen
{
public:
    /** commandKeys (may be null, must outlive this object) hears the keys of every editor
        window that nothing inside it used: the main window's command keys, so that Space
        plays and the shortcuts work there as in the main window. */
    explicit InsertWindows (PluginHost& host, juce::KeyListener* commandKeys = nullptr);
    ~InsertWindows() override;

    /** Opens the add-effect dialog for the strip, centred on parent (may be null), and
        returns at once. The built-in effect or VST3 file picked there, or chosen through
        its "Sfoglia..." file chooser, is added to the strip in a later turn of the message
        loop, and only while this object exists. */
    void pickAndAdd (std::shared_ptr<TrackLive> strip, juce::Component* parent);

    /** Opens the editor window of the slot of strip, titled with the slot's name and, when
        trackName is not empty, "  -  " and trackName; brings an open window of the slot to
        the front instead. A slot that is null, loading or failed opens nothing. A built-in
        editor's BYPASS sets the flag through the host (PluginHost::setBypass) while the
        slot is in the strip's chain, and does nothing once it has left it. */
    void openEditor (std::shared_ptr<TrackLive> strip, std::shared_ptr<InsertSlot> slot, const juce::String& trackName);

    /** Closes every window whose slot is no longer in a chain of the session's strips. */
    void closeStaleWindows (const Session& session);

    /** Closes every window, the add-effect dialogs included. */
    void closeAllWindows();

    /** The command keys given at construction (null without), for other windows of the mixer. */
    juce::KeyListener* getCommandKeys() const noexcept { return commandKeys; }

private:
    void insertRemoved (const InsertSlot& slot) override;
    void chooseType (const juce::StringArray& names, std::function<void (int)> chosen) override;

    PluginHost& host;
    juce::KeyListener* const commandKeys;
    std::vector<std::unique_ptr<PluginWindow>> windows;
    std::shared_ptr<bool> alive;
    std::vector<juce::Component::SafePointer<juce::DialogWindow>> browserDialogs;   // the add-effect dialogs open
    std::unique_ptr<dialogs::Chooser> chooser;   // the add-effect dialog's "Sfoglia..."

    JUCE_DECLARE_NON_COPYABLE (InsertWindows)
};

} // namespace vesk
