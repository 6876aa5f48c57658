/*
 * Makes the sound and the sessions that guide alignment is tested on, and measures what comes out.
 * A seed becomes syllable lengths, which speak() turns into samples and spans; Dialogue strings
 * such lines into a stem, copies it into a noisy guide and can say a line again from its stored
 * seed. SpokenDialogue builds a like scene from a speech program and sox. GuideSession takes a
 * buffer through a WAV file to an asset and a clip, the align wrappers run on that clip, and
 * renderTrack(), sampleLag() and soundSpan() turn sound into comparable numbers. Random generators
 * here have explicit seeds, so adding or removing a draw changes the values drawn after it.
 */
#include "GuideFixtures.h"

#include "media/AssetLoader.h"
#include "model/TrackRole.h"
#include "support/MediaFiles.h"
#include "support/RenderFixtures.h"
#include "support/Speech.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::test
{

// Adds words until the next syllable would pass `seconds`, then returns at once, so a sentence can
// stop inside a word and usually comes out a little short. The result is empty when even the first
// syllable does not fit; a syllable lasts less than 0.22 s, so 0.3 s gives at least one.
std::vector<Syllable> sentence (int seed, double seconds)
{
    juce::Random random (seed);
    std::vector<Syllable> words;
    double length = 0.0;

    while (true)
    {
        const int syllables = 2 + random.nextInt (3);
        for (int s = 0; s < syllables; ++s)
        {
            Syllable syllable;
            syllable.seconds = 0.09 + 0.13 * random.nextDouble();
            syllable.pauseAfter = 0.015 + 0.03 * random.nextDouble();
            syllable.loudness = 0.5f + 0.5f * random.nextFloat();
            if (length + syllable.seconds > seconds)
                return words;
            length += syllable.seconds + syllable.pauseAfter;
            words.push_back (syllable);
        }
        // About one word in five gets the long pause. It comes on top of the last syllable's own
        // dip, so the gap after a finished word is at least 0.08 + 0.015 = 0.095 s.
        const auto pause = random.nextInt (5) == 0 ? 0.3 + 0.3 * random.nextDouble() : 0.08 + 0.22 * random.nextDouble();
        words.back().pauseAfter += pause;
        length += pause;
    }
}

std::vector<std::pair<juce::int64, juce::int64>> speak (juce::AudioBuffer<float>& buffer, juce::int64 start,
                                                        const std::vector<Syllable>& words, const Voice& voice,
                                                        double jitter, int take)
{
    // One generator serves both the lengths and the breath noise, so a syllable that gets longer
    // also changes the noise and the variation of what follows. The same take repeats exactly only
    // with the same words, voice and jitter.
    juce::Random random (take * 7919 + 17);
    // Uses up one draw even at a jitter of 0, where the factor is exactly 1. With jitter 0.1 and
    // pace 1, 0.2 s becomes 0.18 to 0.22 s.
    const auto vary = [&] (double seconds) { return seconds * voice.pace * (1.0 + jitter * (2.0 * random.nextDouble() - 1.0)); };

    std::vector<std::pair<juce::int64, juce::int64>> said;
    auto position = start;
    float breath = 0.0f;
    double phase = 0.0;

    for (auto& w : words)
    {
        const auto length = (juce::int64) (vary (w.seconds) * alignRate);
        // A syllable that does not fit whole is dropped together with the rest of the sentence, so
        // the result can hold fewer spans than there are words. Only the buffer's end is checked:
        // start must not be negative.
        if (position + length > buffer.getNumSamples())
            break;

        // A syllable starts with a quick rise (a consonant), holds and fades away.
        const auto peak = voice.level * w.loudness;
        // In samples. A syllable of 4320 (90 ms) rises over 1200, as 30 % would be 1296, and fades
        // over 1512; one of 3840 rises over 1152. Rise and fade take at most 65 % of the length
        // together, so they never overlap.
        const auto rise = std::min ((double) ms (25), 0.3 * (double) length), fall = 0.35 * (double) length;
        const auto shape = [&] (double i)
        {
            const auto pi = juce::MathConstants<double>::pi;
            if (i < rise)
                return 0.5 - 0.5 * std::cos (pi * i / rise);
            // Sinks in a straight line from 1 where the rise ends to 0.7 at the syllable's end;
            // the fade is multiplied onto it, so the two join without a step.
            const auto hold = 1.0 - 0.3 * (i - rise) / ((double) length - rise);
            const auto left = (double) length - i;
            return left < fall ? hold * (0.5 - 0.5 * std::cos (pi * left / fall)) : hold;
        };
        for (juce::int64 i = 0; i < length; ++i)
        {
            // A one-pole low-pass over white noise: each sample moves breath by the share
            // `brightness` towards a new random value, so 1 would leave the noise unfiltered.
            // breath and phase carry on from syllable to syllable.
            breath += voice.brightness * (2.0f * random.nextFloat() - 1.0f - breath);
            phase += juce::MathConstants<double>::twoPi * voice.pitch / alignRate;
            const auto buzz = voice.pitch > 0.0 ? (float) (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.3 * std::sin (3.0 * phase)) : 0.0f;
            // A voice without pitch has no buzz to carry it, so its breath is made twice as
            // strong.
            const auto sound = voice.pitch > 0.0 ? 0.9f * breath + 0.35f * buzz : 1.8f * breath;
            const auto level = peak * (float) shape ((double) i);
            // Mixes into what the buffer already holds, the same in each channel, so speech can be
            // laid over other sound.
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.addSample (ch, (int) (position + i), level * sound);
        }
        said.emplace_back (position, position + length);
        position += length + (juce::int64) (vary (w.pauseAfter) * alignRate);
    }
    return said;
}

// Leaves jitter and take at 0 and the voice without pitch: the seed picks only the syllables, and
// the breath noise starts from the same generator state in each call. When nothing fits, the
// returned end is start itself.
juce::int64 addSpeech (juce::AudioBuffer<float>& buffer, juce::int64 start, double seconds, int seed, float level)
{
    Voice voice;
    voice.level = level;
    const auto said = speak (buffer, start, sentence (seed, seconds), voice);
    return said.empty() ? start : said.back().second;
}

const Voice Dialogue::voices[3] = {
    { 0.30f, 110.0, 0.50f, 1.00 },
    { 0.60f, 220.0, 0.42f, 0.90 },
    { 0.20f, 160.0, 0.46f, 1.12 },
};

// Needs at least one syllable. The 80 ms limit separates words from dips at the paces in `voices`:
// the shortest gap after a word is 95 ms, or 85.5 ms at pace 0.90, and the longest dip is 45 ms,
// or about 50 ms at pace 1.12. A new voice or a changed pause range must keep to both sides of it.
std::vector<juce::int64> Dialogue::Line::wordStarts() const
{
    std::vector<juce::int64> starts { syllables.front().first };
    for (size_t i = 1; i < syllables.size(); ++i)
        if (syllables[i].first - syllables[i - 1].second >= ms (80))
            starts.push_back (syllables[i].first);
    return starts;
}

namespace
{
// Slow chords of three notes with soft beats, scaled to an RMS level.
void addUnderscore (juce::AudioBuffer<float>& buffer, float rmsDb)
{
    const double notes[] = { 110.0, 130.81, 146.83, 164.81, 196.0, 220.0, 261.63, 293.66, 329.63 };
    juce::AudioBuffer<float> music (1, buffer.getNumSamples());
    juce::Random random (555);
    const auto chord = (juce::int64) (2.4 * alignRate), beat = (juce::int64) (0.5 * alignRate);
    double f[3] = {};
    float tick = 0.0f;

    for (int i = 0; i < music.getNumSamples(); ++i)
    {
        // True at i = 0 as well, so the zeros in f are never heard. Notes are drawn independently,
        // so a chord can hold the same one twice.
        if (i % chord == 0)
            for (auto& n : f)
                n = notes[random.nextInt (9)];
        const auto t = (double) (i % chord) / alignRate;
        // Each chord starts from silence, reaches about 0.9 after 0.3 s and has sunk to about 0.64
        // when the next one begins at 2.4 s.
        const auto swell = (float) (std::min (1.0, t / 0.3) * (0.6 + 0.4 * std::exp (-t)));
        double tone = 0.0;
        for (auto n : f)
            tone += std::sin (juce::MathConstants<double>::twoPi * n * i / alignRate) + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 2.0 * n * i / alignRate);
        tick += 0.5f * (2.0f * random.nextFloat() - 1.0f - tick);
        // Restarts at 1 every half second and falls to 37 % after 40 ms, which makes a short tap
        // out of the filtered noise in tick.
        const auto beatEnvelope = (float) std::exp (-(double) (i % beat) / (0.04 * alignRate));
        music.setSample (0, i, swell * (float) tone + 1.5f * beatEnvelope * tick);
    }

    // The mix has no known level beforehand, so it is built whole in its own buffer, measured, and
    // only then scaled and added. The buffer must not be empty, as the measured RMS is a divisor.
    const auto gain = juce::Decibels::decibelsToGain (rmsDb) / music.getRMSLevel (0, 0, music.getNumSamples());
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.addFrom (ch, 0, music, 0, 0, music.getNumSamples(), gain);
}

void addNoise (juce::AudioBuffer<float>& buffer, float rmsDb, int seed)
{
    juce::Random random (seed);
    // Uniform noise within +-level has an RMS of level / sqrt (3), hence the factor: -60 dB is an
    // RMS of 0.001 and a peak of about 0.0017.
    const auto level = juce::Decibels::decibelsToGain (rmsDb) * std::sqrt (3.0f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.addSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
}
} // namespace

Dialogue::Dialogue (float underscoreDb)
{
    struct Cue
    {
        int voice, seed;
        double seconds, gapBefore;
    };
    const Cue script[] = {
        { 0, 11, 2.4, 0.8 }, { 1, 12, 1.6, 0.9 }, { 2, 13, 3.0, 1.2 }, { 0, 14, 0.35, 0.7 },
        { 1, 15, 2.2, 1.0 }, { 2, 16, 1.2, 0.6 }, { 0, 17, 2.8, 1.1 }, { 1, 18, 0.3, 0.25 },
        { 2, 19, 2.0, 1.3 }, { 1, 20, 1.0, 0.8 }, { 0, 21, 2.6, 1.0 }, { 2, 22, 1.4, 0.9 },
    };

    stem.setSize (1, (int) (30 * alignRate));
    stem.clear();
    juce::int64 end = 0;
    for (auto& cue : script)
    {
        Line line { cue.voice, cue.seed, cue.seconds, {} };
        // Each line starts gapBefore after the end of the one before it, so changing a cue moves
        // the later ones. The cue's seed picks the sentence and also serves as the take.
        line.syllables = speak (stem, end + (juce::int64) (cue.gapBefore * alignRate), sentence (cue.seed, cue.seconds),
                                voices[cue.voice], 0.0, cue.seed);
        // The test for empty must come first, because end() reads the last syllable. A line has to
        // end at least 300 ms before the stem does, so `lines` can be shorter than the script.
        if (line.syllables.empty() || line.end() > stem.getNumSamples() - ms (300))
            break;
        end = line.end();
        lines.push_back (std::move (line));
    }

    // Noise and music go into a copy, so the stem keeps the bare dialogue at the same sample
    // positions as the guide.
    guide.makeCopyOf (stem);
    addNoise (guide, -58.0f, 3);
    if (underscoreDb > -100.0f)
        addUnderscore (guide, underscoreDb);
}

// Builds the sentence anew from the line's seed and seconds, which gives the same syllables in the
// same order; only jitter changes their timing. k must be below lines.size() and v below 3.
juce::AudioBuffer<float> Dialogue::perform (size_t k, int v, double jitter, int take, juce::int64 lead,
                                            std::vector<std::pair<juce::int64, juce::int64>>* said) const
{
    const auto& line = lines[k];
    auto voice = voices[v];
    voice.pace = voices[line.voice].pace;   // dubbing keeps the original's pace
    // Room for the case where every length is stretched by the full jitter: a line of 96000
    // samples with jitter 0.1 and a lead of 4800 gets 105600 + 9600 = 115200.
    const auto length = (double) (line.end() - line.start()) * (1.0 + jitter);
    juce::AudioBuffer<float> audio (1, (int) (length + 2 * lead));
    audio.clear();
    const auto syllables = speak (audio, lead, sentence (line.seed, line.seconds), voice, jitter, take);
    if (said != nullptr)
        *said = syllables;
    addNoise (audio, -60.0f, take + 1000);
    return audio;
}

// Works in two passes, since the buffer's length is known only once every utterance has been
// spoken and cut. Both passes round the pauses down in the same way, so exactly `tail` samples
// remain after the last sound.
juce::AudioBuffer<float> sayInTurn (const std::vector<Utterance>& utterances, juce::int64 tail,
                                    std::vector<juce::int64>* starts)
{
    std::vector<std::vector<float>> said;
    juce::int64 length = tail;
    for (auto& u : utterances)
    {
        juce::String error;
        const auto speech = speak (u.text, error, u.voice, u.wordsPerMinute);
        EXPECT_TRUE (error.isEmpty()) << error;
        // Speech that failed or is next to nothing becomes an empty entry instead of being
        // skipped, so said[k] and the k-th start still belong to utterances[k].
        auto samples = speech.getNumSamples() > 8 ? resample (speech, speechRate, alignRate) : std::vector<float> {};

        // Cut to the sound: from the first to the last sample above 1/300 of the peak.
        const auto loud = [] (float x) { return std::abs (x) > 1.0f / 300.0f; };
        const auto first = std::find_if (samples.begin(), samples.end(), loud);
        // base() of the reverse search points one past the last loud sample. If none is loud,
        // first is the end and last the beginning, and the max below turns that into an empty
        // range.
        const auto last = std::find_if (samples.rbegin(), samples.rend(), loud).base();
        said.emplace_back (first, std::max (first, last));
        length += (juce::int64) (u.pauseBefore * alignRate) + (juce::int64) said.back().size();
    }

    juce::AudioBuffer<float> audio (1, (int) length);
    audio.clear();
    juce::int64 position = 0;
    for (size_t k = 0; k < said.size(); ++k)
    {
        position += (juce::int64) (utterances[k].pauseBefore * alignRate);
        if (starts != nullptr)
            starts->push_back (position);
        for (size_t i = 0; i < said[k].size(); ++i)
            audio.setSample (0, (int) position + (int) i, utterances[k].level * said[k][i]);
        position += (juce::int64) said[k].size();
    }
    return audio;
}

// Returns a buffer of the asked length even on failure, silent and with the failure recorded, so
// the caller can go on. -R makes sox's random numbers repeat between runs.
juce::AudioBuffer<float> soxSynth (const juce::StringArray& synth, int channels, juce::int64 length, float rmsDb)
{
    const auto file = testHome().getNonexistentChildFile ("sox", ".wav");
    juce::StringArray args { "sox", "-R", "-n", "-r", "48000", "-c", juce::String (channels), "-b", "32", "-e", "floating-point",
                             file.getFullPathName(), "synth", juce::String ((double) length / alignRate, 3) };
    args.addArray (synth);
    args.addArray (juce::StringArray { "remix", "-" });

    juce::AudioBuffer<float> sound (1, (int) length);
    sound.clear();
    juce::String output;
    if (! runProgram (args, &output))
    {
        ADD_FAILURE() << "sox failed: " << output;
        return sound;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return sound;
    }
    // The duration was passed to sox rounded to milliseconds, so the file can differ from length
    // by some samples. For 28801 samples sox is told 0.600 s and makes 28800; the last sample
    // stays zero.
    reader->read (&sound, 0, (int) std::min (length, reader->lengthInSamples), 0, true, false);
    file.deleteFile();

    const auto rms = sound.getRMSLevel (0, 0, sound.getNumSamples());
    // Silence has no level to scale and would divide by zero.
    if (rms > 0.0f)
        sound.applyGain (juce::Decibels::decibelsToGain (rmsDb) / rms);
    return sound;
}

const juce::StringArray SpokenDialogue::sentences {
    "Il treno parte alle sei del mattino.",
    "Non posso restare qui stanotte.",
    "Domani ti racconto tutto quanto.",
};

const juce::String SpokenDialogue::voices[3] { "it", "it+f2", "it+m3" };

SpokenDialogue::SpokenDialogue() : pauses { 0.60, 0.90 }
{
    const auto line = [] (int voice, const char* text, double pauseBefore) { return Utterance { text, voices[voice], 150, 0.5f, pauseBefore }; };
    const std::vector<Utterance> script {
        line (0, "Sei arrivato tardi anche stasera.", 1.0),
        line (1, sentences[0].toRawUTF8(), 0.9),
        line (1, sentences[1].toRawUTF8(), pauses[0]),
        line (1, sentences[2].toRawUTF8(), pauses[1]),
        line (2, "Allora ti accompagno io alla stazione.", 1.0),
        line (0, "Va bene.", 0.6),
        line (1, "Prendi la valigia e le chiavi della macchina.", 1.1),
        line (2, "Ci vediamo davanti al cinema verso mezzanotte.", 0.8),
        line (0, "Non dimenticare il biglietto.", 1.2),
        line (1, "Lo tengo sempre nella borsa.", 0.7),
        line (2, "Allora buon viaggio e scrivimi presto.", 0.9),
    };
    std::vector<juce::int64> starts;
    guide = sayInTurn (script, (juce::int64) alignRate, &starts);
    // Entries 1 to 3 of the script are the three sentences, after one line by another character.
    // Putting a line before or between them means changing this range too.
    sentenceStarts.assign (starts.begin() + 1, starts.begin() + 4);

    addRoomAndMusic (guide);
}

// Adds to channel 0 only. The channel counts passed to sox match the number of tones, since synth
// gives each channel its own.
void addRoomAndMusic (juce::AudioBuffer<float>& guide)
{
    const auto length = (juce::int64) guide.getNumSamples();
    guide.addFrom (0, 0, soxSynth ({ "pinknoise" }, 1, length, -58.0f), 0, 0, (int) length);
    const auto pad = soxSynth ({ "sine", "110", "sine", "164.8", "sine", "220", "tremolo", "0.4", "40" }, 3, length, -38.0f);
    const auto plucks = soxSynth ({ "pluck", "A2", "pluck", "C#3", "pluck", "E3", "pluck", "A3" }, 4, (juce::int64) (0.6 * alignRate), -38.0f);
    juce::AudioBuffer<float> music (1, (int) length);
    // The 0.6 s of plucks repeat every 28800 samples under the long pad. Both come at -38 dB,
    // which adds up to about -35 dB; the gain below makes that exact.
    for (int i = 0; i < (int) length; ++i)
        music.setSample (0, i, pad.getSample (0, i) + plucks.getSample (0, i % plucks.getNumSamples()));
    music.applyGain (juce::Decibels::decibelsToGain (-35.0f) / music.getRMSLevel (0, 0, (int) length));
    guide.addFrom (0, 0, music, 0, 0, (int) length);
}

// Needs a speed for each of the three sentences and the two pauses between them. The lead is
// passed on as the first sentence's pauseBefore: 24000 samples become 0.5 s. The noise seed is
// fixed, so takes of equal length share the same noise.
juce::AudioBuffer<float> SpokenDialogue::perform (const juce::String& voice, const std::vector<int>& wordsPerMinute,
                                                  const std::vector<double>& pauses, juce::int64 lead,
                                                  std::vector<juce::int64>* starts)
{
    std::vector<Utterance> utterances;
    for (int k = 0; k < sentences.size(); ++k)
        utterances.push_back ({ sentences[k], voice, wordsPerMinute[(size_t) k], 0.5f,
                                k == 0 ? (double) lead / alignRate : pauses[(size_t) k - 1] });
    auto audio = sayInTurn (utterances, lead, starts);
    addNoise (audio, -60.0f, 2024);
    return audio;
}

// The range may reach past either end of source, where only the noise is left: from = -480 starts
// the take with 10 ms of it. Reads channel 0 only.
juce::AudioBuffer<float> takeOf (const juce::AudioBuffer<float>& source, juce::int64 from, juce::int64 length,
                                 float gain, int noiseSeed)
{
    juce::AudioBuffer<float> take (1, (int) length);
    juce::Random random (noiseSeed);
    for (int i = 0; i < (int) length; ++i)
    {
        const auto at = from + i;
        const auto x = at >= 0 && at < source.getNumSamples() ? source.getSample (0, (int) at) : 0.0f;
        take.setSample (0, i, gain * x + 0.001f * (2.0f * random.nextFloat() - 1.0f));
    }
    return take;
}

juce::AudioBuffer<float> noisePhrases (juce::int64 length, const std::vector<std::pair<double, double>>& phrases)
{
    juce::AudioBuffer<float> audio (1, (int) length);
    audio.clear();
    juce::Random random (1234);
    // A phrase from 0.5 to 1.0 s fills samples 24000 to 47999. Each must end within the buffer,
    // and an overlapping one replaces what is there. Changing the order of phrases or the length
    // of one changes the noise in those after it.
    for (auto [a, b] : phrases)
        for (auto j = (int) (a * alignRate); j < (int) (b * alignRate); ++j)
            audio.setSample (0, j, (random.nextFloat() - 0.5f) * 0.8f);
    return audio;
}

// p refers into fixture, which therefore has to be declared before it. The second track's role is
// written straight into its live state instead of through setTrackRole(). The fixture's session
// must have at least two tracks.
GuideSession::GuideSession() : p (*fixture.project), folder (scratchFolder())
{
    p.tracks().setTrackRole (p.session().tracks[0].id, roleGuide);
    fieldsOf (p).session.tracks[1].live->trackType = roleDialogue;
}

std::shared_ptr<Asset> GuideSession::writeAsset (const juce::String& name, const juce::AudioBuffer<float>& audio)
{
    const auto file = folder.getChildFile (name + ".wav");
    const auto signal = [&audio] (int ch, juce::int64 i)
    {
        // A channel beyond the buffer's last one repeats the last one.
        return audio.getSample (std::min (ch, audio.getNumChannels() - 1), (int) i);
    };
    if (! writeAudioFile (file, alignRate, audio.getNumChannels(), audio.getNumSamples(), signal, 32))
        return nullptr;

    juce::String error;
    auto asset = loadAsset (fixture.formats, file, alignRate, error, {});
    EXPECT_NE (asset, nullptr) << error;
    return asset;
}

juce::int64 GuideSession::addClip (int trackIndex, std::shared_ptr<Asset> asset, juce::int64 start)
{
    const auto id = fieldsOf (p).nextClipId++;
    // Read before the asset is moved into makeClip(). A null asset gives a clip of length 0.
    const auto length = asset != nullptr ? asset->getLength() : 0;
    track (trackIndex).clips.push_back (makeClip (id, std::move (asset), start, length));
    return id;
}

AlignResult alignAsCommand (Project& project, juce::int64 clipId, bool fitLength)
{
    std::vector<AlignResult> results;
    alignClipsToGuide (results, project, { clipId }, 1.5, 0.55, fitLength);
    EXPECT_EQ (results.size(), 1u);
    // EXPECT_EQ records a failure but does not stop, so an empty list still has to yield something
    // to return.
    return results.empty() ? AlignResult() : results[0];
}

PhraseAlignResult alignPhrasesAsCommand (Project& project, juce::int64 clipId)
{
    std::vector<PhraseAlignResult> results;
    alignPhrasesToGuide (results, project, { clipId }, 1.5, 0.55);
    EXPECT_EQ (results.size(), 1u);
    return results.empty() ? PhraseAlignResult() : results[0];
}

// Cuts a copy of the session down to the one track, so the caller's track list stays as it was.
// Averaging the two channels returns sound that is equal in both at its own level.
juce::AudioBuffer<float> renderTrack (const Session& session, int trackIndex, juce::int64 from, int length)
{
    Session alone = session;
    alone.tracks = { session.tracks[(size_t) trackIndex] };
    const auto stereo = renderClone (alone, from, length);

    juce::AudioBuffer<float> mono (1, length);
    for (int i = 0; i < length; ++i)
        mono.setSample (0, i, 0.5f * (stereo.getSample (0, i) + stereo.getSample (1, i)));
    return mono;
}

// Tries every lag and keeps the one with the largest sum of products over channel 0. A click at
// a[100] and b[90] meets at lag 10. The sums are not normalised for the shrinking overlap, so
// maxLag should be small against the buffers. Ties keep the lowest lag, so silence gives -maxLag.
int sampleLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int maxLag)
{
    const int n = std::min (a.getNumSamples(), b.getNumSamples());
    const auto* x = a.getReadPointer (0);
    const auto* y = b.getReadPointer (0);

    int best = 0;
    double bestScore = -1.0e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        // These bounds keep both i and i - lag within 0 to n - 1; a lag beyond the length leaves
        // nothing to add and scores 0.
        for (int i = std::max (0, lag); i < std::min (n, n + lag); ++i)
            score += (double) x[i] * (double) y[i - lag];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Returns { -1, -1 } for silence and for buffers shorter than one window. A window counts as soon
// as it holds a little sound, so the start can come out early and the end late by almost 5 ms: a
// constant level from sample 4800 on gives 4608, the first window to reach into it.
std::pair<juce::int64, juce::int64> soundSpan (const juce::AudioBuffer<float>& audio)
{
    constexpr int window = 240, hop = 48;
    std::vector<double> rms;
    for (int pos = 0; pos + window <= audio.getNumSamples(); pos += hop)
        rms.push_back (audio.getRMSLevel (0, pos, window));

    const auto loudest = rms.empty() ? 0.0 : *std::max_element (rms.begin(), rms.end());
    juce::int64 first = -1, last = -1;
    for (size_t k = 0; k < rms.size(); ++k)
        if (rms[k] > 0.1 * loudest)
        {
            if (first < 0)
                first = (juce::int64) k * hop;
            last = (juce::int64) k * hop + window;
        }
    return { first, last };
}

} // namespace vesk::test
