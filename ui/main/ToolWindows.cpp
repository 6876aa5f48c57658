/*
 * Opens, toggles and tears down the floating windows that belong to the main window. Each window
 * lives in a ToolWindow slot; a toggle usually closes a filled slot, or fills an empty one and
 * gives the new window its content, the command key mappings, a size and a place. The constructor
 * hooks the slots up so that closing refreshes the commands and clears panel, the raw pointer to
 * content that a window owns. Project, engine, main window and command manager are held by
 * reference and must outlive this object.
 */
#include "ui/main/ToolWindows.h"

#include "model/Project.h"
#include "ui/adr/CueMixPanel.h"
#include "ui/adr/DirectorMixPanel.h"
#include "ui/adr/ScriptComponent.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeEditor.h"
#include "ui/main/MainUi.h"
#include "ui/media/PoolComponent.h"
#include "ui/timeline/SampleEditor.h"

namespace vesk
{

namespace
{
/** The notes editor: every change goes into the project's notes; leaving the editor marks
    the session modified. */
class NotesPad : public juce::Component
{
public:
    explicit NotesPad (Project& p) : project (p)
    {
        editor.setMultiLine (true, true);
        editor.setReturnKeyStartsNewLine (true);
        editor.setFont (juce::Font (14.0f));
        editor.setColour (juce::TextEditor::backgroundColourId, theme::colourTable.bg);
        // Loaded before the callbacks exist and without a change message, so opening the pad does
        // not write the notes back into the project.
        editor.setText (project.settings().notes, false);
        editor.onTextChange = [this] { keepNotes(); };
        // The text is kept once more before the commit, so the commit sees the notes as they stand
        // when the focus leaves.
        editor.onFocusLost = [this] {
            keepNotes();
            project.commitViewState();
        };
        addAndMakeVisible (editor);
        setSize (520, 420);
    }

    void paint (juce::Graphics& g) override { g.fillAll (theme::colourTable.panel); }
    void resized() override { editor.setBounds (getLocalBounds().reduced (8)); }

private:
    void keepNotes()
    {
        // The settings go back as a whole: changing a copy leaves the fields other than notes as
        // they were read.
        auto settings = project.settings();
        settings.notes = editor.getText();
        project.setSettings (settings);
    }

    Project& project;
    juce::TextEditor editor;
};
} // namespace

ToolWindows::ToolWindows (Project& p, AudioEngine& e, juce::Component& main, juce::ApplicationCommandManager& c)
    : project (p), engine (e), mainWindow (main), commands (c)
{
    const auto statusChanged = [this] { commands.commandStatusChanged(); };
    for (auto* slot : { &script, &director, &cue, &notes, &pool, &sampleEditor })
        slot->afterClose = statusChanged;

    // The close button commits the view state while the notes window still exists, and only then
    // closes it.
    notes.closeButton = [this] {
        project.commitViewState();
        notes.close();
    };

    infoLine.afterClose = statusChanged;

    // The window owns the panel and deletes it, so the pointer is cleared first; otherwise
    // adrPanel() would hand out a deleted panel.
    adr.beforeClose = [this] { panel = nullptr; };
    adr.afterClose = statusChanged;
}

ToolWindows::~ToolWindows()
{
    // Destroys the windows while the references their contents were built with are still members
    // of a whole object.
    closeAll();
}

void ToolWindows::closeAll()
{
    adr.destroy();
    notes.destroy();
    script.destroy();
    director.destroy();
    cue.destroy();
    themeEditor.destroy();
    infoLine.destroy();
    pool.destroy();
    sampleEditor.destroy();
}

// The slot takes ownership; the returned reference lets the caller add content and limits before
// the window is shown.
BoothWindow& ToolWindows::open (ToolWindow<BoothWindow>& slot, const juce::String& title)
{
    return slot.hold (std::make_unique<BoothWindow> (title, nullptr));
}

// The width and height are the window's own, so they replace a size taken from the content before.
// The window is shown after it has its place, and the commands are refreshed last, when it is
// already open.
void ToolWindows::showCentred (juce::DocumentWindow& window, int width, int height)
{
    window.centreAroundComponent (&mainWindow, width, height);
    window.setVisible (true);
    commands.commandStatusChanged();
}

//==============================================================================
void ToolWindows::toggleScriptWindow()
{
    if (script.isOpen())
        return script.close();

    auto& window = open (script, TRANS ("Lettore copione - Quillory"));
    // The window deletes its content. With false it does not take its size from the component,
    // which has none yet; showCentred() sets it.
    window.setContentOwned (new ScriptComponent (project, engine), false);
    window.setResizeLimits (480, 320, 4000, 3000);
    // Lets the application's shortcuts work while this window, not the main one, has the keyboard.
    window.addKeyListener (commands.getKeyMappings());
    showCentred (window, 900, 520);
}

void ToolWindows::toggleDirectorWindow()
{
    if (director.isOpen())
        return director.close();

    auto& window = open (director, TRANS ("Mix del direttore - Quillory"));
    auto panelOfMix = std::make_unique<DirectorMixPanel> (project, engine);
    // Sized before it is handed over, because true makes the window fit itself to its content.
    panelOfMix->setSize (520, 420);
    window.setContentOwned (panelOfMix.release(), true);
    window.setResizeLimits (360, 240, 1200, 2000);
    window.addKeyListener (commands.getKeyMappings());
    showCentred (window, 520, 420);
}

void ToolWindows::toggleCueWindow()
{
    if (cue.isOpen())
        return cue.close();

    auto& window = open (cue, TRANS ("Cuffie dell'attore - Quillory"));
    window.setContentOwned (new CueMixPanel (engine), false);
    window.setResizable (false, false);
    window.addKeyListener (commands.getKeyMappings());
    showCentred (window, 520, 560);
}

void ToolWindows::toggleThemeEditor()
{
    if (themeEditor.toFront())
        return;

    auto& window = open (themeEditor, TRANS ("Colori del tema - Quillory"));
    window.setContentOwned (new ThemeEditor(), false);
    window.setResizable (false, false);
    window.addKeyListener (commands.getKeyMappings());
    window.centreAroundComponent (&mainWindow, 440, 640);
    window.setVisible (true);
}

void ToolWindows::toggleSessionNotes()
{
    if (notes.isOpen())
        return notes.close();

    // Built here rather than through open(), since this window gets other constructor arguments: a
    // close button as its sole title bar button.
    auto& window = notes.hold (std::make_unique<BoothWindow> (TRANS ("Note di sessione"), nullptr,
                                                              juce::DocumentWindow::closeButton, true));
    window.setResizable (true, false);
    window.setContentOwned (new NotesPad (project), true);
    window.addKeyListener (commands.getKeyMappings());
    // Centred on its parent or the screen, not around the main window.
    window.centreWithSize (520, 420);
    window.setVisible (true);
}

void ToolWindows::toggleInfoLine()
{
    if (infoLine.isOpen())
        return infoLine.close();

    infoLine.hold (std::make_unique<InfoLineWindow> (project)).addKeyListener (commands.getKeyMappings());
    commands.commandStatusChanged();
}

void ToolWindows::togglePoolWindow (MainUi& ui)
{
    if (pool.isOpen())
        return pool.close();

    auto& window = open (pool, TRANS ("Pool dei media - Quillory"));
    // The folder is asked for at each call, not fixed at opening. The other two callbacks hold ui
    // by reference, so ui must outlive the pool window.
    window.setContentOwned (new PoolComponent (
                                project, [this] { return project.files().mediaFolder ("Registrazioni"); }, [&ui] { ui.relinkMedia(); },
                                [&ui] (const juce::String& text) { ui.warn (text); }),
                            true);
    window.setResizeLimits (640, 240, 4000, 2000);
    window.addKeyListener (commands.getKeyMappings());
    showCentred (window, 980, 380);
}

void ToolWindows::openSampleEditor (juce::int64 clipId, std::function<void (const juce::String&)> message,
                                    std::function<void()> loopChanged)
{
    const auto* clip = project.findClip (clipId);
    // Checked before the slot is touched: a refused clip leaves an editor that is already open as
    // it was.
    if (clip == nullptr || clip->asset == nullptr || clip->asset->missing)
    {
        if (message != nullptr)
            message (TRANS ("Il file di questo clip non e' stato trovato: ricollegalo con File > Ricollega i media."));
        return;
    }

    auto& window = open (sampleEditor, TRANS ("Sample Editor - ") + clip->asset->name);
    // The editor gets the clip's id, not the pointer found above. message is moved only here,
    // after the refusal had its chance to use it.
    auto* editor = new SampleEditor (project, engine, clipId, std::move (message));
    editor->loopChanged = std::move (loopChanged);
    // Another session has other clips under the same ids: the window goes with its session.
    editor->sessionGone = [this, safe = juce::Component::SafePointer<BoothWindow> (&window)] {
        // The close would delete the editor whose callback is still running, so it is posted. If
        // the window has been closed or replaced by then, the pointer is null and a newer editor
        // stays open; a null pointer also keeps the call from touching this after the destructor
        // has destroyed the windows.
        juce::MessageManager::callAsync ([this, safe] {
            if (safe != nullptr)
                sampleEditor.close();
        });
    };
    window.setContentOwned (editor, true);
    window.setResizeLimits (720, 300, 4000, 2000);
    window.addKeyListener (commands.getKeyMappings());
    showCentred (window, 980, 420);
}

//==============================================================================
void ToolWindows::showAdrWindow (AdrPanel::Actions actions)
{
    // With the window already open the new actions are dropped; its panel keeps those it was built
    // with.
    if (adr.toFront())
        return;

    auto& window = adr.hold (std::make_unique<AdrWindow> (nullptr));
    panel = new AdrPanel (project, std::move (actions));
    window.setContentOwned (panel, false);
    window.addKeyListener (commands.getKeyMappings());
    window.centreAroundComponent (&mainWindow, 1060, 640);
    window.setVisible (true);
    commands.commandStatusChanged();
}

void ToolWindows::closeAdrWindow()
{
    adr.close();
}

} // namespace vesk
