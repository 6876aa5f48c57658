#pragma once

#include "engine/AudioEngine.h"
#include "fx/PluginHost.h"
#include "model/Project.h"
#include "model/ProjectLinks.h"

#include <functional>
#include <memory>
#include <vector>

class VideoPlayProbe;

/** The `--selftest` run: a private engine, plug-in host and session model, the audio files
    named on the command line imported at 0 on consecutive tracks, then every check of the
    program one after the other, one line each ("[ok]   " or "[FAIL] " and its text), and
    the finish callback with the number of failed checks.

    Message thread only. It continues from posted job completions and delayed calls, never
    by waiting. The order of steps is one table (see SelfTest.cpp): the synchronous steps,
    the harness's own checks of import, mix, editing, saving and reloading, then the chain. */
class SelfTest
{
public:
    explicit SelfTest (const juce::StringArray& tokens);
    ~SelfTest();

    /** Sorts the arguments, imports the audio files and runs everything from the import's
        completion; finished (called once, with the failure count) ends the run. */
    void run (std::function<void (int)> finished);

    /** Splits the text after "--selftest" into tokens at blanks, tabs and line ends,
        keeping double-quoted stretches together, without their quote marks. */
    static juce::StringArray tokenise (const juce::String& text);

private:
    using Sync = void (SelfTest::*)();
    using Async = void (SelfTest::*) (std::function<void()>);

    /** One entry of the run order: its number in the order, its name, and the step. */
    struct Step
    {
        int number;
        const char* name;
        Sync sync;
        Async async;
    };

    static const std::vector<Step>& firstSteps();
    static const std::vector<Step>& chainSteps();

    void check (const juce::StringArray& importErrors);
    void ownChecks (const juce::StringArray& importErrors);
    void furnishAndSave();
    void reloadChecks (const juce::String& error);
    void runChain (size_t index);

    void expect (bool ok, const juce::String& text);
    void info (const juce::String& text);

    /** Completions that a step starts and that must print before the finish: the finish
        waits until every hold is released. */
    void hold();
    void release();
    void finishWhenDone();

    juce::AudioBuffer<float> renderProject (juce::int64 position, int length);
    /** Writes a picture as PNG to path (replacing the file); a debug aid, no result line. */
    static void writePicture (const juce::Image& image, const juce::String& path);

    // The steps (selftest/steps/)
    void stepTheme();
    void stepAutoFollow();
    void stepSnapshots();
    void snapshotReloadChecks (vesk::Project& reloaded, const juce::String& error);
    void stepInputs();
    void stepLivePeaks();
    void stepLanguage();
    void stepLoadProbe (std::function<void()> next);
    void stepRecording (std::function<void()> next);
    void recordingPictures (vesk::AudioEngine& recorder);
    void stepPunch (std::function<void()> next);
    void stepTimeEdit();
    void stepTrackGroups();
    void stepViews();
    void stepZoom();
    void stepEditing();
    void stepEnvelope();
    void stepHitpoints();
    void stepLogicalEditor();
    void stepLock();
    void stepRangeTools();
    void stepRename();
    void stepReference();
    void stepMtc();
    void stepSurface();
    void stepSecondCard();
    void stepResources();
    void stepPlayback();

    // Signal path (steps/SignalPathSteps.cpp)
    void stepLimiter();
    void stepGroups();
    void stepEq();
    void stepLoudness();

    // Track strip (steps/TrackStripSteps.cpp)
    void stepTrackDelay();
    void stepTrackLimiter();
    void stepTrackMeters();

    // Listening, aux, crossfade and director's mix (steps/ListeningSteps.cpp)
    void stepAudition();
    void stepAux();
    void stepCrossfade();
    void stepDirectorMix();

    // Automation lanes (steps/AutomationSteps.cpp)
    void stepAutomationLanes();
    void stepAutomationVolume();

    // Edit bar, cue merge, close while loading (steps/EditBarSteps.cpp)
    void stepEditBar();
    void stepCueMerge();
    void stepCloseWhileLoading();

    // Exports, delivery, leveller (steps/ExportSteps.cpp, steps/LevelerStep.cpp); freeze
    // and join on their jobs (steps/FreezeJoinSteps.cpp)
    void stepDelivery();
    void stepExport();
    void stepLeveler();
    void stepJoin (std::function<void()> next);
    void stepFreeze (std::function<void()> next);

    // ReConform (steps/ConformStep.cpp); missing media and reliability
    // (steps/ReliabilityStep.cpp); session package and media pool (steps/PackageSteps.cpp)
    void stepConform();
    void stepReliability (std::function<void()> next);
    void stepPackage (std::function<void()> next);
    void stepPool();

    // ZEV beeps, cue lists, takes and the overlay's cue (steps/AdrSteps.cpp)
    void stepAdrBeeps();
    void stepAdrImport();
    void stepAdrPlayback();

    // Time code and session set-up (steps/SessionSetupSteps.cpp)
    void stepTimecode();
    void stepWorkflowTemplates();

    // Booth script, headphones, talkback and the dialogue gate (steps/BoothSteps.cpp)
    void stepBoothScript();
    void stepDialogueGate();

    // Take import and take approval (steps/TakeSteps.cpp)
    void stepTakeImport (std::function<void()> next);
    void takeImportChecks (const juce::File& folder, const juce::StringArray& errors, int count);
    void takeImportExtra (std::function<void()> next);
    void stepTakeApproval();

    // Built-in effects (steps/BuiltinSteps.cpp)
    void stepBuiltin();

    // Delay compensation, dynamics and a plug-in (steps/PluginSteps.cpp)
    void stepPdc();
    void stepPresets();
    void stepPlugin (std::function<void()> next);

    /** The plug-in step's wait: checks that the plug-in reloaded with the session into
        stepProjectA is back in its first track's chain and ready, asking again every
        250 ms up to the 40th retry; then removes insert 0 from strip and calls next. */
    void waitForRestore (int attempt, std::shared_ptr<vesk::TrackLive> strip, std::function<void()> next);
    static constexpr int restoreRetries = 40;
    static constexpr int restoreRetryMs = 250;

    /** Restores the stored inserts of a session loaded into a step's project, as the
        program does when it opens a session. */
    struct InsertRestorer : vesk::SessionListener
    {
        explicit InsertRestorer (vesk::PluginHost& h) : host (h) {}
        void sessionPublished (std::shared_ptr<const vesk::Session>) override {}
        void sessionLoaded (const vesk::Session& session) override { host.restoreAll (session); }
        vesk::PluginHost& host;
    };

    // Spectrum, stretch and warp (steps/StretchWarpSteps.cpp); the stretch job's completion
    // starts stepWarp, whose job's completion starts stepPhraseAlign
    void stepSpectrum();
    void stepStretch (std::function<void()> next);
    void stepWarp (std::function<void()> next);

    // Phrase alignment and the sample editor (steps/PhraseEditorSteps.cpp); the warp's
    // completion starts stepSampleEditor, whose last range job calls next
    void stepPhraseAlign (std::function<void()> next);
    void stepSampleEditor (std::function<void()> next);

    // Voice split (steps/VoiceSteps.cpp)
    void stepVoices();

    // Versions, lanes, silences and clip processing (steps/VersionsToolsStep.cpp)
    void stepVersionsTools (std::function<void()> next);

    // Alignment, speech span, scene cuts and ducking (steps/SyncStep.cpp)
    void stepSync();

    // Stem separation (steps/StemsStep.cpp)
    void stepStems();

    // Video (steps/VideoSteps.cpp): the play probe, and the video step, whose next ends
    // the run. Its completions, in the order they are started: attached, then the folder
    // save and the reload, which run at the same time; the folder's second save and the
    // opening of its copy; the thumbnails of the reload; the reload with the offset.
    void stepVideoPlayProbe (std::function<void()> next);
    void stepVideo (std::function<void()> next);
    void videoAttached (const juce::String& error, size_t tracksBefore, std::function<void()> next);
    void videoFolderSaved (const juce::String& error, size_t firstTrackClips);
    void videoFolderSavedAgain (const juce::String& error, int mediaFiles);
    void videoFolderCopyOpened (const juce::String& error, size_t firstTrackClips);
    void videoReloaded (const juce::String& error, std::function<void()> next);
    void videoThumbnailsReloaded (double waitedMs);
    void videoExports();
    void videoIcons();
    void videoOffsetReloaded (const juce::String& error);

    /** A project of a step's own, at the test rate on the harness's format manager. */
    std::unique_ptr<vesk::Project> makeStepProject();

    int failures = 0;
    std::function<void (int)> onFinished;
    bool chainEnded = false;
    int holds = 0;

    juce::File videoFile;
    juce::File pluginFile;
    juce::StringArray arguments;
    juce::AudioFormatManager formatManager;
    vesk::AudioEngine engine;
    vesk::PluginHost pluginHost;
    InsertRestorer insertRestorer { pluginHost };
    std::unique_ptr<vesk::Project> project;
    std::unique_ptr<vesk::Project> reloadProject;
    std::unique_ptr<vesk::Project> stepProjectA, stepProjectB, stepProjectC;
    std::shared_ptr<vesk::Project> snapshotProject;
    std::unique_ptr<vesk::Project> renderStepProject;   // the join's, then the freeze's
    juce::AudioBuffer<float> freezeReference;
    std::unique_ptr<vesk::Project> reliabilityProject;
    std::unique_ptr<vesk::Project> packageSource, packageOpened, packageTarget;
    std::shared_ptr<vesk::Project> probeProject;
    std::shared_ptr<vesk::Project> viewsProject;
    // The projects whose jobs outlive the call of their step
    std::unique_ptr<vesk::Project> stretchProject, warpProject, phraseProject, editorProject, processingProject;
    std::unique_ptr<vesk::Project> takeProject, takeExtraProject;
    std::unique_ptr<VideoPlayProbe> playProbe;
    /** Files and folders that steps leave for later ones (the recorded take, the video
        step's sessions and folders), removed at the finish. */
    juce::Array<juce::File> removeAtFinish;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (SelfTest)
};
