#include "ui/main/Snapshots.h"

#include "adr/CueImport.h"
#include "adr/TakeImport.h"
#include "base/Settings.h"
#include "model/Project.h"
#include "ui/dialogs/ComponentPicture.h"
#include "ui/look/ThemeList.h"
#include "ui/main/CommandIds.h"
#include "ui/main/MainComponent.h"
#include "ui/main/UiTextDump.h"
#include "ui/mixer/MixerView.h"
#include "ui/timeline/SampleEditor.h"

#include <functional>
#include <iostream>
#include <set>
#include <vector>

namespace vesk
{

namespace
{
using Safe = juce::Component::SafePointer<MainComponent>;

constexpr int stepDelayMs = 1500;

/** Writes a picture and notes a failure in failed. */
void picture (juce::Component& component, const juce::File& folder, const juce::String& baseName, float scale, bool& failed)
{
    if (! writeComponentPicture (component, folder, baseName, scale))
        failed = true;
}

void quitProgram (bool failed)
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
    {
        if (failed)
            app->setApplicationReturnValue (1);
        app->quit();
    }
}

/** Runs step after delay on the message thread while main exists. */
void later (int delayMs, Safe main, std::function<void (MainComponent&)> step)
{
    juce::Timer::callAfterDelay (delayMs, [main, step = std::move (step)] {
        if (main != nullptr)
            step (*main);
    });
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

        auto* document = dynamic_cast<juce::DocumentWindow*> (window);
        if (document == nullptr || document->getContentComponent() == nullptr)
            continue;

        const bool ok = writeComponentPicture (*document->getContentComponent(), folder, baseName, 2.0f);
        if (written != nullptr)
            *written = ok;
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (window))
            dialog->exitModalState (0);
        return window;
    }
    return nullptr;
}

//==============================================================================
bool Snapshots::settings (MainComponent& main, const juce::File& folder)
{
    auto panel = main.getDialogs().makeSettingsPanel();
    panel->setVisible (true);
    return panel->saveTabSnapshots (folder);
}

bool Snapshots::mainSeries (MainComponent& main, const juce::File& folder)
{
    if (! folder.createDirectory().wasOk())
        return false;

    bool failed = false;
    const int rememberedPos = main.stripPos;
    for (int p = 0; p < 3; ++p)
    {
        main.stripPos = p;
        main.layoutContent();
        picture (main, folder, "main_pos" + juce::String (p), 1.0f, failed);
    }

    auto& strip = main.getStrip();
    main.stripPos = 3;
    strip.setBounds (0, 0, 684, 32);
    picture (strip, folder, "strip_floating", 1.0f, failed);
    main.stripPos = rememberedPos;
    main.layoutContent();

    auto& project = main.getProject();
    while (project.session.tracks.size() < 4)
        project.addTrack();

    const int rememberedPreset = main.getLayoutPreset();
    for (int j = 0; j < 3; ++j)
    {
        main.setLayout (j, true);
        picture (main, folder, "main_layout" + juce::String (j), 1.0f, failed);
    }
    main.setLayout (rememberedPreset, true);

    const int storedPos = settings::read (settings::transportPos);
    main.setStripPos (3);
    if (auto* window = main.getStripWindow())
    {
        std::cout << "strip-finestra: " << window->getWidth() << "x" << window->getHeight() << " contenuto " << strip.getWidth()
                  << "x" << strip.getHeight() << std::endl;
        picture (*window, folder, "strip_window", 1.0f, failed);
    }
    main.setStripPos (0);
    settings::write (settings::transportPos, storedPos);
    main.stripPos = rememberedPos;
    main.layoutContent();
    return ! failed;
}

//==============================================================================
void Snapshots::demo (MainComponent& main, const juce::File& folder, const juce::File& takesFolder, const juce::File& cueList)
{
    auto failed = std::make_shared<bool> (! folder.createDirectory().wasOk());
    auto& project = main.getProject();

    auto values = project.settings();
    values.tcFormat = 1;   // 24 fps
    values.tcStart = 3600.0;
    project.setSettings (values);
    if (! project.session.tracks.empty())
        project.renameTrack (project.session.tracks.front().id, TRANS ("Guida"));

    juce::StringArray messages;
    adr::ImportResult parsed;
    if (const auto error = adr::readCueListFile (cueList, parsed); error.isNotEmpty())
    {
        std::cerr << error << std::endl;
        quitProgram (true);
        return;
    }
    project.setCues (adr::toCues (parsed, project, project.sampleRate, 4.0, messages), true);
    project.addMarker ((juce::int64) (project.sampleRate * 7.0), "Scena 2");
    project.addMarker ((juce::int64) (project.sampleRate * 21.0), "Scena 3");

    int merged = 0;
    const auto found = takes::scanFolder (main.getFormatManager(), takesFolder, merged, 4);
    auto plan = takes::makePlan (project, found, 48000.0);
    project.importTakes (std::move (plan.files), [safe = Safe (&main), folder, failed] (juce::StringArray, int) {
        if (safe != nullptr)
            demoSteps (safe, folder, failed);
    });
}

void Snapshots::demoSteps (Safe safe, const juce::File& folder, std::shared_ptr<bool> failed)
{
    auto& project = safe->getProject();
    if (const auto& cues = project.session.adrCues; cues.size() > 1 && project.countTakes (cues[1].id) > 0)
        project.setCuesDone ({ cues[1].id }, true);
    const auto themeId = theme::currentThemeId();

    later (stepDelayMs, safe, [safe, folder, failed, themeId] (MainComponent& main) {
        main.getProject().setCurrentCue (0);
        main.getTimeline().zoomToFit();
        main.getEngine().transport.locate ((juce::int64) (main.getProject().sampleRate * 28.0));
        main.repaint();

        later (stepDelayMs, safe, [safe, folder, failed, themeId] (MainComponent& m) {
            auto& timeline = m.getTimeline();
            picture (m, folder, "main", 2.0f, *failed);
            for (int i = 1; i <= 3; ++i)
            {
                timeline.showDemoState (i);
                timeline.zoomToFit();
                timeline.repaint();
                picture (m, folder, "tool" + juce::String (i), 2.0f, *failed);
            }
            timeline.setTool (Tool::select);
            timeline.showDemoState (0);
            if (const auto& cues = m.getProject().session.adrCues; ! cues.empty())
                m.goToCue (cues.front().id);

            later (stepDelayMs, safe, [safe, folder, failed, themeId] (MainComponent& m2) {
                picture (m2, folder, "main_cue", 2.0f, *failed);

                juce::Timer::callAfterDelay (200, [safe, folder, failed, themeId] {
                    if (safe == nullptr)
                    {
                        quitProgram (*failed);
                        return;
                    }
                    for (const auto& entry : theme::listThemes())
                    {
                        const bool d5 = entry.name == "Default 5";
                        if (entry.id != "light" && ! d5)
                            continue;
                        theme::applyTheme (entry.id);
                        safe->resized();
                        safe->repaint();
                        picture (*safe, folder, d5 ? "theme_d5" : "theme_light", 2.0f, *failed);
                    }
                    theme::applyTheme (themeId);
                    if (safe != nullptr)
                        windows (*safe, folder, failed);
                    else
                        quitProgram (*failed);
                });
            });
        });
    });
}

//==============================================================================
void Snapshots::windows (MainComponent& main, const juce::File& folder, std::shared_ptr<bool> failed)
{
    if (failed == nullptr)
        failed = std::make_shared<bool> (false);

    auto& project = main.getProject();
    const auto& tracks = project.session.tracks;
    const int trackId = tracks.size() > 1 ? tracks[1].id : tracks.empty() ? 0 : tracks[0].id;
    const juce::int64 clipId = tracks.size() > 1 && ! tracks[1].clips.empty() ? tracks[1].clips.front().id : 0;

    const Safe safe (&main);
    // A window step: the picture of the window whose title holds titleText, then the
    // follow-up while the main component exists.
    const auto shot = [safe, folder, failed] (const char* titleText, const char* baseName, std::function<void (MainComponent&)> then) {
        return [=] {
            bool written = true;
            snapshotTopLevelWindow (folder, TRANS (titleText), baseName, &written);
            if (! written)
                *failed = true;
            if (safe != nullptr && then != nullptr)
                then (*safe);
        };
    };

    auto steps = std::make_shared<std::vector<std::function<void()>>>();
    steps->push_back ([safe] {
        if (safe == nullptr)
            return;
        if (const auto& cues = safe->getProject().session.adrCues; ! cues.empty())
            safe->goToCue (cues.front().id);
        safe->showAdrWindow();
    });
    steps->push_back (shot ("Cue ZEV - Quillory", "adr_selected", [] (MainComponent& m) {
        m.closeAdrWindow();
        m.toggleScriptWindow();
    }));
    steps->push_back (shot ("Lettore copione - Quillory", "script", [] (MainComponent& m) {
        m.getToolWindows().script.close();
        m.togglePoolWindow();
    }));
    steps->push_back (shot ("Pool dei media - Quillory", "pool", [] (MainComponent& m) {
        m.getToolWindows().pool.close();
        m.toggleDirectorWindow();
    }));
    steps->push_back (shot ("Mix del direttore - Quillory", "director", [trackId] (MainComponent& m) {
        m.getToolWindows().director.close();
        if (auto* mixer = m.getMixerPane().view())
            mixer->openEq (trackId);
    }));
    steps->push_back (shot (" - EQ e compressore", "eq_editor", [clipId] (MainComponent& m) {
        m.getProject().setSelectedClips (clipId != 0 ? std::set<juce::int64> { clipId } : std::set<juce::int64> {});
        m.getProject().sendChangeMessage();
        m.openSampleEditor (clipId);
    }));
    steps->push_back ([safe, clipId] {
        if (safe == nullptr)
            return;
        auto* window = safe->getToolWindows().sampleEditor.get();
        auto* editor = window != nullptr ? dynamic_cast<SampleEditor*> (window->getContentComponent()) : nullptr;
        if (const auto* clip = safe->getProject().findClip (clipId); editor != nullptr && clip != nullptr)
            editor->setSelection (clip->length * 30 / 100, clip->length * 62 / 100);
    });
    steps->push_back (shot ("Sample Editor - ", "editor_wave", [] (MainComponent& m) {
        if (auto* window = m.getToolWindows().sampleEditor.get(); window != nullptr && window->getContentComponent() != nullptr)
            for (auto* child : window->getContentComponent()->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    button->triggerClick();
                    break;
                }
    }));
    steps->push_back (shot ("Sample Editor - ", "editor_spectro", [] (MainComponent& m) {
        m.getToolWindows().sampleEditor.close();
        m.getCommandManager().invokeDirectly (CommandIds::toggleInfoLine, false);
    }));
    steps->push_back (shot ("Info clip (Info Line)", "infoline", [] (MainComponent& m) {
        m.getToolWindows().infoLine.close();
        m.showSessionSettings();
    }));
    steps->push_back (shot ("Impostazioni sessione: timecode e ZEV", "dlg_session_settings", [] (MainComponent& m) { m.workflowDialog(); }));
    steps->push_back (shot ("Flusso di lavoro del doppiaggio", "workflow", [] (MainComponent& m) { m.checkSessionDialog(); }));
    steps->push_back (shot ("Controllo della sessione", "dlg_check", {}));

    // The runner keeps the steps alive until its last delayed call.
    auto runner = std::make_shared<std::function<void (size_t)>>();
    *runner = [steps, failed, weakRunner = std::weak_ptr<std::function<void (size_t)>> (runner)] (size_t k) {
        if (k >= steps->size())
        {
            quitProgram (*failed);
            return;
        }
        (*steps)[k]();
        if (auto next = weakRunner.lock())
            juce::Timer::callAfterDelay (stepDelayMs, [next, k] { (*next) (k + 1); });
    };
    (*runner) (0);
}

//==============================================================================
bool Snapshots::dumpTexts (MainComponent& main, const juce::File& file)
{
    auto& commands = main.getCommandManager();
    for (const int id : { CommandIds::showAdrWindow, CommandIds::toggleInfoLine, CommandIds::toggleSessionNotes, CommandIds::toggleMtcSync,
                          CommandIds::toggleMidiController, CommandIds::toggleScriptReader, CommandIds::toggleActorHeadphones,
                          CommandIds::toggleDirectorMix, CommandIds::toggleMediaPool })
        commands.invokeDirectly (id, false);

    if (const auto& tracks = main.getProject().session.tracks; ! tracks.empty() && ! tracks.front().clips.empty())
        main.openSampleEditor (tracks.front().clips.front().id);

    UiTextDump dump;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* component = desktop.getComponent (i))
            dump.addComponent (*component);

    const auto names = main.getMenuBarNames();
    for (int i = 0; i < 9; ++i)
    {
        dump.addMenu (main.getMenuForIndex (i, names[i]), main);
        dump.add ("menubar", names[i]);
    }
    return dump.write (file);
}

} // namespace vesk
