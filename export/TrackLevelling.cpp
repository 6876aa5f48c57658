/*
 * Works out a levelling curve for each requested track. Every track is rendered to a temporary
 * file, read back through an analyzer, and its loudness series is turned into gains and thinned
 * points. The results gather in one outcome that the caller applies, since the session is only
 * read here. A failure or a cancel ends the whole run with ok still false, while a track without
 * speech is merely left out. The summary text is built separately, from the finished curves.
 */
#include "export/TrackLevelling.h"

#include "export/ExportEngine.h"
#include "export/TemporaryRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <random>

namespace vesk::level
{

namespace
{
constexpr int readLength = 65536;

juce::String temporaryStem()
{
    // Two draws fill the upper and lower halves of a 64-bit number, so runs in the same temporary
    // folder are unlikely to start from the same stem.
    std::random_device device;
    const auto number = ((juce::uint64) device() << 32) ^ (juce::uint64) device();
    return "adr_livella_" + juce::String (number);
}

juce::String trackName (const Session& session, int id)
{
    for (auto& track : session.tracks)
        if (track.id == id)
            return track.name;
    return {};
}

// Stopping is kept apart from failing, so that the caller reports a cancel as such and not as
// unreadable audio.
enum class Read
{
    done,
    unreadable,
    stopped
};

// Feeds the rendered file to the analyzer, reporting each read's progress.
Read measure (const juce::File& file, std::unique_ptr<Analyzer>& analyzer, const std::function<bool (double)>& progress)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels < 1)
        return Read::unreadable;

    analyzer = std::make_unique<Analyzer> (reader->sampleRate);
    // The analyzer is fed a left and a right channel, so the buffer has two even for a mono file,
    // whose samples are copied to the second one below.
    juce::AudioBuffer<float> buffer (2, readLength);
    const auto total = reader->lengthInSamples;
    for (juce::int64 at = 0; at < total; at += readLength)
    {
        // The last read is shortened to what remains: 100000 samples are read as 65536 and then
        // 34464.
        const int n = (int) std::min<juce::int64> (readLength, total - at);
        if (! reader->read (&buffer, 0, n, at, true, reader->numChannels > 1))
            return Read::unreadable;
        if (reader->numChannels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
        analyzer->process (buffer.getReadPointer (0), buffer.getReadPointer (1), n);
        if (! progress ((double) (at + n) / (double) total))
            return Read::stopped;
    }
    // Reached only when the whole file was read. On the other exits the analyzer stays unfinished,
    // and process returns without using it.
    analyzer->finish();
    return Read::done;
}
} // namespace

Outcome process (const Request& request, const std::function<bool (double)>& progress,
                 const std::function<void (const juce::String&)>& log)
{
    Outcome outcome;
    const auto count = (int) request.trackIds.size();

    for (int i = 0; i < count; ++i)
    {
        const auto id = request.trackIds[(size_t) i];
        const auto name = trackName (request.session, id);
        log (TRANS ("Traccia ") + name + " (" + juce::String (i + 1) + "/" + juce::String (count) + ")");

        // Each track owns an equal slice of the progress, 80% of it for rendering and 20% for
        // measuring. With four tracks, the second one half rendered reports 0.25 + 0.25 * (0.8 *
        // 0.5) = 0.35.
        const double shareStart = (double) i / count, share = 1.0 / count;
        bool stopped = false;
        // Makes the progress callback for one stage. The stage's bounds are captured by value
        // because the returned lambda outlives this call. The stop flag is shared by reference,
        // and once set it stays set, so a later report cannot resume the track.
        const auto part = [&] (double from, double span)
        {
            return [&progress, &stopped, from, span, shareStart, share] (double fraction)
            {
                if (! progress (shareStart + share * (from + span * juce::jlimit (0.0, 1.0, fraction))))
                    stopped = true;
                return ! stopped;
            };
        };

        // Declared outside the block because the curve is computed from it afterwards, whereas the
        // temporary file is deleted as the block ends, on the early returns too.
        std::unique_ptr<Analyzer> analyzer;
        {
            const TemporaryRender rendered (temporaryStem());
            juce::String error;
            if (! rendered.claimed (error))
            {
                outcome.message = error;
                return outcome;
            }
            if (! renderTrackToFile (request.session, id, request.sampleRate, request.length, rendered.getFile(),
                                     part (0.0, 0.8), error))
            {
                // A failed render counts as cancelled if progress asked to stop, or if it left no
                // error text to show. Curves of earlier tracks stay in the outcome, but ok remains
                // false.
                outcome.cancelled = stopped || error.isEmpty();
                outcome.message = outcome.cancelled ? TRANS ("Annullato.") : error;
                return outcome;
            }

            const auto read = measure (rendered.getFile(), analyzer, part (0.8, 0.2));
            if (read == Read::stopped)
            {
                outcome.cancelled = true;
                outcome.message = TRANS ("Annullato.");
                return outcome;
            }
            if (read == Read::unreadable)
            {
                outcome.message = TRANS ("Impossibile leggere l'audio della traccia.");
                return outcome;
            }
        }

        const auto curve = computeCurve (loudnessSeries (*analyzer), request.params);
        // Without speech blocks there is nothing to level, so the track is skipped and the others
        // go on.
        if (curve.speechBlocks <= 0)
            continue;

        TrackCurve track;
        track.trackId = id;
        // The thinned points are a reduced form of the gains for the track's curve; the full
        // series is kept beside them.
        track.points = thinCurve (curve.gains, request.sampleRate, request.params);
        track.gains = curve.gains;
        track.speech = curve.speech;
        track.medianLufs = curve.medianLufs;
        track.targetLufs = curve.targetLufs;
        track.spreadBeforeDb = curve.spreadBeforeDb;
        track.spreadAfterDb = curve.spreadAfterDb;
        track.speechBlocks = curve.speechBlocks;
        track.trackName = name;
        outcome.tracks.push_back (std::move (track));
    }

    // Finding nothing to level is still a success: ok is true, the track list is empty and the
    // message says why.
    outcome.ok = true;
    if (outcome.tracks.empty())
        outcome.message = TRANS ("Non ho trovato audio da livellare (silenzio o livello troppo basso).");
    return outcome;
}

juce::String summary (const std::vector<TrackCurve>& tracks, int clippedPoints)
{
    // One decimal for each level, so -23.46 is shown as -23.5.
    const auto number = [] (double value) { return juce::String (value, 1); };

    juce::String text;
    for (auto& t : tracks)
        text << t.trackName << ": " << TRANS ("livello mediano") << " " << number (t.medianLufs) << " LUFS, "
             << TRANS ("variazione da") << " +/-" << number (t.spreadBeforeDb) << " " << TRANS ("a") << " +/-"
             << number (t.spreadAfterDb) << " dB, " << juce::String ((int) t.points.size()) << " " << TRANS ("punti")
             << "\n";

    // The advice on lowering the fader appears only if the caller counted points that hit the
    // lane's maximum; 0 leaves it out.
    if (clippedPoints > 0)
        text << "\n" << juce::String (clippedPoints) << " "
             << TRANS ("punti sono stati limitati dal massimo della corsia (+12 dB): abbassa il fader della traccia e rifai.")
             << "\n";

    // Added even for an empty track list, since the text closes the report whatever came before
    // it.
    text << "\n"
         << TRANS ("Le tracce sono in modalita' lettura: la curva si vede e si modifica nella corsia VOL. Per togliere "
                   "tutto: Modifica > Annulla.");
    return text;
}

} // namespace vesk::level
