/*
 * Runs the whole self-test over one project and reports each result on the console. run sorts the
 * arguments into files and imports the audio; check then calls the first steps, tests rendering
 * and editing, saves the session and loads it into a second project, after which the chain starts.
 * Steps share the project, the failure count and a count of holds. The run ends once, when the
 * chain has ended and no hold is left. Late callbacks look at the shared alive flag before they
 * touch the object.
 */
#include "selftest/SelfTest.h"
#include "selftest/VideoPlayProbe.h"

#include "export/Mixdown.h"
#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "video/VideoTools.h"

#include <cmath>
#include <iostream>

using namespace vesk;

namespace
{
constexpr double testRate = 48000.0;
// Five seconds at testRate. The checks expect the first clip to start at 0 and to be longer than
// this.
constexpr juce::int64 splitPosition = 240000;

float peakOf (const juce::AudioBuffer<float>& b, int channel)
{
    return b.getMagnitude (channel, 0, b.getNumSamples());
}

float peakOf (const juce::AudioBuffer<float>& b)
{
    return b.getMagnitude (0, b.getNumSamples());
}

// Loops over the length of a, so b needs at least as many samples. A difference equal to the
// tolerance already fails.
bool sameWithin (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, float tolerance)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (std::abs (a.getSample (channel, i) - b.getSample (channel, i)) >= tolerance)
            return false;
    return true;
}

// One fixed name for the whole run: furnishAndSave writes the file, check loads it and
// finishWhenDone deletes it.
juce::File savedSession()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("selftest.qly");
}

bool near (double value, double expected, double tolerance)
{
    return std::abs (value - expected) <= tolerance;
}
} // namespace

//==============================================================================
// The run order. Entries 1 to 41 run first, one after the other; then the harness's own
// checks, the save, the mix-down and the reload; then the chain, 42 to 75, each entry
// handing on to the next by index; the last one's continuation ends the run.
//
//  1 stepLimiter            12 stepLanguage          23 stepAdrPlayback       34 stepPresets
//  2 stepBuiltin            13 stepStems             24 stepTrackGroups       35 stepTrackMeters
//  3 stepTheme              14 stepLeveler           25 stepEditing           36 stepAutomationVolume
//  4 stepWorkflowTemplates  15 stepCueMerge          26 stepPdc               37 stepCrossfade
//  5 stepDelivery           16 stepAutoFollow        27 stepAux               38 stepTimecode
//  6 stepSync               17 stepZoom              28 stepGroups            39 stepAdrImport
//  7 stepBoothScript        18 stepInputs            29 stepSpectrum          40 stepLoudness
//  8 stepConform            19 stepResources         30 stepEq                41 stepExport
//  9 stepMtc                20 stepCloseWhileLoading 31 stepAudition
// 10 stepSurface            21 stepVoices            32 stepTrackLimiter
// 11 stepSecondCard         22 stepLivePeaks         33 stepAutomationLanes
//
// 42 stepStretch      (asynchronous)   50 stepAdrBeeps ... 67 stepPlayback (synchronous, in the
// 43 stepWarp         (asynchronous)      order stepAdrBeeps, stepEnvelope, stepHitpoints,
// 44 stepPhraseAlign  (asynchronous)      stepTimeEdit, stepTrackDelay, stepPool,
// 45 stepSampleEditor (asynchronous)      stepLogicalEditor, stepRename, stepSnapshots,
// 46 stepPlugin       (asynchronous)      stepReference, stepDirectorMix, stepViews,
// 47 stepReliability  (asynchronous)      stepDialogueGate, stepEditBar, stepTakeApproval,
// 48 stepTakeImport   (asynchronous)      stepRangeTools, stepLock, stepPlayback)
// 49 stepJoin         (asynchronous)   68 stepFreeze, 69 stepVersionsTools, 70 stepPackage,
//                                      71 stepLoadProbe, 72 stepVideoPlayProbe (asynchronous)
//                                      73 stepRecording, 74 stepPunch, 75 stepVideo (asynchronous;
//                                      stepVideo's continuation ends the run)

const std::vector<SelfTest::Step>& SelfTest::firstSteps()
{
    // check calls the sync member of each entry without testing it, so a step that needs a
    // continuation belongs in chainSteps instead.
    static const std::vector<Step> steps {
        { 1, "stepLimiter", &SelfTest::stepLimiter, nullptr },
        { 2, "stepBuiltin", &SelfTest::stepBuiltin, nullptr },
        { 3, "stepTheme", &SelfTest::stepTheme, nullptr },
        { 4, "stepWorkflowTemplates", &SelfTest::stepWorkflowTemplates, nullptr },
        { 5, "stepDelivery", &SelfTest::stepDelivery, nullptr },
        { 6, "stepSync", &SelfTest::stepSync, nullptr },
        { 7, "stepBoothScript", &SelfTest::stepBoothScript, nullptr },
        { 8, "stepConform", &SelfTest::stepConform, nullptr },
        { 9, "stepMtc", &SelfTest::stepMtc, nullptr },
        { 10, "stepSurface", &SelfTest::stepSurface, nullptr },
        { 11, "stepSecondCard", &SelfTest::stepSecondCard, nullptr },
        { 12, "stepLanguage", &SelfTest::stepLanguage, nullptr },
        { 13, "stepStems", &SelfTest::stepStems, nullptr },
        { 14, "stepLeveler", &SelfTest::stepLeveler, nullptr },
        { 15, "stepCueMerge", &SelfTest::stepCueMerge, nullptr },
        { 16, "stepAutoFollow", &SelfTest::stepAutoFollow, nullptr },
        { 17, "stepZoom", &SelfTest::stepZoom, nullptr },
        { 18, "stepInputs", &SelfTest::stepInputs, nullptr },
        { 19, "stepResources", &SelfTest::stepResources, nullptr },
        { 20, "stepCloseWhileLoading", &SelfTest::stepCloseWhileLoading, nullptr },
        { 21, "stepVoices", &SelfTest::stepVoices, nullptr },
        { 22, "stepLivePeaks", &SelfTest::stepLivePeaks, nullptr },
        { 23, "stepAdrPlayback", &SelfTest::stepAdrPlayback, nullptr },
        { 24, "stepTrackGroups", &SelfTest::stepTrackGroups, nullptr },
        { 25, "stepEditing", &SelfTest::stepEditing, nullptr },
        { 26, "stepPdc", &SelfTest::stepPdc, nullptr },
        { 27, "stepAux", &SelfTest::stepAux, nullptr },
        { 28, "stepGroups", &SelfTest::stepGroups, nullptr },
        { 29, "stepSpectrum", &SelfTest::stepSpectrum, nullptr },
        { 30, "stepEq", &SelfTest::stepEq, nullptr },
        { 31, "stepAudition", &SelfTest::stepAudition, nullptr },
        { 32, "stepTrackLimiter", &SelfTest::stepTrackLimiter, nullptr },
        { 33, "stepAutomationLanes", &SelfTest::stepAutomationLanes, nullptr },
        { 34, "stepPresets", &SelfTest::stepPresets, nullptr },
        { 35, "stepTrackMeters", &SelfTest::stepTrackMeters, nullptr },
        { 36, "stepAutomationVolume", &SelfTest::stepAutomationVolume, nullptr },
        { 37, "stepCrossfade", &SelfTest::stepCrossfade, nullptr },
        { 38, "stepTimecode", &SelfTest::stepTimecode, nullptr },
        { 39, "stepAdrImport", &SelfTest::stepAdrImport, nullptr },
        { 40, "stepLoudness", &SelfTest::stepLoudness, nullptr },
        { 41, "stepExport", &SelfTest::stepExport, nullptr },
    };
    return steps;
}

const std::vector<SelfTest::Step>& SelfTest::chainSteps()
{
    // Each entry sets one of the two pointers, and runChain picks the call by which one it is.
    // runChain counts positions and not these numbers: index 1 is entry 46, because stepStretch
    // leads through 43 to 45 itself.
    static const std::vector<Step> steps {
        { 42, "stepStretch", nullptr, &SelfTest::stepStretch },   // then 43 stepWarp, 44 stepPhraseAlign, 45 stepSampleEditor
        { 46, "stepPlugin", nullptr, &SelfTest::stepPlugin },
        { 47, "stepReliability", nullptr, &SelfTest::stepReliability },
        { 48, "stepTakeImport", nullptr, &SelfTest::stepTakeImport },
        { 49, "stepJoin", nullptr, &SelfTest::stepJoin },
        { 50, "stepAdrBeeps", &SelfTest::stepAdrBeeps, nullptr },
        { 51, "stepEnvelope", &SelfTest::stepEnvelope, nullptr },
        { 52, "stepHitpoints", &SelfTest::stepHitpoints, nullptr },
        { 53, "stepTimeEdit", &SelfTest::stepTimeEdit, nullptr },
        { 54, "stepTrackDelay", &SelfTest::stepTrackDelay, nullptr },
        { 55, "stepPool", &SelfTest::stepPool, nullptr },
        { 56, "stepLogicalEditor", &SelfTest::stepLogicalEditor, nullptr },
        { 57, "stepRename", &SelfTest::stepRename, nullptr },
        { 58, "stepSnapshots", &SelfTest::stepSnapshots, nullptr },
        { 59, "stepReference", &SelfTest::stepReference, nullptr },
        { 60, "stepDirectorMix", &SelfTest::stepDirectorMix, nullptr },
        { 61, "stepViews", &SelfTest::stepViews, nullptr },
        { 62, "stepDialogueGate", &SelfTest::stepDialogueGate, nullptr },
        { 63, "stepEditBar", &SelfTest::stepEditBar, nullptr },
        { 64, "stepTakeApproval", &SelfTest::stepTakeApproval, nullptr },
        { 65, "stepRangeTools", &SelfTest::stepRangeTools, nullptr },
        { 66, "stepLock", &SelfTest::stepLock, nullptr },
        { 67, "stepPlayback", &SelfTest::stepPlayback, nullptr },
        { 68, "stepFreeze", nullptr, &SelfTest::stepFreeze },
        { 69, "stepVersionsTools", nullptr, &SelfTest::stepVersionsTools },
        { 70, "stepPackage", nullptr, &SelfTest::stepPackage },
        { 71, "stepLoadProbe", nullptr, &SelfTest::stepLoadProbe },
        { 72, "stepVideoPlayProbe", nullptr, &SelfTest::stepVideoPlayProbe },
        { 73, "stepRecording", nullptr, &SelfTest::stepRecording },
        { 74, "stepPunch", nullptr, &SelfTest::stepPunch },
        { 75, "stepVideo", nullptr, &SelfTest::stepVideo },   // its next ends the run
    };
    return steps;
}

//==============================================================================
SelfTest::SelfTest (const juce::StringArray& tokens)
    : arguments (tokens),
      pluginHost ([this] { return engine.sampleRate(); })
{
    // The formats are registered before the project receives the manager, which it uses for
    // reading audio.
    formatManager.registerBasicFormats();
    project = std::make_unique<Project> (formatManager, testRate);
}

SelfTest::~SelfTest()
{
    // Pending callbacks hold their own copy of this shared flag, so they can still read it after
    // the object is gone and return without using it.
    alive->store (false);
}

juce::StringArray SelfTest::tokenise (const juce::String& text)
{
    juce::StringArray tokens;
    // Quotes keep text with blanks together but stay in the tokens, so they are taken off
    // afterwards. An argument of just two quotes becomes empty only then, which is why empty
    // strings are removed twice: a "b c" "" ends as a and b c.
    tokens.addTokens (text, " \t\r\n", "\"");
    tokens.removeEmptyStrings();
    for (auto& token : tokens)
        token = token.removeCharacters ("\"");
    tokens.removeEmptyStrings();
    return tokens;
}

void SelfTest::run (std::function<void (int)> finished)
{
    juce::Array<juce::File> audioFiles;
    for (auto& token : arguments)
    {
        if (token.isEmpty())
            continue;
        const juce::File file (juce::File::isAbsolutePath (token) ? juce::File (token)
                                                                   : juce::File::getCurrentWorkingDirectory().getChildFile (token));
        // Of several plug-ins or videos the last one named is kept, while audio files add up. What
        // is neither a plug-in nor a video is treated as audio.
        if (file.hasFileExtension ("vst3"))
            pluginFile = file;
        else if (video::isVideoFile (file))
            videoFile = file;
        else
            audioFiles.add (file);
    }

    // Without a track the import gets -1 as its target.
    const auto firstTrack = project->session().tracks.empty() ? -1 : project->session().tracks.front().id;
    project->files().importFiles (audioFiles, firstTrack, 0, [this, finished = std::move (finished)] (juce::StringArray errors)
    {
        // Stored before check starts, because finishWhenDone does nothing while onFinished is
        // null.
        onFinished = finished;
        check (errors);
    });
}

//==============================================================================
void SelfTest::expect (bool ok, const juce::String& text)
{
    // A failure is counted and the run goes on; the count is what finished receives at the end.
    // endl flushes, so the lines already printed survive a crash in a later step.
    std::cout << (ok ? "[ok]   " : "[FAIL] ") << text << std::endl;
    if (! ok)
        ++failures;
}

void SelfTest::info (const juce::String& text)
{
    std::cout << "     " << text << std::endl;
}

// Keeps the run from finishing while something is still pending. Each hold needs exactly one
// release, or the run would end too early or not at all.
void SelfTest::hold()
{
    ++holds;
}

void SelfTest::release()
{
    // Decrements before asking, since this may be the last hold after the chain has already ended.
    --holds;
    finishWhenDone();
}

void SelfTest::finishWhenDone()
{
    // Reached from the end of the chain and from every release, in either order; whichever comes
    // last passes all three conditions.
    if (! chainEnded || holds > 0 || onFinished == nullptr)
        return;

    // The saved session was read back and is needed no more; nor are the steps' files.
    savedSession().deleteFile();
    for (auto& file : removeAtFinish)
        if (file.isDirectory())
            file.deleteRecursively();
        else
            file.deleteFile();

    // The callback is moved out and the member cleared first, so a repeated call returns at the
    // check above. Nothing of this object is touched after the call, so finished may destroy it.
    auto finished = std::move (onFinished);
    onFinished = nullptr;
    finished (failures);
}

std::unique_ptr<Project> SelfTest::makeStepProject()
{
    return std::make_unique<Project> (formatManager, testRate);
}

juce::AudioBuffer<float> SelfTest::renderProject (juce::int64 position, int length)
{
    // Each call clones the session anew, so what a check has just changed is heard in its next
    // render.
    Session copy;
    project->session().cloneForRender (copy);
    copy.sampleRate = project->getSampleRate();

    juce::AudioBuffer<float> out (2, length);
    out.clear();

    // An insert that cannot be made again leaves the render silent: the checks then fail.
    juce::String error;
    const auto graph = RenderGraph::offline (copy, copy.sampleRate, error);
    if (graph == nullptr)
        return out;

    // One state serves all blocks of a render, so they join up, while a fresh one per call keeps
    // two renders comparable. A length of 5000 is rendered as 2048, 2048 and 904 samples.
    RenderState state;
    state.prepareTracks (copy.tracks.size());
    constexpr int block = 2048;
    for (int done = 0; done < length; done += block)
        state.render (*graph, position + done, out, done, juce::jmin (block, length - done));
    return out;
}

//==============================================================================
void SelfTest::check (const juce::StringArray& importErrors)
{
    // The order matters: the steps and ownChecks work on the live project, furnishAndSave stores
    // the state they leave behind, and the reload is compared with exactly that state.
    for (auto& step : firstSteps())
        (this->*step.sync)();

    ownChecks (importErrors);
    furnishAndSave();

    // The saved session read back into a project of its own.
    reloadProject = std::make_unique<Project> (formatManager, testRate);
    // Taken before loading and released at the end of the callback, so even a chain that ended
    // inside runChain could not finish the run until the callback has nothing left to do.
    hold();
    auto flag = alive;
    reloadProject->files().loadSession (savedSession(),
                                [this, flag] (juce::String error)
                                {
                                    if (! flag->load())
                                        return;
                                    // A failed load is reported as a failed check, and the chain
                                    // runs all the same.
                                    reloadChecks (error);
                                    runChain (0);
                                    release();
                                });
}

// Works through mute, solo, pan and split on the imported project. Each part puts the mutes, solo
// or pan back before the next one relies on them; the split alone is left in place on purpose,
// because the clip count after the reload depends on it.
void SelfTest::ownChecks (const juce::StringArray& importErrors)
{
    auto& p = *project;
    auto& tracks = p.session().tracks;

    expect (importErrors.isEmpty(), "import senza errori " + importErrors.joinIntoString (";"));
    expect (tracks.size() > 2, "tracce: " + juce::String ((int) tracks.size()));

    const auto firstLength = ! tracks.empty() && ! tracks.front().clips.empty() ? tracks.front().clips.front().length : 0;
    info ("lunghezza clip 1 (voce 44.1k, 18 s attesi=864000): " + juce::String (firstLength));
    // 18 s at 44.1 kHz are 793800 samples; times 48000 / 44100 that makes 864000. Up to three
    // samples of rounding are accepted.
    expect (std::llabs (firstLength - 864000) < 4, "ricampionamento 44.1k -> 48k corretto");

    const auto mix = renderProject (96000, 48000);
    const auto peak = peakOf (mix);
    expect (peak > 0.05f, "mix non silenzioso, picco " + juce::String (peak, 3));

    for (auto& t : tracks)
        t.live->mute.store (true);
    // Compared with exactly zero: a muted track must add nothing, not merely very little.
    expect (peakOf (renderProject (96000, 48000)) == 0.0f, "mute => silenzio");

    for (auto& t : tracks)
        t.live->mute.store (false);
    bool soloSame = false;
    if (tracks.size() >= 2)
    {
        tracks[1].live->solo.store (true);
        const auto soloed = renderProject (96000, 48000);
        // The solo is cleared before the mutes are set, so the second render depends on the mutes
        // alone. Track 1 is the one left audible in both.
        tracks[1].live->solo.store (false);
        for (size_t i = 0; i < tracks.size(); ++i)
            tracks[i].live->mute.store (i != 1);
        const auto muted = renderProject (96000, 48000);
        soloSame = sameWithin (soloed, muted, 0, 1.0e-6f);
    }
    expect (soloSame, "solo == mute degli altri");

    for (auto& t : tracks)
        t.live->mute.store (false);
    bool panLeft = false;
    if (! tracks.empty())
    {
        // The other tracks are muted so that the right channel can be tested for exact zero. The
        // left one must still carry sound, or silence would pass as well.
        tracks.front().live->pan.store (-1.0f);
        for (size_t i = 1; i < tracks.size(); ++i)
            tracks[i].live->mute.store (true);
        const auto panned = renderProject (96000, 48000);
        panLeft = peakOf (panned, 1) == 0.0f && peakOf (panned, 0) > 0.01f;
        tracks.front().live->pan.store (0.0f);
    }
    expect (panLeft, "pan hard left");

    for (auto& t : tracks)
        t.live->mute.store (false);
    // The selection is emptied before the split. The six clips that reloadChecks expects are three
    // clips, each cut in two here.
    p.selector().setSelectedClips ({});
    const auto clipsBefore = tracks.empty() ? 0 : tracks.front().clips.size();
    const auto lengthBefore = firstLength;
    p.clips().splitAt (splitPosition, false);
    const auto clipsAfter = tracks.empty() ? 0 : tracks.front().clips.size();
    expect (clipsAfter == clipsBefore + 1, "split alla testina");

    bool coherent = false;
    if (! tracks.empty() && tracks.front().clips.size() >= 2)
    {
        const auto& a = tracks.front().clips[0];
        const auto& b = tracks.front().clips[1];
        // The second clip has to continue in its source where the first one stops: 240000 samples,
        // then 624000 from offset 240000, together the 864000 from before.
        coherent = a.length == splitPosition && b.start == splitPosition && b.offset == splitPosition
                   && a.length + b.length == lengthBefore;
    }
    expect (coherent, "split: lunghezze e offset coerenti");

    p.undo();
    expect ((tracks.empty() ? 0 : tracks.front().clips.size()) == clipsBefore, "undo annulla lo split");

    // Rendered while the split is undone, then again after redo. The window begins 2048 samples
    // before the cut, so the cut lies in its middle, just where renderProject starts its second
    // block. redo also leaves the split in place for the save.
    const auto whole = renderProject (splitPosition - 2048, 4096);
    p.redo();
    const auto cut = renderProject (splitPosition - 2048, 4096);
    expect (sameWithin (whole, cut, 0, 1.0e-6f), "il taglio e' trasparente (nessun click)");
}

// Gives the session distinctive values, saves it and then checks a mix-down of it. reloadChecks
// compares the loaded session with the literals used here, so a value changed in one has to change
// in the other.
void SelfTest::furnishAndSave()
{
    auto& p = *project;
    auto& tracks = p.session().tracks;

    if (! tracks.empty())
    {
        const auto first = tracks.front().id;
        p.automation().addAutomationPoint (first, 48000, -12.0f);
        p.automation().addAutomationPoint (first, 96000, -3.0f);
    }
    p.markers().addMarker (144000, "Scena 1");
    p.markers().addMarker (432000, "Scena 2");
    // Needs a session with at least three groups; reloadChecks reads the same index.
    p.session().groups[2]->volumeDb.store (-3.0f);

    if (! tracks.empty())
    {
        auto& t1 = tracks.front();
        t1.live->outBus.store (4);
        t1.live->eq.enabled.store (true);
        auto& band = t1.live->eq.bands[2];
        band.freq.store (3200.0f);
        band.gain.store (0.0f);
        band.q.store (2.5f);
        band.type.store (TrackEq::peak);

        if (! t1.clips.empty())
        {
            // The clips are copied, changed and handed back as a whole through replaceTrackClips,
            // where 0 is the index of the first track.
            auto clips = t1.clips;
            auto& clip = clips.front();
            // Envelope and sync times count from the start of the source, hence the added offset.
            // For the first half of the split clip, with offset 0 and length 240000, the points
            // lie at 0, 1000 and 240000.
            clip.env = { { clip.offset, 0.0f }, { clip.offset + 1000, -12.5f }, { clip.offset + clip.length, 3.0f } };
            clip.sync = clip.offset + 777;
            p.clips().replaceTrackClips (0, std::move (clips));
        }
    }

    p.selector().setExportRange (12000, 96000);
    auto settings = p.settings();
    settings.adrDialogueSize = 44;
    settings.adrNaming = "{progetto}-{cue}";
    p.setSettings (settings);

    if (tracks.size() >= 4)
    {
        auto& t4 = tracks[3];
        // autoParam selects the curve that addAutomationPoint writes to: 1 reaches panAuto and 2
        // reaches sendAAuto. It must therefore be stored before each point, or both would land on
        // one curve. The final 2 is itself checked after the reload.
        t4.live->view.autoParam.store (1);
        p.automation().addAutomationPoint (t4.id, 4800, -0.5f);
        t4.live->view.autoParam.store (2);
        p.automation().addAutomationPoint (t4.id, 4800, -9.0f);
        t4.live->trim.store (7.5f);
        t4.live->trackType.store (3);
        t4.live->comp.on.store (true);
        t4.live->comp.ratio.store (5.5f);
        t4.live->comp.thr.store (-33.0f);
        // Switched on for this track only; reloadChecks also verifies that the first track comes
        // back without a limiter.
        t4.live->limiter.store (true);
        t4.live->ceiling.store (-3.0f);
    }
    if (! tracks.empty())
        tracks.front().live->autoMode.store (1);

    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::String error;
    // Saved before the mix-down, and the file stays on disk because check loads it next.
    expect (p.files().save (savedSession(), error), "salva sessione " + error);

    const auto mixFile = temp.getChildFile ("selftest_mix.wav");
    Session copy;
    p.session().cloneForRender (copy);
    // The clone gets the project's rate explicitly, as in renderProject.
    copy.sampleRate = p.getSampleRate();
    juce::String message;
    const bool mixed = renderMixdown (copy, testRate, mixFile, [] (double) { return true; }, message, -1, -1);
    expect (mixed, "esportazione WAV: " + message.replace ("\r\n", " ").replace ("\n", " "));

    juce::int64 lastEnd = 0;
    for (auto& t : tracks)
        for (auto& c : t.clips)
            lastEnd = juce::jmax (lastEnd, c.end());
    // The mix should run half a second past the last clip, not just over the export range set
    // above. With a last end of 864000 that means 888000 samples, and 4096 either way are
    // accepted.
    const auto expected = lastEnd + 24000;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (mixFile));
    // An unreadable file gives no reader; the length is then 0 and the check below fails without
    // using the pointer.
    const auto length = reader != nullptr ? reader->lengthInSamples : 0;
    expect (reader != nullptr && std::llabs (length - expected) <= 4096 && reader->bitsPerSample == 24 && reader->numChannels == 2,
            "WAV 24 bit stereo, lunghezza " + juce::String (length) + " (attesa ~" + juce::String (expected) + ")");
    // The reader keeps the file open, and Windows does not delete an open file, so it has to go
    // first.
    reader.reset();
    mixFile.deleteFile();
}

// Reads the second project only, so a value that was never written to the file cannot pass because
// the first project still holds it.
void SelfTest::reloadChecks (const juce::String& error)
{
    auto& r = *reloadProject;
    auto& tracks = r.session().tracks;

    int clips = 0;
    for (auto& t : tracks)
        clips += (int) t.clips.size();
    expect (error.isEmpty() && clips == 6, "ricarica sessione (3 clip divise alla testina): " + juce::String (clips) + " clip " + error);

    // Null when the session came back with too few tracks. Every check tests the pointer first, so
    // a broken reload shows up as failures and not as a crash.
    const auto* t1 = tracks.size() >= 1 ? &tracks[0] : nullptr;
    const auto* t4 = tracks.size() >= 4 ? &tracks[3] : nullptr;

    expect (t1 != nullptr && t1->live->outBus.load() == 4 && near (r.session().groups[2]->volumeDb.load(), -3.0, 1.0e-4),
            "gruppi: instradamento e fader salvati e ricaricati con la sessione");

    // Frequency and Q have wider tolerances than the 1.0e-4 of the decibel values: 3200 Hz may
    // come back up to 0.5 Hz off.
    expect (t1 != nullptr && t1->live->eq.enabled.load() && near (t1->live->eq.bands[2].freq.load(), 3200.0, 0.5)
                && near (t1->live->eq.bands[2].q.load(), 2.5, 0.01),
            "EQ: parametri salvati e ricaricati con la sessione");

    expect (t4 != nullptr && t4->panAuto.size() == 1 && near (t4->panAuto[0].value, -0.5, 1.0e-4) && t4->sendAAuto.size() == 1
                && near (t4->sendAAuto[0].value, -9.0, 1.0e-4) && t4->live->view.autoParam.load() == 2,
            "automazione: curve pan e send salvate e ricaricate con la sessione");

    expect (t4 != nullptr && near (t4->live->trim.load(), 7.5, 1.0e-4), "guadagno in ingresso: salvato e ricaricato con la sessione");

    expect (t4 != nullptr && t4->live->trackType.load() == 3 && t4->live->comp.on.load() && near (t4->live->comp.ratio.load(), 5.5, 1.0e-4)
                && near (t4->live->comp.thr.load(), -33.0, 1.0e-4),
            "tipo di traccia e compressore: salvati e ricaricati con la sessione");

    expect (r.settings().adrNaming == "{progetto}-{cue}", "schema dei nomi dei take: salvato e ricaricato con la sessione");

    expect (t4 != nullptr && t4->live->limiter.load() && near (t4->live->ceiling.load(), -3.0, 1.0e-4) && t1 != nullptr
                && ! t1->live->limiter.load(),
            "limiter di traccia: salvato e ricaricato (le altre tracce restano senza)");

    bool envelope = false;
    if (t1 != nullptr && ! t1->clips.empty())
    {
        const auto& c = t1->clips.front();
        // Times are compared relative to the loaded clip's own offset, the way furnishAndSave set
        // them, and must match to the sample.
        envelope = c.env.size() == 3 && c.env[1].time == c.offset + 1000 && near (c.env[1].value, -12.5, 1.0e-4)
                   && c.sync == c.offset + 777;
    }
    expect (envelope, "inviluppo del clip e punto di sincronia: salvati e ricaricati con la sessione");

    expect (r.settings().exportIn == 12000 && r.settings().exportOut == 96000 && r.settings().adrDialogueSize == 44,
            "intervallo di esportazione e dimensione del dialogo salvati con la sessione");

    const auto& markers = r.session().markers;
    // Checks the name of the first marker and the position of the second, so the order of the two
    // has to survive as well.
    expect (markers.size() == 2 && markers[0].name == "Scena 1" && markers[1].pos == 432000,
            "marker: salvati e ricaricati con la sessione");

    expect (t1 != nullptr && t1->volAuto.size() == 2 && t1->volAuto[1].time == 96000 && near (t1->volAuto[1].value, -3.0, 1.0e-4)
                && t1->live->autoMode.load() == 1,
            "automazione: salvata e ricaricata con la sessione");
}

// Runs the entry at index and everything after it. A synchronous step is followed by a nested
// call, so a run of them deepens the stack until an asynchronous step returns; that one resumes
// through its continuation.
void SelfTest::runChain (size_t index)
{
    const auto& chain = chainSteps();
    if (index >= chain.size())
    {
        // The video step has handed on: the finish follows the last pending completion.
        chainEnded = true;
        // chainEnded has to be set before this call, which would otherwise return at once. If
        // holds remain, the last release finishes the run instead.
        finishWhenDone();
        return;
    }

    const auto& step = chain[index];
    if (step.sync != nullptr)
    {
        (this->*step.sync)();
        runChain (index + 1);
        return;
    }

    // The continuation may arrive after the object is destroyed, so it carries the flag along and
    // tests it first. An asynchronous step has to call it exactly once: without it the run never
    // ends, and a second call would run the rest of the chain again.
    auto flag = alive;
    (this->*step.async) ([this, flag, index]
    {
        if (flag->load())
            runChain (index + 1);
    });
}
