#pragma once

#include "processing/GuideAlignment.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

namespace vesk::test
{

constexpr double alignRate = 48000.0;

inline juce::int64 ms (double milliseconds) { return (juce::int64) std::llround (milliseconds * alignRate / 1000.0); }

/** One syllable of a sentence at the pace of 1: its length, the pause after it (seconds)
    and its loudness (0.5..1 of the voice's level). */
struct Syllable
{
    double seconds = 0.0;
    double pauseAfter = 0.0;
    float loudness = 1.0f;
};

/** The syllables of a sentence of about `seconds` at the pace of 1: words of two to four
    syllables of 90 to 220 ms, 15 to 45 ms dips between them, 80 to 300 ms pauses between
    words and now and then a pause of 0.3 to 0.6 s that ends a phrase. seed picks the words. */
std::vector<Syllable> sentence (int seed, double seconds);

/** How a character sounds: the low-pass of its breath noise (higher is brighter), the pitch
    of its voiced buzz (0: none), its loudest syllable's peak and its pace (2 takes twice as
    long). */
struct Voice
{
    float brightness = 0.35f;
    double pitch = 0.0;
    float level = 0.5f;
    double pace = 1.0;
};

/** Says the sentence into buffer from start: each syllable the voice's sound rising in
    25 ms (less for a short one), holding and fading over its last 35 %. jitter (a
    fraction) varies every syllable's and pause's length; take picks that variation and the
    breath noise, so that one sentence can be performed again. Returns each syllable's
    (begin, end) in samples. */
std::vector<std::pair<juce::int64, juce::int64>> speak (juce::AudioBuffer<float>& buffer, juce::int64 start,
                                                        const std::vector<Syllable>& words, const Voice& voice,
                                                        double jitter = 0.0, int take = 0);

/** Speech-like sound of one plain voice at `start` for about `seconds`; returns where its
    last syllable ends. */
juce::int64 addSpeech (juce::AudioBuffer<float>& buffer, juce::int64 start, double seconds, int seed, float level = 0.5f);

/** A scene of dubbing: 30 s of dialogue between three characters whose lines stand 0.25
    to 1.3 s apart (two of them short answers), and the guide made of it: the dialogue over
    room noise 58 dB down and, when underscoreDb is above -100, a music bed of chords and soft
    beats at that RMS level. */
struct Dialogue
{
    struct Line
    {
        int voice = 0;
        int seed = 0;
        double seconds = 0.0;
        std::vector<std::pair<juce::int64, juce::int64>> syllables;

        juce::int64 start() const { return syllables.front().first; }
        juce::int64 end() const { return syllables.back().second; }
        /** Where each word starts: the first syllable and each after a pause of 80 ms or more. */
        std::vector<juce::int64> wordStarts() const;
    };

    explicit Dialogue (float underscoreDb = -35.0f);

    static const Voice voices[3];
    std::vector<Line> lines;
    juce::AudioBuffer<float> stem;    // the dialogue alone
    juce::AudioBuffer<float> guide;   // what the guide track plays

    /** Line k said again: its sentence at its pace in the sound of voice v from `lead` into a buffer `lead` longer at
        both ends, with jitter and the take's own breath, over noise 60 dB down. `said` gets
        the syllables. */
    juce::AudioBuffer<float> perform (size_t k, int v, double jitter, int take, juce::int64 lead,
                                      std::vector<std::pair<juce::int64, juce::int64>>* said = nullptr) const;
};

/** Sentences said one after another by espeak-ng (a test tool), each cut to its sound:
    its text, the espeak-ng voice ("it", "it+f2"...), its words per minute, its peak and the
    pause before it (seconds; the first's counts from the buffer's start). */
struct Utterance
{
    juce::String text;
    juce::String voice = "it";
    int wordsPerMinute = 150;
    float level = 0.5f;
    double pauseBefore = 0.0;
};

/** The utterances at 48 kHz, one after another, in a buffer `tail` longer than the last;
    where each starts goes to `starts`. Fails the test when espeak-ng cannot run. */
juce::AudioBuffer<float> sayInTurn (const std::vector<Utterance>& utterances, juce::int64 tail,
                                    std::vector<juce::int64>* starts = nullptr);

/** A sound made by sox (a test tool) at 48 kHz: `length` samples of the synth effect's
    arguments, its channels mixed to one, scaled to an RMS of rmsDb. Fails the test when
    sox cannot run. */
juce::AudioBuffer<float> soxSynth (const juce::StringArray& synth, int channels, juce::int64 length, float rmsDb);

/** Adds sox's room noise 58 dB down and a music bed of plucked chords over a pad at -35 dBFS
    RMS, as a guide track plays them under its dialogue. */
void addRoomAndMusic (juce::AudioBuffer<float>& guide);

/** A dubbing scene said by espeak-ng: 30 s of three characters' lines 0.6 to 1.2 s apart
    over sox's room noise 58 dB down and a music bed of plucked chords over a pad at -35 dBFS
    RMS. One line (`repaced`) is three sentences apart by 0.60 and 0.90 s. */
struct SpokenDialogue
{
    SpokenDialogue();

    static const juce::StringArray sentences;   // the three sentences of the repaced line
    static const juce::String voices[3];
    std::vector<juce::int64> sentenceStarts;    // where they start in the guide
    std::vector<double> pauses;                 // the pauses between them, seconds
    juce::AudioBuffer<float> guide;

    /** The sentences said in `voice`, each at its words per minute, with `pauses` between
        them, from `lead` into a buffer `lead` longer than the last, over noise 60 dB
        down. `starts` gets where each sentence starts. */
    static juce::AudioBuffer<float> perform (const juce::String& voice, const std::vector<int>& wordsPerMinute,
                                             const std::vector<double>& pauses, juce::int64 lead,
                                             std::vector<juce::int64>* starts = nullptr);
};

/** A take made from [from, from + length) of source: gain times the source plus noise 60 dB
    under full scale. */
juce::AudioBuffer<float> takeOf (const juce::AudioBuffer<float>& source, juce::int64 from, juce::int64 length,
                                 float gain = 0.7f, int noiseSeed = 99);

/** The noise phrases of the self-test: silence with each (begin, end) in seconds filled
    with (r - 0.5) x 0.8, r running on through the phrases from one juce::Random seeded 1234. */
juce::AudioBuffer<float> noisePhrases (juce::int64 length, const std::vector<std::pair<double, double>>& phrases);

/** A project at 48 kHz whose first track is the guide (role 4, its strip's preset) and
    whose second is a dialogue track (role 1 alone, so that its strip stays flat and a
    render shows the clip as it is). Files are written as 32-bit float WAVs into the test's
    folder and loaded with the project's loader. */
struct GuideSession
{
    GuideSession();

    std::shared_ptr<Asset> writeAsset (const juce::String& name, const juce::AudioBuffer<float>& audio);
    juce::int64 addClip (int trackIndex, std::shared_ptr<Asset> asset, juce::int64 start);
    Track& track (int index) { return fieldsOf (p).session.tracks[(size_t) index]; }

    PublishingProject fixture;
    Project& p;
    juce::File folder;
};

/** One clip aligned as the align commands call it: within 1.5 s, at their minimum
    similarity of 0.55; the test fails unless there is exactly one result. */
AlignResult alignAsCommand (Project& project, juce::int64 clipId, bool fitLength = false);
PhraseAlignResult alignPhrasesAsCommand (Project& project, juce::int64 clipId);

/** The render of one track of the session alone over [from, from + length), channels mixed. */
juce::AudioBuffer<float> renderTrack (const Session& session, int trackIndex, juce::int64 from, int length);

/** The lag in samples, within +-maxLag, at which b best matches a sample by sample
    (b[i - lag] against a[i]): positive when b's content comes later than a's. */
int sampleLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int maxLag);

/** Where the sound of a buffer starts and ends: the first and the last 5 ms window (hop
    1 ms) whose RMS is above a tenth of the loudest window's; end is that window's end. */
std::pair<juce::int64, juce::int64> soundSpan (const juce::AudioBuffer<float>& audio);

} // namespace vesk::test
