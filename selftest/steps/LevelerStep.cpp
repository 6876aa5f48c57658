// The track leveller end to end: the analysis of phrases at different levels, the limits
// and pauses of its curve, room noise against speech, the curve written into the volume
// lane with its undo, range and limit, and the evenness of a mix that plays it.

#include "selftest/SelfTest.h"

#include "export/ExportEngine.h"
#include "export/TrackLevelling.h"
#include "model/Automation.h"
#include "model/SessionTemplate.h"
#include "processing/level/LevelAnalyzer.h"
#include "processing/level/LevelCurve.h"
#include "selftest/steps/StepTools.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
const double twoPi = juce::MathConstants<double>::twoPi;
// At 48000 samples a second this is 15 s, or 150 gain blocks of 0.1 s, so the last block index
// used below is 149.
constexpr int levelLength = 720000;
// Stands for a block the curve does not have: fails every comparison it meets.
constexpr float noBlock = 1000.0f;

juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

// A message of several lines on the one result line.
juce::String oneLine (const juce::String& text)
{
    // The CR LF pair is replaced first so that it gives one space, not two. Lone CR or LF
    // characters are then mapped one for one, which is why the second replacement string is also
    // two characters long.
    return text.replace ("\r\n", " ").replaceCharacters ("\r\n", "  ");
}

// Out-of-range indexes, negative ones included, give noBlock, so a curve that is too short makes a
// check fail instead of reading past the vector.
float gainAt (const std::vector<float>& gains, int block)
{
    return block >= 0 && block < (int) gains.size() ? gains[(size_t) block] : noBlock;
}

// The lane's value at time: held before the first and after the last point, linear between.
float laneValue (const std::vector<AutoPoint>& lane, juce::int64 time)
{
    // An empty lane reads as 0 dB.
    if (lane.empty())
        return 0.0f;
    if (time <= lane.front().time)
        return lane.front().value;
    if (time >= lane.back().time)
        return lane.back().value;
    // Relies on points sorted by time: the first point at or after time closes the segment. With
    // points (48000, -3) and (624000, -4), time 336000 gives f = 288000 / 576000 = 0.5 and a value
    // of -3.5.
    for (size_t i = 1; i < lane.size(); ++i)
        if (time <= lane[i].time)
        {
            const auto& a = lane[i - 1];
            const auto& b = lane[i];
            const auto span = (double) (b.time - a.time);
            const auto f = span > 0 ? (double) (time - a.time) / span : 1.0;
            return (float) (a.value + (b.value - a.value) * f);
        }
    return lane.back().value;
}

// Room noise with a loud and a soft voiced phrase (a 120 Hz voice with a 3 Hz vibrato).
std::vector<float> noisyDialogue()
{
    struct Phrase { double start, end, level; };
    // The levels differ by a factor of 3.125, about 10 dB, and the phrases do not overlap. At
    // 48000 Hz the 384000 samples last 8 s, which leaves noise alone before, between and after
    // them.
    const Phrase phrases[] { { 1.0, 3.4, 0.25 }, { 4.0, 5.4, 0.08 } };
    // The fixed seed makes the noise the same on each run, so the block counts checked later do
    // not vary.
    juce::Random random (3);
    std::vector<float> signal (384000);
    double phase = 0.0;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const double t = (double) i / rate;
        // nextFloat lies in 0 to 1, so the noise is uniform between -0.012 and 0.012.
        double s = (2.0 * random.nextFloat() - 1.0) * 0.012;
        for (const auto& ph : phrases)
        {
            if (t < ph.start || t >= ph.end)
                continue;
            // The phase is summed step by step because the pitch moves: the vibrato swings it by 4
            // %, between 115.2 and 124.8 Hz. Computing sin (2 pi f t) with a changing f would not
            // give that pitch.
            phase += (1.0 + 0.04 * std::sin (twoPi * 3.0 * t)) * twoPi * 120.0 / rate;
            double voice = 0.0;
            // Fifteen harmonics falling as 1/k spread the voice from 120 to about 1800 Hz, unlike
            // a single tone.
            for (int k = 1; k <= 15; ++k)
                voice += std::sin (k * phase) / k;
            // Ramps of 50 ms at both ends keep the phrase from starting or stopping with a click.
            const double envelope = juce::jmin (1.0, juce::jmin (t - ph.start, ph.end - t) / 0.05);
            s += envelope * ph.level * 0.6 * voice;
        }
        signal[i] = (float) s;
    }
    return signal;
}
} // namespace

//==============================================================================
void SelfTest::stepLeveler()
{
    auto p = makeStepProject();
    applySessionTemplate (*p, sessionTemplates().front());
    const auto& session = p->session();
    constexpr size_t dialogue = 3;
    // The rest of the step indexes this track, so a template with too few tracks must fail here
    // and return.
    if (session.tracks.size() <= dialogue)
    {
        expect (false, "livellatore: curva calcolata (il modello non ha la traccia Dialoghi)");
        return;
    }
    const auto trackId = session.tracks[dialogue].id;
    auto& strip = *session.tracks[dialogue].live;
    // With equaliser, compressor, both limiters and fader neutral, the measured differences come
    // from the phrases alone.
    strip.eq.enabled.store (false);
    strip.comp.on.store (false);
    strip.limiter.store (false);
    strip.volumeDb.store (0.0f);
    session.master->limiter.store (false);

    struct Phrase { double start, end; float level; };
    // The levels 0.05 and 0.2 are 12 dB apart. In blocks of 0.1 s the phrases fill 5-34, 45-74,
    // 85-114 and 120-139; the block numbers in the checks below follow from these times and must
    // change with them.
    const Phrase phrases[] { { 0.5, 3.5, 0.1f }, { 4.5, 7.5, 0.05f }, { 8.5, 11.5, 0.2f }, { 12.0, 14.0, 0.1f } };
    const auto speech = makeAsset ("lv", 2, levelLength, [&phrases] (int, int j)
    {
        for (const auto& ph : phrases)
            if (j >= (int) (ph.start * rate) && j < (int) (ph.end * rate))
                return (float) std::sin (twoPi * 1000.0 * j / rate) * ph.level;
        return 0.0f;
    });
    p->clips().replaceTrackClips (dialogue, { makeClip (7001, speech, 0, 0, levelLength) });

    // Each call clones the session into a fresh request, so the two analyses differ only in
    // lowerPauses.
    const auto analyse = [&] (bool lowerPauses)
    {
        level::Request request;
        session.cloneForRender (request.session);
        request.session.sampleRate = rate;
        request.trackIds = { trackId };
        request.sampleRate = rate;
        request.length = levelLength;
        request.params.lowerPauses = lowerPauses;
        return level::process (request, [] (double) { return true; }, [] (const juce::String&) {});
    };

    const auto first = analyse (true);
    const bool found = first.ok && first.tracks.size() == 1;
    expect (found, "livellatore: curva calcolata " + oneLine (first.message));
    // What follows reads the first track's entry and writes first.tracks into the lane, so there
    // is nothing to go on with.
    if (! found)
        return;

    const auto& entry = first.tracks.front();
    expect (entry.spreadBeforeDb > 3.0 && entry.spreadAfterDb < 1.5,
            "livellatore: variazione di livello da " + fixed (entry.spreadBeforeDb, 1) + " a " + fixed (entry.spreadAfterDb, 1) + " dB");

    // Both start at the opposite extreme, so the first point replaces them. Without points they
    // would satisfy the limits below, hence the separate test for an empty list.
    float lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();
    for (auto& point : entry.points)
    {
        lowest = juce::jmin (lowest, point.gainDb);
        highest = juce::jmax (highest, point.gainDb);
    }
    expect (! entry.points.empty() && lowest >= -12.01f && highest <= 9.01f,
            "livellatore: guadagno entro +9 dB e -12 dB nelle pause (" + fixed (lowest, 1) + " .. " + fixed (highest, 1) + ")");
    // 45 points in 15 s is at most 3 a second, far fewer than the 150 blocks, so the curve can
    // still be edited by hand.
    expect (entry.points.size() >= 4 && entry.points.size() <= 45,
            "livellatore: pochi punti, modificabili (" + juce::String ((int) entry.points.size()) + " in 15 s)");

    const auto& g1 = entry.gains;
    // Blocks 148 and 149 start at 14.8 s and 14.9 s, well after the last phrase ends at 14.0 s, so
    // the gain has had time to reach its floor.
    const auto p148 = gainAt (g1, 148), p149 = gainAt (g1, 149);
    expect (within (p148, -12.0, 0.3) && within (p149, -12.0, 0.3),
            "livellatore: nelle pause il volume scende a -12 dB (" + fixed (juce::jmin (p148, p149), 1) + " .. "
                + fixed (juce::jmax (p148, p149), 1) + " dB)");

    // The same track with the phrase's level held through the pauses.
    const auto second = analyse (false);
    // The indexes below go up to 149 in both vectors, so equal sizes and at least 150 blocks are
    // required before any is read.
    if (second.ok && second.tracks.size() == 1 && second.tracks.front().gains.size() == g1.size() && g1.size() >= 150)
    {
        const auto& g2 = second.tracks.front().gains;
        float m = 0.0f;
        // These ranges leave out the first block of each phrase (5, 45, 85 and 120), where the
        // gain may still be moving out of the pause.
        for (auto [from, to] : { std::pair { 6, 34 }, std::pair { 46, 74 }, std::pair { 86, 114 }, std::pair { 121, 139 } })
            for (int b = from; b <= to; ++b)
                m = juce::jmax (m, std::abs (g2[(size_t) b] - g1[(size_t) b]));
        expect (m < 0.01f, "livellatore: abbassare le pause non cambia il guadagno dentro le frasi (" + fixed (m, 3) + " dB)");

        // In the tail after the last phrase the held gain must be steady within 0.3 dB and stay
        // clear of the -12 dB that the first analysis reaches there.
        const auto tail = std::minmax ({ g2[146], g2[147], g2[148], g2[149] });
        expect (tail.second - tail.first < 0.3f && tail.first > -9.5f,
                "livellatore: con 'Lascia il livello della frase' nelle pause il guadagno resta fermo");
        // Block 41 lies in the pause from 3.5 to 4.5 s. It must be more than 3 dB below block 30
        // in the phrase before, block 50 in the phrase after, and the same block with pauses held.
        expect (g1[41] + 3.0f < juce::jmin (g1[50], g1[30], g2[41]),
                "livellatore: anche nella pausa di 1 s tra due frasi il volume scende (" + fixed (g1[41], 1) + " dB)");
    }
    else
    {
        expect (false, "livellatore: seconda analisi senza abbassare le pause");
    }

    // Room noise and speech.
    {
        const auto signal = noisyDialogue();
        level::Analyzer analyzer (rate);
        analyzer.process (signal.data(), signal.data(), (int) signal.size());
        analyzer.finish();
        const auto curve = level::computeCurve (level::loudnessSeries (analyzer), level::Params());
        int noiseFlagged = 0, speechFlagged = 0;
        float noiseHighest = std::numeric_limits<float>::lowest();
        for (size_t k = 0; k < curve.speech.size() && k < curve.gains.size(); ++k)
        {
            const double t = (double) k * 0.1;
            // Only noise is present here: the phrases run from 1.0 to 5.4 s, so margins of 0.4 and
            // 0.6 s keep their edges out of the count.
            if (t < 0.6 || t > 6.0)
            {
                noiseFlagged += curve.speech[k] != 0 ? 1 : 0;
                noiseHighest = juce::jmax (noiseHighest, curve.gains[k]);
            }
            else if ((t > 1.2 && t < 3.2) || (t > 4.2 && t < 5.2))
            {
                speechFlagged += curve.speech[k] != 0 ? 1 : 0;
            }
        }
        // Leaving 0.2 s at each phrase edge, blocks 13 to 31 and 43 to 51 are certain speech: 19 +
        // 9 = 28. Rounding of k * 0.1 can admit an edge block too, so the count is a minimum.
        expect (noiseFlagged == 0 && speechFlagged >= 28,
                "livellatore: il fruscio della stanza e' pausa, le frasi sono parlato (" + juce::String (noiseFlagged)
                    + " frame di rumore presi per voce, " + juce::String (speechFlagged) + " di parlato)");
        expect (noiseHighest < -11.5f, "livellatore: nei vuoti con solo fruscio il volume scende invece di salire (massimo "
                                           + fixed (noiseHighest, 1) + " dB)");
        // Block 20 is 2.0 s, inside the loud phrase, and block 47 is 4.7 s, inside the soft one.
        const auto loud = gainAt (curve.gains, 20), soft = gainAt (curve.gains, 47);
        // The test against noBlock is needed because 1000 would pass as louder than loud + 6.
        expect (soft != noBlock && soft > loud + 6.0f,
                "livellatore: la frase piano viene alzata rispetto a quella forte (" + fixed (loud, 1) + " / " + fixed (soft, 1) + " dB)");
    }

    // The curve written into the volume lane.
    const auto lane = [&] () -> const std::vector<AutoPoint>&
    {
        for (auto& t : session.tracks)
            if (t.id == trackId)
                return t.volAuto;
        static const std::vector<AutoPoint> none;
        return none;
    };
    const auto liveStrip = [&] () -> TrackLive&
    {
        for (auto& t : session.tracks)
            if (t.id == trackId)
                return *t.live;
        return strip;
    };
    const auto firstId = p->getNextPointId();
    // These two points are the known earlier state: the undo check expects them back, and the
    // range check expects them to survive.
    p->automation().replaceAutomationLane (trackId, laneVolume, { { firstId, 48000, -3.0f }, { firstId + 1, 624000, -4.0f } });
    liveStrip().volumeDb.store (-6.0f);

    // Starting from -1 shows that the call itself stored the 0 expected below.
    int clipped = -1;
    p->automation().writeVolumeCurve (first.tracks, -1, -1, &clipped);
    float n = 0.0f;
    // The curve is relative to the fader, so at -6 dB a point of +4 dB must read as -2 dB in the
    // lane. Reading through laneValue also catches errors in the interpolation.
    for (auto& point : entry.points)
        n = juce::jmax (n, std::abs (laneValue (lane(), point.position) - (point.gainDb - 6.0f)));
    expect (n < 0.3f && clipped == 0 && liveStrip().autoMode.load() == 1,
            "livellatore: l'automazione scritta coincide con la curva (" + fixed (n, 2) + " dB), in lettura");

    p->undo();
    expect (lane().size() == 2 && lane().front().time == 48000, "livellatore: un solo passo di undo ripristina i punti di prima");

    // The range covers 5 to 10 s at 48000 Hz; the earlier points at 1 s and 13 s lie outside it.
    p->automation().writeVolumeCurve (first.tracks, 240000, 480000, nullptr);
    const auto hasPointAt = [&] (juce::int64 time)
    {
        return std::any_of (lane().begin(), lane().end(), [time] (const AutoPoint& a) { return a.time == time; });
    };
    expect (hasPointAt (48000) && hasPointAt (624000), "livellatore: i punti fuori dall'intervallo restano");

    p->undo();
    // With the fader at 11 dB, any point with more than 1 dB of gain passes +12 dB, as raising the
    // quiet phrase is expected to do.
    liveStrip().volumeDb.store (11.0f);
    p->automation().replaceAutomationLane (trackId, laneVolume, {});
    clipped = 0;
    p->automation().writeVolumeCurve (first.tracks, -1, -1, &clipped);
    expect (clipped > 0, "livellatore: punti oltre +12 dB segnalati (" + juce::String (clipped) + ")");

    // A mix that plays the automation comes out even.
    p->undo();
    // The fader goes back to -6 dB before the curve is written again, or the exported mix would
    // carry the clipped points.
    liveStrip().volumeDb.store (-6.0f);
    p->automation().writeVolumeCurve (first.tracks, -1, -1, nullptr);
    const auto mixFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("selftest_livella.wav");
    const auto result = exportAudio (session, rate, ExportOptions(), mixFile, "prova", [] (double) { return true; });
    expect (result.ok && mixFile.existsAsFile(), "livellatore: mix esportato con l'automazione " + oneLine (result.message));
    if (mixFile.existsAsFile())
    {
        // If the file cannot be read, this value and the zero block count make the evenness check
        // fail.
        double spread = 99.0;
        int loudBlocks = 0;
        if (std::unique_ptr<juce::AudioFormatReader> reader { formatManager.createReaderFor (mixFile) }; reader != nullptr)
        {
            juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            // The analyser is given two channels, so a one-channel file has its samples copied to
            // the second.
            if (reader->numChannels < 2)
                audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
            level::Analyzer analyzer (reader->sampleRate);
            analyzer.process (audio.getReadPointer (0), audio.getReadPointer (1), audio.getNumSamples());
            analyzer.finish();
            double sum = 0.0, squares = 0.0;
            for (auto l : level::loudnessSeries (analyzer).lufs)
                if (l > -40.0f)
                {
                    ++loudBlocks;
                    sum += l;
                    squares += (double) l * l;
                }
            if (loudBlocks > 0)
            {
                const double mean = sum / loudBlocks;
                // This is the standard deviation. Blocks at -20 and -24 have mean -22 and mean
                // square 488, so the result is sqrt (488 - 484) = 2 dB. The lower bound of 0
                // covers rounding that would leave a tiny negative number under the root.
                spread = std::sqrt (juce::jmax (0.0, squares / loudBlocks - mean * mean));
            }
        }
        expect (loudBlocks > 0 && spread < 2.5, "livellatore: dopo la mix la variazione e' " + fixed (spread, 2) + " dB (era "
                                                    + fixed (entry.spreadBeforeDb, 1) + ")");
    }
    // The reader's scope has closed by now; on Windows a file still open for reading might not be
    // deleted.
    mixFile.deleteFile();
}
