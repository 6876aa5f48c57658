#pragma once

#include "media/Asset.h"
#include "model/StemResult.h"
#include "processing/stems/EngineFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk::stems
{

/** What to separate: clips of the session with the choices of the options panel. Copied
    whole; the job owns its copy. */
struct Request
{
    struct Item
    {
        juce::int64 clipId = 0;
        juce::String name;              // the clip's name, may be empty
        std::shared_ptr<Asset> asset;   // holds the samples at the session rate
        juce::int64 offset = 0;         // first sample of the clip in the asset
        juce::int64 length = 0;         // samples at the session rate
    };

    std::vector<Item> clips;
    double sampleRate = 48000.0;        // the session's rate, which is the assets' rate
    bool highQuality = false;
    bool twoStems = false;              // dialogue and M&E instead of dialogue, music and effects
    bool muteOriginals = true;          // not read here: for the caller
    bool splitVoices = false;
    juce::File outputFolder;
    juce::AudioFormatManager* formatManager = nullptr;   // loads the written files as assets
};

/** The result of a run. entries hold one ClipResult per clip finished, in request order
    (stems: dialogue, music or M&E, effects or null in two-stem mode); the caller uses them
    only when ok. */
struct Outcome
{
    bool ok = false;
    bool cancelled = false;             // the user stopped the download or the separation
    juce::String message;               // the error, or "File creati in " and the folder
    std::vector<ClipResult> entries;
};

/** Separates every clip of the request into stem files in its output folder ("<name>_dialoghi.wav",
    "_musica.wav" and "_effetti.wav", or "_dialoghi.wav" and "_ME.wav"; "<name>_2_..." and
    so on when such files are there already), loads them as assets and, when asked, splits
    the dialogue into voices. Downloads the engine first when it is not installed. progress
    gets the overall fraction and returns false to stop; status gets a line for the window;
    cancelRequested tells whether the user asked to stop. All three must be set. After a
    separation that failed or was cancelled the stem files of the run are removed.

    Blocks; the separation job's thread. engine is where the engine lives (the tests put it
    elsewhere). */
Outcome process (const Request& request, const std::function<bool (double)>& progress,
                 const std::function<void (const juce::String&)>& status, const std::function<bool()>& cancelRequested,
                 const EngineSetup& engine = {});

} // namespace vesk::stems
