/*
 * Makes pictures and a text dump of the program's own interface while no user is at hand. The
 * static picture series and the text dump run straight through and return their success, while the
 * demonstration is a chain of delayed calls on the message thread: session setup, take import,
 * main window pictures, themes, then the window series, which quits the program. The chain shares
 * one heap-held failure flag, so that a picture failing early still decides the return value at
 * the end. It reaches the main component through a guarded context, which has to be tested against
 * null before use, because the component may go between two calls.
 */
#include "ui/main/Snapshots.h"

#include "adr/CueImport.h"
#include "adr/TakeImport.h"
#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/dialogs/ComponentPicture.h"
#include "ui/look/ThemeList.h"
#include "ui/main/AdrActions.h"
#include "ui/main/CheckActions.h"
#include "ui/main/CommandContext.h"
#include "ui/main/CommandIds.h"
#include "ui/main/MainDialogs.h"
#include "ui/main/MixerPane.h"
#include "ui/main/ToolWindows.h"
#include "ui/main/TransportStrip.h"
#include "ui/main/UiTextDump.h"
#include "ui/mixer/MixerView.h"
#include "ui/timeline/SampleEditor.h"
#include "ui/timeline/TimelineView.h"

#include <functional>
#include <iostream>
#include <set>
#include <vector>

namespace vesk
{

namespace
{
/** The context while the window that owns it exists. */
class Safe
{
public:
    // The context is a plain pointer and cannot tell when it dies, so the window component is
    // watched in its place: the SafePointer turns null when that component is deleted, and get()
    // then gives null too.
    explicit Safe (CommandContext& c) : context (&c), window (&c.window.component()) {}
    CommandContext* get() const { return window != nullptr ? context : nullptr; }
    CommandContext* operator->() const { return get(); }
    // Dereferences whatever get() gives, so the caller must have compared with nullptr first in
    // the same call.
    CommandContext& operator*() const { return *get(); }
    bool operator== (std::nullptr_t) const { return get() == nullptr; }
    bool operator!= (std::nullptr_t) const { return get() != nullptr; }

private:
    CommandContext* context;
    juce::Component::SafePointer<juce::Component> window;
};

// Time between two steps of the chains, in which the message loop runs, so that windows opened or
// changed by one step are laid out before the next pictures them.
constexpr int stepDelayMs = 1500;

/** Writes a picture and notes a failure in failed. */
void picture (juce::Component& component, const juce::File& folder, const juce::String& baseName, float scale, bool& failed)
{
    // The flag is only ever set, never cleared, so one failure outlasts later successes.
    if (! writeComponentPicture (component, folder, baseName, scale))
        failed = true;
}

void quitProgram (bool failed)
{
    // There is no instance when the process was not started as a JUCE application; nothing is done
    // then.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
    {
        // The return value has to be in place before quit() ends the message loop; without a
        // failure it stays as it was.
        if (failed)
            app->setApplicationReturnValue (1);
        app->quit();
    }
}

/** Runs step after delay on the message thread while main exists. */
void later (int delayMs, Safe main, std::function<void (CommandContext&)> step)
{
    // The test is made when the timer fires, not when it is set. If the component has gone by
    // then, the step is dropped without a word, and so is whatever the step would have scheduled.
    juce::Timer::callAfterDelay (delayMs, [main, step = std::move (step)] {
        if (main != nullptr)
            step (*main);
    });
}
void demoSteps (Safe safe, const juce::File& folder, std::shared_ptr<bool> failed);

/** Lets a window manager, where one runs, take the window: frame it and give it the size it
    gives it, which the window then has, held for 200 ms. Without one the window is never
    framed, and after 2 s it has the program's own size. */
void letManagerTake (juce::Component& window)
{
    // The wait dispatches messages instead of sleeping, since the news of the frame and of a new
    // size arrives through the message loop. Other pending callbacks can therefore run inside this
    // function.
    auto* messages = juce::MessageManager::getInstance();
    const auto now = [] { return juce::Time::getMillisecondCounter(); };
    const auto start = now();
    // The peer is null while the window is not on the desktop, and its frame size stays absent
    // until the system has reported one, so both have to be there.
    const auto framed = [&window] {
        auto* peer = window.getPeer();
        return peer != nullptr && (bool) peer->getFrameSizeIfPresent();
    };
    // The unsigned difference stays right when the millisecond counter wraps round.
    while (! framed() && now() - start < 2000)
        messages->runDispatchLoopUntil (20);

    const auto sizeOf = [&window] { return juce::Point<int> (window.getWidth(), window.getHeight()); };
    auto size = sizeOf();
    auto heldSince = now();
    // Each change of size starts the 200 ms again. With a frame at 300 ms and a last change at 350
    // ms the wait ends near 550 ms; a size that never settles ends it at 5 s from the start. If
    // the first loop ran out unframed, this one is not entered.
    while (framed() && now() - heldSince < 200 && now() - start < 5000)
    {
        messages->runDispatchLoopUntil (20);
        if (sizeOf() != size)
        {
            size = sizeOf();
            heldSince = now();
        }
    }
}
} // namespace

juce::TopLevelWindow* snapshotTopLevelWindow (const juce::File& folder, const juce::String& titleText,
                                              const juce::String& baseName, bool* written)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
    {
        auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
        if (window == nullptr || ! window->getName().contains (titleText))
            continue;

        // Only a DocumentWindow has a content component to picture. Another kind of window with a
        // matching title is passed over and the search goes on.
        auto* document = dynamic_cast<juce::DocumentWindow*> (window);
        if (document == nullptr || document->getContentComponent() == nullptr)
            continue;

        const bool ok = writeComponentPicture (*document->getContentComponent(), folder, baseName, 2.0f);
        // Set only on a match: when no window fits, the caller's value stays, so the caller
        // chooses what a missing window counts as.
        if (written != nullptr)
            *written = ok;
        // Ending the modal state is carried out later by the message loop, so the pointer returned
        // below should be used at once and not kept.
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (window))
            dialog->exitModalState (0);
        return window;
    }
    return nullptr;
}

//==============================================================================
bool Snapshots::settings (CommandContext& main, const juce::File& folder)
{
    // The panel is never put on the desktop. JUCE components start out invisible, so it is made
    // visible by hand before its tabs are drawn.
    auto panel = main.dialogs.makeSettingsPanel();
    panel->setVisible (true);
    return panel->saveTabSnapshots (folder);
}

bool Snapshots::mainSeries (CommandContext& main, const juce::File& folder)
{
    if (! folder.createDirectory().wasOk())
        return false;

    bool failed = false;
    // Taken before the loop moves the strip, and used twice below: after the floating picture and
    // again after the strip's own window.
    const int rememberedPos = main.window.getStripPos();
    for (int p = 0; p < 3; ++p)
    {
        main.window.placeStrip (p);
        picture (main.window.component(), folder, "main_pos" + juce::String (p), 1.0f, failed);
    }

    auto& strip = main.strip;
    // Sets the strip's size directly, past the main window's layout; the placeStrip call after the
    // picture puts it back into its place.
    strip.setBounds (0, 0, 684, 32);
    picture (strip, folder, "strip_floating", 1.0f, failed);
    main.window.placeStrip (rememberedPos);

    auto& project = main.project;
    // The layouts are pictured with at least four tracks. A session with one track gets three
    // more, and they stay in the session afterwards.
    while (project.session().tracks.size() < 4)
        project.tracks().addTrack();

    const int rememberedPreset = main.window.getLayoutPreset();
    for (int j = 0; j < 3; ++j)
    {
        main.window.setLayout (j, true);
        picture (main.window.component(), folder, "main_layout" + juce::String (j), 1.0f, failed);
    }
    main.window.setLayout (rememberedPreset, true);

    // Read before setStripPos is called and written back after its last call, so that the setting
    // ends with the value it had whatever those calls store.
    const int storedPos = settings::read (settings::transportPos);
    main.window.setStripPos (3);
    if (auto* window = main.window.getStripWindow())
    {
        // Without this wait the size printed and the picture could be those from before the window
        // manager resized the window.
        letManagerTake (*window);
        std::cout << "strip-finestra: " << window->getWidth() << "x" << window->getHeight() << " contenuto " << strip.getWidth()
                  << "x" << strip.getHeight() << std::endl;
        picture (*window, folder, "strip_window", 1.0f, failed);
    }
    // The strip leaves its own window before the setting is written back and the remembered
    // position is applied; this order has to stay.
    main.window.setStripPos (0);
    settings::write (settings::transportPos, storedPos);
    main.window.placeStrip (rememberedPos);
    return ! failed;
}

//==============================================================================
void Snapshots::demo (CommandContext& main, const juce::File& folder, const juce::File& takesFolder, const juce::File& cueList)
{
    // On the heap because the steps run long after this function has returned. It starts as true
    // when the folder cannot be made, and the run then ends with return value 1.
    auto failed = std::make_shared<bool> (! folder.createDirectory().wasOk());
    auto& project = main.project;

    auto values = project.settings();
    values.tcFormat = 1;   // 24 fps
    values.tcStart = 3600.0;
    project.setSettings (values);
    if (! project.session().tracks.empty())
        project.tracks().renameTrack (project.session().tracks.front().id, TRANS ("Guida"));

    juce::StringArray messages;
    adr::ImportResult parsed;
    // Without a readable cue list there is nothing to demonstrate: the message goes to the error
    // stream and the program quits with 1, before any delayed step is set up.
    if (const auto error = adr::readCueListFile (cueList, parsed); error.isNotEmpty())
    {
        std::cerr << error << std::endl;
        quitProgram (true);
        return;
    }
    project.cues().setCues (adr::toCues (parsed, project, project.getSampleRate(), 4.0, messages), true);
    // Positions are sample counts, so seconds are multiplied by the project's rate: at 48000 Hz
    // the two markers lie at 336000 and 1008000.
    project.markers().addMarker ((juce::int64) (project.getSampleRate() * 7.0), "Scena 2");
    project.markers().addMarker ((juce::int64) (project.getSampleRate() * 21.0), "Scena 3");

    int merged = 0;
    const auto found = takes::scanFolder (main.formatManager, takesFolder, merged, 4);
    auto plan = takes::makePlan (project, found, 48000.0);
    // The pictures start from the import's completion, so that the takes are in the session by
    // then. The callback holds the guard and not the context itself, as the main component may be
    // gone when it runs.
    project.cues().importTakes (std::move (plan.files), [safe = Safe (main), folder, failed] (juce::StringArray, int) {
        if (safe != nullptr)
            demoSteps (safe, folder, failed);
    });
}

namespace
{
void demoSteps (Safe safe, const juce::File& folder, std::shared_ptr<bool> failed)
{
    auto& project = safe->project;
    // Marks the second cue as done only if it has a take, so that the pictures show a finished cue
    // beside open ones without claiming one that was never recorded.
    if (const auto& cues = project.session().adrCues; cues.size() > 1 && project.cues().countTakes (cues[1].id) > 0)
        project.cues().setCuesDone ({ cues[1].id }, true);
    // Remembered here and carried through all the nested steps, since the last of them switches
    // themes and has to return to this one.
    const auto themeId = theme::currentThemeId();

    // Each step arranges what the next one pictures, and the delay between them lets the change
    // take effect. The steps are nested so that none can start before the one outside it has run.
    later (stepDelayMs, safe, [safe, folder, failed, themeId] (CommandContext& main) {
        main.project.selector().setCurrentCue (0);
        main.timeline.zoomToFit();
        main.engine.transport.locate ((juce::int64) (main.project.getSampleRate() * 28.0));
        main.window.component().repaint();

        later (stepDelayMs, safe, [safe, folder, failed, themeId] (CommandContext& m) {
            auto& timeline = m.timeline;
            picture (m.window.component(), folder, "main", 2.0f, *failed);
            for (int i = 1; i <= 3; ++i)
            {
                timeline.showDemoState (i);
                timeline.zoomToFit();
                timeline.repaint();
                picture (m.window.component(), folder, "tool" + juce::String (i), 2.0f, *failed);
            }
            // Tool and demonstration state go back to normal before the cue is shown, so that the
            // next picture carries no trace of the tool pictures.
            timeline.setTool (Tool::select);
            timeline.showDemoState (0);
            if (const auto& cues = m.project.session().adrCues; ! cues.empty())
                m.adr.goToCue (cues.front().id);

            later (stepDelayMs, safe, [safe, folder, failed, themeId] (CommandContext& m2) {
                picture (m2.window.component(), folder, "main_cue", 2.0f, *failed);

                // A plain timer instead of later(), which would drop the call silently: here the
                // program is to quit even when the main component has gone.
                juce::Timer::callAfterDelay (200, [safe, folder, failed, themeId] {
                    if (safe == nullptr)
                    {
                        quitProgram (*failed);
                        return;
                    }
                    for (const auto& entry : theme::listThemes())
                    {
                        // One theme is recognised by its name and the other by its id; the rest of
                        // the list is skipped.
                        const bool d5 = entry.name == "Default 5";
                        if (entry.id != "light" && ! d5)
                            continue;
                        theme::applyTheme (entry.id);
                        safe->window.component().resized();
                        safe->window.component().repaint();
                        picture (safe->window.component(), folder, d5 ? "theme_d5" : "theme_light", 2.0f, *failed);
                    }
                    // Put back before the window series, so that its pictures show the theme the
                    // run began with.
                    theme::applyTheme (themeId);
                    if (safe != nullptr)
                        Snapshots::windows (*safe, folder, failed);
                    else
                        quitProgram (*failed);
                });
            });
        });
    });
}
} // namespace

//==============================================================================
void Snapshots::windows (CommandContext& main, const juce::File& folder, std::shared_ptr<bool> failed)
{
    // Lets the series run on its own; coming from the demonstration, the flag already carries the
    // failures of the earlier pictures.
    if (failed == nullptr)
        failed = std::make_shared<bool> (false);

    auto& project = main.project;
    const auto& tracks = project.session().tracks;
    // The second track is preferred, then the first, then 0 for a session without tracks. The clip
    // is looked for on the second track only, so with a single track its id is 0 even if that
    // track holds clips.
    const int trackId = tracks.size() > 1 ? tracks[1].id : tracks.empty() ? 0 : tracks[0].id;
    const juce::int64 clipId = tracks.size() > 1 && ! tracks[1].clips.empty() ? tracks[1].clips.front().id : 0;

    // The steps below capture this guard and the two ids by value, never the references above,
    // which are not to be relied on once this function has returned.
    const Safe safe (main);
    // A window step: the picture of the window whose title holds titleText, then the
    // follow-up while the main component exists.
    const auto shot = [safe, folder, failed] (const char* titleText, const char* baseName, std::function<void (CommandContext&)> then) {
        return [=] {
            // Starts as true because the call leaves it alone when no window matches: a window
            // that did not open leaves out its picture but does not count as a failure.
            bool written = true;
            snapshotTopLevelWindow (folder, TRANS (titleText), baseName, &written);
            if (! written)
                *failed = true;
            if (safe != nullptr && then != nullptr)
                then (*safe);
        };
    };

    // Each entry pictures what the entry before it opened, then closes that and opens the window
    // for the next. Inserting, removing or moving a step therefore means changing its neighbours
    // as well.
    auto steps = std::make_shared<std::vector<std::function<void()>>>();
    steps->push_back ([safe] {
        if (safe == nullptr)
            return;
        if (const auto& cues = safe->project.session().adrCues; ! cues.empty())
            safe->adr.goToCue (cues.front().id);
        safe->window.showAdrWindow();
    });
    steps->push_back (shot ("Cue ZEV - Quillory", "adr_selected", [] (CommandContext& m) {
        m.window.closeAdrWindow();
        m.toolWindows.toggleScriptWindow();
    }));
    steps->push_back (shot ("Lettore copione - Quillory", "script", [] (CommandContext& m) {
        m.toolWindows.script.close();
        m.toolWindows.togglePoolWindow (m.ui);
    }));
    steps->push_back (shot ("Pool dei media - Quillory", "pool", [] (CommandContext& m) {
        m.toolWindows.pool.close();
        m.toolWindows.toggleDirectorWindow();
    }));
    steps->push_back (shot ("Mix del direttore - Quillory", "director", [trackId] (CommandContext& m) {
        m.toolWindows.director.close();
        if (auto* mixer = m.mixerPane.view())
            mixer->openEq (trackId);
    }));
    steps->push_back (shot (" - EQ e compressore", "eq_editor", [clipId] (CommandContext& m) {
        // An id of 0 stands for no clip, and the selection is then emptied instead of holding the
        // 0.
        m.project.selector().setSelectedClips (clipId != 0 ? std::set<juce::int64> { clipId } : std::set<juce::int64> {});
        m.project.sendChangeMessage();
        m.window.openSampleEditor (clipId);
    }));
    // Takes no picture: it only sets a selection in the editor opened by the step before, which
    // the following step shows. A length of 480000 gives a selection from 144000 to 297600.
    steps->push_back ([safe, clipId] {
        if (safe == nullptr)
            return;
        auto* window = safe->toolWindows.sampleEditor.get();
        auto* editor = window != nullptr ? dynamic_cast<SampleEditor*> (window->getContentComponent()) : nullptr;
        if (const auto* clip = safe->project.findClip (clipId); editor != nullptr && clip != nullptr)
            editor->setSelection (clip->length * 30 / 100, clip->length * 62 / 100);
    });
    // The editor stays open here, as the next step pictures it again. The first text button among
    // its children is clicked to change the view; the click is delivered through the message loop,
    // so its effect shows only after the delay. Putting another text button ahead of it would
    // change what is clicked.
    steps->push_back (shot ("Sample Editor - ", "editor_wave", [] (CommandContext& m) {
        if (auto* window = m.toolWindows.sampleEditor.get(); window != nullptr && window->getContentComponent() != nullptr)
            for (auto* child : window->getContentComponent()->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    button->triggerClick();
                    break;
                }
    }));
    steps->push_back (shot ("Sample Editor - ", "editor_spectro", [] (CommandContext& m) {
        m.toolWindows.sampleEditor.close();
        m.commandManager.invokeDirectly (CommandIds::toggleInfoLine, false);
    }));
    steps->push_back (shot ("Info clip (Info Line)", "infoline", [] (CommandContext& m) {
        m.toolWindows.infoLine.close();
        m.dialogs.showSessionSettings();
    }));
    // This step and the next close nothing themselves: a dialog window is dismissed when its
    // picture is taken.
    steps->push_back (shot ("Impostazioni sessione: timecode e ZEV", "dlg_session_settings", [] (CommandContext& m) { m.checks.workflowDialog(); }));
    steps->push_back (shot ("Flusso di lavoro del doppiaggio", "workflow", [] (CommandContext& m) { m.checks.checkSessionDialog(); }));
    // The last window has no follow-up; the empty function is skipped by the null test in shot.
    steps->push_back (shot ("Controllo della sessione", "dlg_check", {}));

    // The runner keeps the steps alive until its last delayed call.
    auto runner = std::make_shared<std::function<void (size_t)>>();
    *runner = [steps, failed, weakRunner = std::weak_ptr<std::function<void (size_t)>> (runner)] (size_t k) {
        // Reached one delay after the last step: with thirteen steps, k is 13 about 19.5 s after
        // the start.
        if (k >= steps->size())
        {
            quitProgram (*failed);
            return;
        }
        (*steps)[k]();
        // The function holds itself only weakly, as a strong pointer would form a cycle that is
        // never freed. The pending timer call holds the strong one, so the runner and its steps go
        // once no further call is set.
        if (auto next = weakRunner.lock())
            juce::Timer::callAfterDelay (stepDelayMs, [next, k] { (*next) (k + 1); });
    };
    (*runner) (0);
}

//==============================================================================
bool Snapshots::dumpTexts (CommandContext& main, const juce::File& file)
{
    auto& commands = main.commandManager;
    // Invoked synchronously (false), so that the commands have run before the desktop is walked
    // below.
    for (const int id : { CommandIds::showAdrWindow, CommandIds::toggleInfoLine, CommandIds::toggleSessionNotes, CommandIds::toggleMtcSync,
                          CommandIds::toggleMidiController, CommandIds::toggleScriptReader, CommandIds::toggleActorHeadphones,
                          CommandIds::toggleDirectorMix, CommandIds::toggleMediaPool })
        commands.invokeDirectly (id, false);

    // The sample editor needs a clip, so it is opened only if the first track has one.
    if (const auto& tracks = main.project.session().tracks; ! tracks.empty() && ! tracks.front().clips.empty())
        main.window.openSampleEditor (tracks.front().clips.front().id);

    UiTextDump dump;
    auto& desktop = juce::Desktop::getInstance();
    // The desktop lists top-level components only; each is handed to the dump as the root of its
    // window.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* component = desktop.getComponent (i))
            dump.addComponent (*component);

    const auto names = main.window.menuBar().getMenuBarNames();
    for (int i = 0; i < 9; ++i)
    {
        // The command target goes along with each menu, whose texts are collected without the menu
        // being opened on screen.
        dump.addMenu (main.window.menuBar().getMenuForIndex (i, names[i]), main.window.commandTarget());
        dump.add ("menubar", names[i]);
    }
    return dump.write (file);
}

} // namespace vesk
