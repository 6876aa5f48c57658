/*
 * Turns a session into audio files. exportAudio fixes the range, refuses an empty one, takes a
 * working copy and hands it to one of the three branches of ExportRun. The branches go through
 * doMixdown or doStem, which both render to a temporary float WAV with renderSessionToFile and
 * then convert that file to the requested format. They share the options, the working copy and the
 * result, whose message doubles as the error text of the calls. In a delivery the MIX comes first,
 * because the stems need its final gain. renderTrackToFile stands apart: it renders one track with
 * its strip made neutral.
 */
#include "export/ExportEngine.h"

#include "base/ChildFile.h"
#include "base/Plural.h"

#include "dsp/LoudnessMeter.h"
#include "export/ConvertToTarget.h"
#include "export/DeliveryReport.h"
#include "export/ExportWriter.h"
#include "export/Normalisation.h"
#include "export/RenderPass.h"
#include "export/TemporaryRender.h"
#include "media/MediaPaths.h"
#include "model/StripFields.h"
#include "model/TrackRole.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace vesk
{

namespace
{
// The bus number is used directly as the index into roleSuffixes, so this range and that array
// must change together. Entry 0 is there only to keep the index free of an offset.
constexpr int firstRoleBus = 1, lastRoleBus = 3;
constexpr double maxLoudnessMiss = 0.05;   // LU
// Counts the conversions after the first one, so a mix is converted at most three times.
constexpr int maxLoudnessCorrections = 2;
const std::array<const char*, 4> roleSuffixes { { "", "DIA", "ME", "FX" } };

// Mute and solo are later changed on what this returns, so the callers rely on cloneForRender
// giving the copy strips of its own.
std::shared_ptr<Session> renderCopy (const Session& session)
{
    auto copy = std::make_shared<Session>();
    session.cloneForRender (*copy);
    return copy;
}

/** Progress of a part of the work: from start over span of the whole. */
std::function<bool (double)> mapped (const std::function<bool (double)>& progress, double start, double span)
{
    // An empty function stays empty: a wrapper around it would look callable and throw when
    // called.
    if (! progress)
        return {};
    // Holds the caller's function by reference, so the result must not outlive it; it is used here
    // only as an argument of a single call. With start 0.5 and span 0.2, a fraction of 0.5 is
    // reported as 0.6. The answer passes back unchanged, so a cancel reaches the render.
    return [&progress, start, span] (double f) { return progress (start + span * f); };
}

bool excludedGuide (const Track& track, const ExportOptions& options)
{
    return options.excludeGuide && track.live->trackType.load() == roleGuide;
}

juce::File outputFile (const juce::File& folder, const juce::String& name, const ExportOptions& options)
{
    return childFile (folder, legalFileName (name) + "." + options.format);
}

juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}

double writtenLoudness (const Measure& written)
{
    // Readings at or below -99 count as no reading and all become -100, the value the result and
    // the report rows use for that.
    return written.loudnessLufs > -99.0 ? written.loudnessLufs : -100.0;
}

ExportReportRow rowOf (const juce::File& file, const Measure& written, float peakBeforeFile)
{
    // Filled by position, so the order must follow the fields of ExportReportRow. The peaks arrive
    // as linear sample values and leave in dB.
    return { file.getFullPathName(), exportDb (written.samplePeak), exportDb (written.truePeak), writtenLoudness (written),
             written.lraLu, exportDb (peakBeforeFile) };
}

juce::String signedDecimal (double value)
{
    return (value >= 0.0 ? "+" : "") + oneDecimal (value);
}

/** Joins with a no-break space, so that a message box that wraps its text at spaces keeps
    a value with its unit (and a short label with its value) on one line. */
juce::String bound (const juce::String& first, const juce::String& second)
{
    return first + juce::String::charToString ((juce::juce_wchar) 0x00a0) + second;
}

/** The options as the files were written: an MP3 is 16-bit at most 48 kHz, a FLAC at most
    24-bit. */
ExportOptions asWritten (ExportOptions options, double sampleRate)
{
    if (options.format.equalsIgnoreCase ("mp3"))
    {
        options.depth = 16;
        // A rate of 0 stands for the session's, so that one is compared: a 96 kHz session gives
        // 48000 here, while at 44.1 kHz the option stays 0.
        const double rate = options.rate > 0.0 ? options.rate : sampleRate;
        if (rate > 48000.0)
            options.rate = 48000.0;
    }
    else if (options.format.equalsIgnoreCase ("flac"))
    {
        options.depth = std::min (options.depth, 24);
    }
    return options;
}

/** A copy of the working copy in which only the tracks that keep decides on may sound:
    the others are muted, and every solo is off. */
template <typename Keep>
std::shared_ptr<Session> stemCopy (const Session& work, Keep keep)
{
    auto copy = renderCopy (work);
    for (auto& track : copy->tracks)
    {
        // keep changes the mute flag as it needs. perTrackStems assigns it outright, so a muted
        // track sounds in its own stem; delivery only adds mutes, so tracks already muted in the
        // working copy, excluded guides among them, stay silent.
        keep (track);
        track.live->solo = false;
    }
    return copy;
}
} // namespace

juce::int64 sessionEnd (const Session& session)
{
    // Looks at every clip, since neither the tracks nor the clips are taken to be in order of
    // time.
    juce::int64 end = 0;
    for (auto& track : session.tracks)
        for (auto& clip : track.clips)
            end = std::max (end, clip.start + clip.length);
    return end;
}

bool renderSessionToFile (const Session& session, double sampleRate, juce::int64 start, juce::int64 length,
                          bool throughMaster, const juce::File& file, Measure* measure,
                          const std::function<bool (double)>& progress, juce::String& error)
{
    // Float samples keep peaks above full scale, so that the gain chosen after the render can
    // still bring them down without clipping.
    auto writer = createExportWriter ("wav", file, sampleRate, 32, error, 2);
    if (writer == nullptr)
        return false;

    // Without a measure no meter is made, and the pass gets a null pointer in its place.
    std::unique_ptr<Loudness::Meter> meter;
    if (measure != nullptr)
    {
        meter = std::make_unique<Loudness::Meter>();
        meter->prepare (sampleRate);
    }

    float peak = 0.0f;
    // finish runs only after a complete pass; a failed or cancelled pass returns before it.
    if (! renderPass (session, sampleRate, start, length, throughMaster, *writer, peak, meter.get(), progress, error)
        || ! writer->finish (error))
        return false;

    // Filled only once the file is finished, so after a failure the caller's measure is unchanged.
    if (measure != nullptr)
    {
        measure->samplePeak = peak;
        measure->truePeak = meter->truePeak.load();
        measure->loudnessLufs = meter->integrated.load();
        measure->lraLu = meter->loudnessRange.load();
    }
    return true;
}

bool doMixdown (const Session& session, double sampleRate, const ExportOptions& options, juce::int64 start,
                juce::int64 length, const juce::File& target, double progressStart, double progressSpan,
                const std::function<bool (double)>& progress, MixInfo& mix, juce::String& error, Measure* written,
                float* peakBeforeFile)
{
    // Lives outside the loop below: the session is rendered once, and each conversion reads this
    // same file again.
    const TemporaryRender rendered ("velmora_mix");
    if (! rendered.claimed (error))
        return false;
    // The measurement goes into the Measure part of mix, so mix.loudnessLufs is the render's
    // loudness before any gain, while measured holds that of the converted file. The render takes
    // 55 % of the span: with a span of 0.25 from 0, the conversion starts at 0.1375.
    if (! renderSessionToFile (session, sampleRate, start, length, true, rendered.getFile(), &mix,
                               mapped (progress, progressStart, progressSpan * 0.55), error))
        return false;

    auto decided = decideNormalisation (mix, options);
    Measure measured;
    double lastGainDb = 0.0, lastLoudness = 0.0;
    // Has no end condition of its own: it leaves through the break below or through a failed
    // conversion.
    for (int attempt = 0;; ++attempt)
    {
        // Each attempt writes the target anew and reports over the same part of the progress,
        // which therefore steps back when a correction follows.
        if (! convertToTarget (rendered.getFile(), sampleRate, options, decided.gain, decided.limiter, decided.ceiling, target,
                               progressStart + 0.55 * progressSpan, 0.45 * progressSpan, progress, error,
                               &mix.limiterReductionDb, &measured, peakBeforeFile))
            return false;

        // What the limiter takes from the peaks comes off the loudness, and the written
        // file (resampled, folded, dithered) is not quite the render: a file that misses
        // its loudness target is converted again with the gain corrected.
        const bool onTarget = options.norm != 2 || mix.loudnessLufs <= -99.0 || measured.loudnessLufs <= -99.0
                              || std::abs (measured.loudnessLufs - options.value) <= maxLoudnessMiss;
        // The last permitted attempt is accepted even if it still misses the target. Without
        // loudness normalisation, or without a loudness reading, the first conversion is final.
        if (onTarget || attempt == maxLoudnessCorrections)
            break;

        // The loudness rises more slowly than the gain where the limiter works: from the
        // second correction on, the step follows the slope the last one showed.
        double slope = 1.0;
        // Example for a target of -23: a gain of 10 dB gave -24, so the first correction adds 1
        // dB. If 11 dB then gives -23.5, the slope is 0.5 / 1 = 0.5 and the next step is 0.5 / 0.5
        // = 1 dB. The lower limit of 0.2 keeps a step within five times the miss, and the check on
        // the gain difference avoids a division by nearly zero.
        if (attempt > 0 && std::abs (mix.gainDb - lastGainDb) > 1.0e-6)
            slope = std::clamp ((measured.loudnessLufs - lastLoudness) / (mix.gainDb - lastGainDb), 0.2, 1.0);
        // Both values must be kept before gainDb changes, as the next slope is taken between this
        // conversion and the following one.
        lastGainDb = mix.gainDb;
        lastLoudness = measured.loudnessLufs;
        mix.gainDb += (options.value - measured.loudnessLufs) / slope;
        // The gain, limiter and ceiling for the next conversion are derived again from the
        // corrected gainDb.
        decided = normalisationFactors (mix, options);
    }

    // Comes from the last conversion, which is the one the target now holds.
    mix.loudnessAfterLufs = writtenLoudness (measured);
    if (written != nullptr)
        *written = measured;
    return true;
}

bool doStem (const Session& session, double sampleRate, const ExportOptions& options, juce::int64 start,
             juce::int64 length, double gain, const juce::File& target, double progressStart, double progressSpan,
             const std::function<bool (double)>& progress, Measure* written, juce::String& error,
             float* peakBeforeFile)
{
    // The stem's numbers are measured as it is written, so the render measures nothing.
    const TemporaryRender rendered ("velmora_stem");
    // Checked before rendering, so that a missing temporary file costs no render time; error then
    // holds the reason.
    if (! rendered.claimed (error))
        return false;
    if (! renderSessionToFile (session, sampleRate, start, length, false, rendered.getFile(), nullptr,
                               mapped (progress, progressStart, progressSpan * 0.6), error))
        return false;

    // The limiter stays off, so its reduction is not asked for (the null pointer), and a stem can
    // exceed full scale. Stems leave out the master strip too, so they add up to the mix only as
    // far as the master and the limiter change nothing.
    return convertToTarget (rendered.getFile(), sampleRate, options, gain, false, 1.0, target,
                            progressStart + 0.6 * progressSpan, 0.4 * progressSpan, progress, error, nullptr, written,
                            peakBeforeFile);
}

namespace
{
/** What exportAudio's branches share: the request and the working copy. */
struct ExportRun
{
    // Keeps references to the arguments, so a run must not outlive the call that made it;
    // exportAudio uses it as a local variable.
    ExportRun (const ExportOptions& o, double rate, const juce::File& t, const juce::String& base,
               const std::function<bool (double)>& p)
        : options (o), sampleRate (rate), target (t), baseName (base), progress (p)
    {
    }

    const ExportOptions& options;
    double sampleRate;
    const juce::File& target;
    const juce::String& baseName;
    const std::function<bool (double)>& progress;
    // Has to be set, with start and length, before a branch runs. The branches leave it unchanged
    // and mute tracks only in copies of it.
    std::shared_ptr<Session> work;
    juce::int64 start = 0, length = 0;
    // ok stays false until a branch has written all its audio, so an early return needs only the
    // message that the failed call left.
    ExportResult result;

    // A muted track still counts: it gets its own per-track stem, and in a delivery its role still
    // gets a file.
    bool counts (const Track& track) const { return ! track.clips.empty() && ! excludedGuide (track, options); }

    void mix()
    {
        MixInfo info;
        Measure written;
        float beforeFile = 0.0f;
        if (! doMixdown (*work, sampleRate, options, start, length, target, 0.0, 1.0, progress, info, result.message,
                         &written, &beforeFile))
            return;

        // Must come before the message is built, which reads the numbers back from result.
        takeMixNumbers (info, written);
        result.ok = true;
        result.files.add (target.getFullPathName());

        auto& m = result.message;
        m = TRANS ("Esportato in ") + target.getFullPathName();
        m << "\n" << TRANS ("Loudness integrato: ")
          << (result.loudnessLufs > -99.0 ? bound (oneDecimal (result.loudnessLufs), "LUFS") : juce::String ("n/d"))
          << "   " << bound ("LRA:", bound (oneDecimal (result.lraLu), "LU"));
        m << "\n" << TRANS ("Picco: ") << bound (oneDecimal (result.peakDb), "dBFS") << "   "
          << bound ("True-peak:", bound (oneDecimal (result.truePeakDb), "dBTP"));
        // Leaves the line out when there is practically no gain, as with normalisation off.
        if (std::abs (result.gainDb) > 0.005)
            m << "\n" << TRANS ("Guadagno di normalizzazione: ") << bound (signedDecimal (result.gainDb), "dB");
        if (info.limiterEngaged)
            m << "\n" << TRANS ("Limiter true-peak intervenuto (riduzione massima ")
              << bound (oneDecimal (result.limiterReductionDb), "dB)");
        // An integer file holds at most full scale: what was clipped shows before the file.
        if (exportDb (beforeFile) > 0.0)
            m << "\n" << TRANS ("ATTENZIONE: il picco supera 0 dBFS, il file puo' distorcere.");
    }

    void perTrackStems()
    {
        target.createDirectory();

        std::vector<size_t> chosen;
        for (size_t i = 0; i < work->tracks.size(); ++i)
            if (counts (work->tracks[i]))
                chosen.push_back (i);

        if (chosen.empty())
        {
            result.message = TRANS ("Nessuna traccia con clip da esportare.");
            return;
        }

        // Each stem gets an equal part of the progress: with four tracks, the third runs from 0.5
        // to 0.75.
        const double share = 1.0 / (double) chosen.size();
        for (size_t j = 0; j < chosen.size(); ++j)
        {
            const auto& track = work->tracks[chosen[j]];
            const int id = track.id;
            // Tracks are matched by id, because the lambda sees the tracks of the new copy and not
            // those of work.
            auto copy = stemCopy (*work, [id] (Track& t) { t.live->mute = t.id != id; });
            // The number is the place among the chosen tracks, not in the session, and keeps two
            // tracks of the same name apart: the first track "Voce" of "Spot" gives "Spot_01_Voce"
            // plus the extension.
            const auto file = outputFile (target, baseName + "_" + juce::String ((int) j + 1).paddedLeft ('0', 2) + "_"
                                                      + track.name, options);
            // A gain of 1.0 leaves the level as rendered: the normalisation options do not act on
            // per-track stems.
            const bool written = doStem (*copy, sampleRate, options, start, length, 1.0, file, (double) j * share,
                                         share, progress, nullptr, result.message);
            if (! written)
                return;
            // Added one by one, so that after a failure or a cancel the result still lists the
            // stems already finished.
            result.files.add (file.getFullPathName());
        }

        result.ok = true;
        result.message = counted (result.files.size(), TRANS (" stem esportato in "), TRANS (" stem esportati in "))
                         + target.getFullPathName();
    }

    void delivery()
    {
        target.createDirectory();

        std::vector<int> roles;
        int notOnRoleBus = 0;
        for (auto& track : work->tracks)
        {
            if (! counts (track))
                continue;
            const int bus = track.live->outBus.load();
            if (bus >= firstRoleBus && bus <= lastRoleBus)
            {
                // A role is listed once however many tracks are on its bus, as it makes one file.
                if (std::find (roles.begin(), roles.end(), bus) == roles.end())
                    roles.push_back (bus);
            }
            else
            {
                // Counts only tracks with clips that are not excluded guides; an empty track off
                // the role buses causes no warning.
                ++notOnRoleBus;
            }
        }
        // Puts the stems in bus order (DIA, ME, FX) whatever the order of the tracks.
        std::sort (roles.begin(), roles.end());

        // One part more than there are roles, for the MIX: with three roles each file gets 0.25,
        // and stem w starts at (w + 1) * 0.25. Without roles the MIX gets the whole.
        const double span = 1.0 / (double) (roles.size() + 1);

        MixInfo info;
        Measure written;
        float beforeFile = 0.0f;
        const auto mixFile = outputFile (target, baseName + "_MIX", options);
        if (! doMixdown (*work, sampleRate, options, start, length, mixFile, 0.0, span, progress, info, result.message,
                         &written, &beforeFile))
            return;

        result.files.add (mixFile.getFullPathName());
        // The MIX is the first row, followed by the stems; the number of files in the message is
        // taken from these rows.
        result.rows.push_back (rowOf (mixFile, written, beforeFile));

        // Every stem carries the MIX's gain, so that the stems still add up to it.
        const double gain = exportGain (info.gainDb);
        for (size_t w = 0; w < roles.size(); ++w)
        {
            const int role = roles[w];
            auto copy = stemCopy (*work, [role] (Track& t)
            {
                // Leaves the other mutes alone, so a track silent in the MIX for its mute does not
                // return in a stem.
                if (t.live->outBus.load() != role)
                    t.live->mute = true;
            });
            const auto file = outputFile (target, baseName + "_" + roleSuffixes[(size_t) role], options);
            Measure stem;
            float stemBeforeFile = 0.0f;
            const bool ok = doStem (*copy, sampleRate, options, start, length, gain, file, (double) (w + 1) * span,
                                    span, progress, &stem, result.message, &stemBeforeFile);
            if (! ok)
                return;
            result.files.add (file.getFullPathName());
            result.rows.push_back (rowOf (file, stem, stemBeforeFile));
        }

        takeMixNumbers (info, written);
        result.ok = true;

        const auto report = childFile (target, legalFileName (baseName + "_rapporto") + ".html");
        // The adjusted options go to the report only; the conversions above received the options
        // as they were asked.
        const auto text = buildDeliveryReport (asWritten (options, sampleRate), result.rows, info, notOnRoleBus,
                                               (double) length / sampleRate, baseName);
        // Written as UTF-8 without a byte order mark. A failure here does not undo the export: ok
        // stays true, reportFile stays empty, and the message says that the report could not be
        // made.
        if (report.replaceWithText (text, false, false, "\r\n"))
            result.reportFile = report.getFullPathName();

        auto& m = result.message;
        // Italian writes one file and one stem as it writes several; the ones have texts of
        // their own for English.
        const int files = (int) result.rows.size(), stems = (int) roles.size();
        m = TRANS ("Consegna esportata in ") + target.getFullPathName() + "\n"
            + plural (files, TRANS ("1 file (MIX"), juce::String (files) + TRANS (" file (MIX"));
        if (stems > 0)
            m << " + " << plural (stems, TRANS ("1 stem"), juce::String (stems) + TRANS (" stem"));
        m << (result.reportFile.isNotEmpty() ? TRANS (") e rapporto.") : juce::String (").")) << "\nMIX: "
          << (result.loudnessLufs > -99.0 ? bound (oneDecimal (result.loudnessLufs), "LUFS") : juce::String ("n/d"))
          << ", " << bound ("true-peak", bound (oneDecimal (result.truePeakDb), "dBTP"));
        if (notOnRoleBus > 0)
            m << "\n" << TRANS ("ATTENZIONE: ")
              << counted (notOnRoleBus, TRANS (" traccia non e' sul bus di un ruolo ed e' solo nel MIX."),
                          TRANS (" tracce non sono sul bus di un ruolo e sono solo nel MIX."));
        // The stems take the MIX's gain without its limiter: one may pass full scale.
        for (auto& row : result.rows)
            if (row.signalPeakDb > 0.0)
                m << "\n" << TRANS ("ATTENZIONE: ") << juce::File (row.file).getFileName() << TRANS (" supera 0 dBFS (picco ")
                  << signedDecimal (row.signalPeakDb) << TRANS (" dBFS), il file puo' distorcere.");
        if (result.reportFile.isEmpty())
            m << "\n" << TRANS ("Impossibile creare ") << report.getFullPathName();
    }

    /** The result's numbers of the mix or MIX: the decisions, and what the file holds. */
    void takeMixNumbers (const MixInfo& info, const Measure& written)
    {
        result.gainDb = info.gainDb;
        result.limiterReductionDb = info.limiterReductionDb;
        result.peakDb = exportDb (written.samplePeak);
        result.truePeakDb = exportDb (written.truePeak);
        // Taken from info, where doMixdown has already turned a missing reading into -100.
        result.loudnessLufs = info.loudnessAfterLufs;
        result.lraLu = written.lraLu;
    }
};
} // namespace

ExportResult exportAudio (const Session& session, double sampleRate, const ExportOptions& options,
                          const juce::File& target, const juce::String& baseName,
                          const std::function<bool (double)>& progress)
{
    ExportRun run (options, sampleRate, target, baseName, progress);

    if (options.useRange)
    {
        // A negative start is moved to 0 and the length shrinks with it: from -100 to 1000 gives
        // 1000 samples. An end at or before the start gives a length that is refused below.
        run.start = std::max<juce::int64> (options.rangeStart, 0);
        run.length = options.rangeEnd - run.start;
    }
    else
    {
        // The extra half second leaves room for what sounds after the last clip. It also makes the
        // length positive without clips, so a mix of an empty session is not refused but comes out
        // as half a second.
        run.length = sessionEnd (session) + (juce::int64) (0.5 * sampleRate);
    }

    if (run.length <= 0)
    {
        run.result.message = TRANS ("L'intervallo da esportare e' vuoto.");
        return run.result;
    }

    // Refused before the render: a mix is one file.
    if (! options.delivery && ! options.stems && target.isDirectory())
    {
        run.result.message = folderAtTarget (target);
        return run.result;
    }

    // Guides are muted here once, and the copies made for the stems inherit it.
    run.work = renderCopy (session);
    for (auto& track : run.work->tracks)
        if (excludedGuide (track, options))
            track.live->mute = true;

    if (options.delivery)
        run.delivery();
    else if (options.stems)
        run.perTrackStems();
    else
        run.mix();

    return run.result;
}

bool renderTrackToFile (const Session& session, int trackId, double sampleRate, juce::int64 length,
                        const juce::File& file, const std::function<bool (double)>& progress, juce::String& error)
{
    Session copy;
    session.cloneForRender (copy);

    auto& tracks = copy.tracks;
    // remove_if only moves the kept track to the front; erase then drops the rest, so at most the
    // wanted track remains if ids are unique.
    tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [trackId] (const Track& t) { return t.id != trackId; }),
                  tracks.end());
    if (tracks.empty())
    {
        error = TRANS ("La traccia non c'e' piu'.");
        return false;
    }

    auto& track = tracks.front();
    // Without its frozen render the track has to play its clips through its inserts.
    track.frozen = nullptr;
    track.reference = false;

    auto& live = *track.live;
    // Undoes whatever the strip adds after the inserts, so that the file holds the plain signal of
    // the track. The inserts themselves are not touched.
    live.volumeDb = 0.0f;
    live.pan = 0.0f;
    live.mute = false;
    live.solo = false;
    live.invert = false;
    live.autoMode = 0;
    live.limiter = false;
    live.outBus = 0;
    live.sendA = -80.0f;
    live.sendB = -80.0f;

    // The track goes straight out: the buses get nothing, so they need no inserts.
    const auto withoutInserts = [] (std::shared_ptr<TrackLive>& strip)
    {
        // A fresh strip takes over the settings only, and replaces the old one in the copy through
        // the reference to its pointer.
        auto plain = std::make_shared<TrackLive>();
        copyStripSettings (*plain, *strip);
        strip = plain;
    };
    withoutInserts (copy.master);
    for (auto& bus : copy.aux)
    {
        withoutInserts (bus);
        bus->volumeDb = -80.0f;
    }
    for (auto& bus : copy.groups)
        withoutInserts (bus);

    return renderSessionToFile (copy, sampleRate, 0, length, false, file, nullptr, progress, error);
}

} // namespace vesk
