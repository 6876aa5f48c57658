// Exports written to files and read back: the delivery package of a five-track session
// (which tracks go into which file, one gain, the report, MP3) and the export of a tone
// (normalisation, mono, 16 bit at 44.1 kHz, a range in FLAC, the selected clip and its
// source file, stems).

#include "selftest/SelfTest.h"

#include "export/ExportEngine.h"
#include "export/FileLoudness.h"
#include "export/SelectionExport.h"
#include "model/SessionTemplate.h"
#include "selftest/steps/StepTools.h"

#include <cmath>
#include <memory>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
const double twoPi = juce::MathConstants<double>::twoPi;

// The system's temporary folder. Both steps work in a subfolder of their own, which they delete
// before and after use.
juce::File tempFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

// The fixed base name "prova" is where the package's file names come from, as in prova_MIX.wav.
// For a delivery or a stems export the target is a folder, otherwise it is the file itself. The
// callback answers true whatever value it gets.
ExportResult exportTo (const Session& session, const ExportOptions& options, const juce::File& target)
{
    return exportAudio (session, rate, options, target, "prova", [] (double) { return true; });
}

// Converts a linear peak to dB, for example 0.1 to -20 and 0.38 to about -8.4. A zero amplitude
// gives minus infinity, which the floor turns into -100.
double levelOf (double amplitude)
{
    return juce::jmax (20.0 * std::log10 (amplitude), -100.0);
}

juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

// A message of several lines on the one result line.
juce::String oneLine (const juce::String& text)
{
    // The pair is replaced first so that a CRLF gives one space instead of two. The second call
    // maps lone characters one to one, so its two strings must stay equally long.
    return text.replace ("\r\n", " ").replaceCharacters ("\r\n", "  ");
}
} // namespace

//==============================================================================
void SelfTest::stepDelivery()
{
    // The folder is only cleared here, not created, so the first export has to bring it into
    // being. Files left by an interrupted run would otherwise satisfy the existence checks.
    const auto folder = tempFolder().getChildFile ("velmora_delivery_test");
    folder.deleteRecursively();

    auto p = makeStepProject();
    applySessionTemplate (*p, sessionTemplates().front());
    // This track comes on top of the template's, so it has no role bus. It takes the fifth
    // amplitude, 0.03, which must show up in MIX but in no stem, and the report must mention it.
    p->tracks().addTrack();
    const auto& session = p->session();
    // By track order: the guide 0.5, then ME 0.2, FX 0.05, DIA 0.1 and the unassigned track 0.03.
    // Without the guide they sum to 0.38, with it to 0.88. The expected levels below are computed
    // from these numbers, so a change here must be carried over to them.
    const float amplitudes[] { 0.5f, 0.2f, 0.05f, 0.1f, 0.03f };
    for (size_t i = 0; i < session.tracks.size() && i < 5; ++i)
    {
        // The session is const, but the strip sits behind a pointer and can still be set. EQ,
        // compressor, limiter and fader are made neutral so that the file levels follow from the
        // amplitudes alone.
        auto& strip = *session.tracks[i].live;
        strip.eq.enabled.store (false);
        strip.comp.on.store (false);
        strip.limiter.store (false);
        strip.volumeDb.store (0.0f);
        const auto a = amplitudes[i];
        // The tones share frequency, phase and start, so their peaks add up linearly: 0.2 + 0.05 +
        // 0.1 + 0.03 = 0.38. Different frequencies would make the mix peak depend on how the waves
        // happen to meet.
        const auto tone = makeAsset ("t", 2, 96000, [a] (int, int j)
                                     { return a * (float) std::sin (twoPi * 1000.0 * j / rate); });
        p->clips().replaceTrackClips (i, { makeClip (9000 + (juce::int64) i, tone, 0, 0, 96000) });
    }
    session.master->limiter.store (false);

    // Returns the peak and, on request, the loudness of the same measurement. The peak starts at
    // -120, so a measurement that leaves it untouched fails the level checks instead of matching
    // by chance.
    const auto peakOf = [this] (const juce::File& file, float* lufs = nullptr)
    {
        float peak = -120.0f;
        const auto l = measureFileLoudness (formatManager, file, &peak);
        if (lufs != nullptr)
            *lufs = l;
        return peak;
    };

    // E1: the package without normalisation.
    ExportOptions e1;
    e1.excludeGuide = true;
    e1.delivery = true;
    e1.presetName = "Prova";
    const auto r1 = exportTo (session, e1, folder);
    const auto file = [&folder] (const juce::String& name) { return folder.getChildFile (name); };
    // The package is complete only with four result rows, the four files on disk and a report that
    // exists. The message goes into the text so that a failed export shows its reason.
    expect (r1.ok && r1.rows.size() == 4 && file ("prova_MIX.wav").existsAsFile() && file ("prova_DIA.wav").existsAsFile()
                && file ("prova_ME.wav").existsAsFile() && file ("prova_FX.wav").existsAsFile()
                && r1.reportFile.isNotEmpty() && juce::File (r1.reportFile).existsAsFile(),
            "consegna: MIX, DIA, ME, FX e rapporto creati (" + juce::String ((int) r1.rows.size()) + " file) " + oneLine (r1.message));

    // 0.38 is about -8.4 dB. With the guide leaking in, the peak would be 0.88, about -1.1 dB, far
    // outside the 0.3 dB tolerance.
    const auto mix = peakOf (file ("prova_MIX.wav"));
    expect (std::abs (mix - levelOf (0.38)) < 0.3,
            "consegna: il MIX non contiene la Guida (picco " + fixed (mix, 2) + " dB, atteso " + fixed (levelOf (0.38), 2) + ")");

    // Expected are -20 dB for DIA, about -14 for ME and about -26 for FX. A second tone in a stem
    // would show: the unassigned 0.03 added to DIA gives 0.13, about 2.3 dB too much.
    const auto dia = peakOf (file ("prova_DIA.wav")), me = peakOf (file ("prova_ME.wav")), fx = peakOf (file ("prova_FX.wav"));
    expect (std::abs (dia - levelOf (0.1)) < 0.3 && std::abs (me - levelOf (0.2)) < 0.3 && std::abs (fx - levelOf (0.05)) < 0.3,
            "consegna: ogni stem contiene solo il suo bus (" + fixed (dia, 1) + " / " + fixed (me, 1) + " / " + fixed (fx, 1) + " dB)");

    // An empty path gives an empty text, so the check below fails without a file being opened.
    const auto report = r1.reportFile.isNotEmpty() ? juce::File (r1.reportFile).loadFileAsString() : juce::String();
    // The search is case sensitive, so "Prova" with a capital finds the preset name and not the
    // file names, which start in lower case.
    expect (report.contains ("prova_MIX.wav") && report.contains ("prova_DIA.wav")
                && report.contains ("1 tracce con clip non sono assegnate") && report.contains ("Prova"),
            "consegna: il rapporto elenca i file e segnala la traccia senza bus di ruolo");

    // E2: the package normalised to -23 LUFS, one gain for every file.
    auto e2 = e1;
    // With norm at 2 the value is a loudness in LUFS; stepExport uses 1 for a peak in dBFS. The
    // rest of the delivery settings come from the copy of e1.
    e2.norm = 2;
    e2.value = -23.0;
    e2.ceiling = -1.0;
    // A subfolder keeps this package apart from the first one, whose files have the same names.
    const auto normFolder = folder.getChildFile ("norm");
    const auto r2 = exportTo (session, e2, normFolder);
    float normLufs = -100.0f;
    peakOf (normFolder.getChildFile ("prova_MIX.wav"), &normLufs);
    // The stem must move by exactly the gain found for the MIX. With a gain of -14.6 dB, for
    // instance, DIA goes from -20 to -34.6 dB. Normalising DIA on its own would bring it near -23
    // and break the balance between the stems.
    const auto normDia = peakOf (normFolder.getChildFile ("prova_DIA.wav"));
    expect (r2.ok && std::abs (normLufs + 23.0) < 0.4 && std::abs (normDia - dia - r2.gainDb) < 0.2,
            "consegna: MIX a -23 LUFS (" + fixed (normLufs, 2) + ") e stem con lo stesso guadagno (" + fixed (r2.gainDb, 1) + " dB)");

    // E3: the guide in or out of a plain mix.
    ExportOptions withGuide;
    withGuide.excludeGuide = false;
    exportTo (session, withGuide, file ("con_guida.wav"));
    // Default options are used on purpose: the check also pins down that the guide is left out
    // unless asked for.
    exportTo (session, ExportOptions(), file ("senza_guida.wav"));
    const auto con = peakOf (file ("con_guida.wav")), senza = peakOf (file ("senza_guida.wav"));
    expect (std::abs (con - levelOf (0.88)) < 0.3 && std::abs (senza - levelOf (0.38)) < 0.3,
            "export: l'opzione Escludi la Guida cambia il mix (" + fixed (con, 1) + " / " + fixed (senza, 1) + " dB)");

    // E4: stems per track.
    ExportOptions stems;
    stems.stems = true;
    const auto r4 = exportTo (session, stems, folder.getChildFile ("stems"));
    // Five tracks carry a clip and the guide is skipped, which leaves four files. The unassigned
    // track gets one too, since these stems go by track and not by bus.
    expect (r4.ok && r4.files.size() == 4,
            "export: gli stem per traccia saltano la Guida (" + juce::String (r4.files.size()) + " file)");

    // E5, E6: MP3, read back with the harness's readers.
    ExportOptions mp3;
    mp3.format = "mp3";
    const auto mp3File = file ("mix.mp3");
    const auto r5 = exportTo (session, mp3, mp3File);
    float mp3Lufs = -100.0f, mp3Peak = -120.0f;
    if (r5.ok)
        mp3Peak = peakOf (mp3File, &mp3Lufs);
    double seconds = 0.0;
    // The reader is owned by the if statement, so the file is closed again right after it. An
    // unreadable file gives a null reader and seconds stays 0, which fails the lower bound below.
    if (std::unique_ptr<juce::AudioFormatReader> reader { formatManager.createReaderFor (mp3File) }; reader != nullptr && reader->sampleRate > 0)
        seconds = (double) reader->lengthInSamples / reader->sampleRate;
    const auto bytes = mp3File.existsAsFile() ? mp3File.getSize() : (juce::int64) 0;
    // The 2 s clip is exported with half a second after it, so about 2.5 s are expected, with some
    // room above for the codec's padding. 50000 bytes over 2.5 s are 160 kbit/s. The peak
    // tolerance is wider than for WAV because the coding is lossy.
    expect (r5.ok && bytes > 50000 && std::abs (mp3Peak - levelOf (0.38)) < 0.6 && seconds > 2.45 && seconds < 2.6,
            "export MP3: file di " + juce::String (bytes / 1024) + " KB, " + fixed (seconds, 2) + " s, picco " + fixed (mp3Peak, 2)
                + " dB, " + fixed (mp3Lufs, 1) + " LUFS " + oneLine (r5.message));

    // MPEG-1 Layer III has no sample rate above 48 kHz, so a request for 96 kHz must still succeed
    // and come out at 48 kHz.
    auto mp3At96 = mp3;
    mp3At96.rate = 96000.0;
    const auto r6 = exportTo (session, mp3At96, file ("mix96.mp3"));
    std::unique_ptr<juce::AudioFormatReader> reader96 (formatManager.createReaderFor (file ("mix96.mp3")));
    expect (r6.ok && reader96 != nullptr && reader96->sampleRate == 48000.0, "export MP3: oltre 48 kHz si esporta a 48 kHz");
    // Closes the file before the folder is deleted; Windows does not delete a file that is still
    // open.
    reader96.reset();

    folder.deleteRecursively();
}

//==============================================================================
void SelfTest::stepExport()
{
    // 10 to the power of -1.5 is about 0.0316, a peak of -30 dBFS, on which the level checks below
    // rest. 997 Hz does not divide the sample rate evenly, so the samples fall on many phases and
    // some land very near the crest.
    const auto tone = makeAsset ("seno", 2, 384000, [] (int, int i)
                                 { return (float) (std::sin (twoPi * 997.0 * i / rate) * std::pow (10.0, -1.5)); });
    auto p = makeStepProject();
    const auto& session = p->session();
    p->clips().replaceTrackClips (0, { makeClip (7000, tone, 0, 0, 384000) });
    // With the session's own limiter off, the only limiting left to see is that of the export.
    session.master->limiter.store (false);

    const auto folder = tempFolder().getChildFile ("velmora_export_test");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = [&folder] (const juce::String& name) { return folder.getChildFile (name); };
    const auto peakOf = [this] (const juce::File& f)
    {
        float peak = -120.0f;
        measureFileLoudness (formatManager, f, &peak);
        return peak;
    };
    // Hands the reader over to the caller, null if the file cannot be opened. The callers below
    // keep it in a small scope so that the file is closed before the final clean-up.
    const auto readerFor = [this] (const juce::File& f)
    {
        return std::unique_ptr<juce::AudioFormatReader> (formatManager.createReaderFor (f));
    };

    ExportOptions loud;
    loud.norm = 2;
    loud.value = -23.0;
    const auto rLufs = exportTo (session, loud, file ("lufs.wav"));
    const auto lufs = measureFileLoudness (formatManager, file ("lufs.wav"));
    expect (rLufs.ok && within (lufs, -23.0, 0.3), "export: normalizzazione a -23 LUFS, il file misura " + fixed (lufs, 2) + " LUFS");

    // Peak normalisation: the tone at -30 dBFS needs about 29 dB of gain to reach -1.
    ExportOptions peakNorm;
    peakNorm.norm = 1;
    peakNorm.value = -1.0;
    const auto rPeak = exportTo (session, peakNorm, file ("peak.wav"));
    const auto peak = peakOf (file ("peak.wav"));
    expect (rPeak.ok && within (peak, -1.0, 0.05), "export: normalizzazione del picco a -1 dBFS (file " + fixed (peak, 2) + ")");

    ExportOptions mono;
    mono.mono = true;
    const auto rMono = exportTo (session, mono, file ("mono.wav"));
    {
        const auto reader = readerFor (file ("mono.wav"));
        expect (rMono.ok && reader != nullptr && reader->numChannels == 1 && reader->lengthInSamples > 0,
                "export: con \"mono\" il file ha un solo canale");
    }

    // A plain export as the yardstick for the clip export. It must be taken before the clip is
    // muted, and its file later serves as the clip's source file.
    exportTo (session, ExportOptions(), file ("ref.wav"));
    const auto reference = peakOf (file ("ref.wav"));

    // The selected clip, muted: its export ignores the mute and spans the clip.
    p->clips().toggleClipMute (7000);
    p->selector().setSelectedClips ({ 7000 });
    {
        Session clips;
        ExportOptions options;
        juce::String name;
        // Fills in the session, the options and a name for the export. The options are used as
        // returned, while the name is only checked for not being empty.
        const bool found = sessionForSelectedClips (*p, clips, options, name);
        const auto result = found ? exportTo (clips, options, file ("clip.wav")) : ExportResult();
        const auto clipPeak = peakOf (file ("clip.wav"));
        const auto reader = readerFor (file ("clip.wav"));
        const auto length = reader != nullptr ? reader->lengthInSamples : (juce::int64) 0;
        // The tolerance of 4800 samples is 0.1 s, so the half second that a whole session gets at
        // its end would not pass. The reference must lie above -60 dB, otherwise two silent files
        // would count as equal.
        expect (found && result.ok && reader != nullptr && std::llabs (length - 384000) <= 4800 && within (clipPeak, reference, 0.5)
                    && reference > -60.0f && name.isNotEmpty(),
                "esporta clip: il file dura quanto il clip e non e' muto (picco " + fixed (clipPeak, 1) + " dB, "
                    + juce::String (length) + " campioni su " + juce::String (384000) + ")");
    }

    // The source file of the selected clip; nothing without a selection.
    const auto oldFile = tone->file;
    // The tone was generated in memory, so a file written above stands in as its source. The clip
    // shares this asset and sees the change; the old value is put back below because the asset is
    // used again for the stems.
    tone->file = file ("ref.wav");
    p->selector().setSelectedClips ({ 7000 });
    {
        const auto sources = sourceFilesForSelection (*p);
        expect (sources.size() == 1 && sources.front().first == tone->file && sources.front().first.existsAsFile(),
                "esporta file originale: il file sorgente del clip selezionato");
    }
    tone->file = oldFile;
    // The next two checks both need the selection to be empty.
    p->selector().setSelectedClips ({});
    expect (sourceFilesForSelection (*p).empty(), "esporta file originale: senza selezione non c'e' nulla");
    {
        Session clips;
        ExportOptions options;
        juce::String name;
        expect (! sessionForSelectedClips (*p, clips, options, name), "esporta clip: senza selezione non c'e' nulla da esportare");
    }
    p->clips().toggleClipMute (7000);

    // A stereo sine at -0.5 LUFS peaks near -0.5 dBFS, above the ceiling of -1, so the gain alone
    // would overshoot and the limiter has to act. The check allows 0.05 dB over the ceiling.
    ExportOptions limit;
    limit.norm = 2;
    limit.value = -0.5;
    limit.ceiling = -1.0;
    const auto rLimit = exportTo (session, limit, file ("limit.wav"));
    const auto limitPeak = peakOf (file ("limit.wav"));
    expect (rLimit.ok && limitPeak <= -0.95f && rLimit.limiterReductionDb >= 0.0,
            "export: il limiter rispetta il tetto -1 dB (picco " + fixed (limitPeak, 2) + ")");

    ExportOptions cd;
    cd.depth = 16;
    cd.rate = 44100.0;
    cd.dither = true;
    const auto rCd = exportTo (session, cd, file ("cd.wav"));
    {
        const auto reader = readerFor (file ("cd.wav"));
        const auto length = reader != nullptr ? reader->lengthInSamples : (juce::int64) 0;
        const auto cdPeak = peakOf (file ("cd.wav"));
        // 374850 samples at 44.1 kHz are 8.5 s: the 8 s clip plus the half second at the end. The
        // conversion may be off by 3 samples, and the level must still be -30 dBFS.
        expect (rCd.ok && reader != nullptr && within (reader->sampleRate, 44100.0, 0.5) && reader->bitsPerSample == 16
                    && std::llabs (length - 374850) <= 3 && within (cdPeak, -30.0, 0.3),
                "export: 16 bit / 44,1 kHz, " + juce::String (length) + " campioni, picco " + fixed (cdPeak, 2));
    }

    ExportOptions range;
    range.format = "flac";
    range.depth = 24;
    range.useRange = true;
    // The end is exclusive: 240000 - 96000 = 144000 samples, or 3 s. The check wants this count
    // exactly, so a range gets no extra time at its end.
    range.rangeStart = 96000;
    range.rangeEnd = 240000;
    const auto rRange = exportTo (session, range, file ("range.flac"));
    {
        const auto reader = readerFor (file ("range.flac"));
        const auto length = reader != nullptr ? reader->lengthInSamples : (juce::int64) 0;
        expect (rRange.ok && length == 144000, "export: regione di 3 s in FLAC, " + juce::String (length) + " campioni");
    }

    // Stems: only the two tracks that hold clips.
    auto quieter = makeClip (7001, tone, 0, 0, 384000);
    quieter.gainDb = -6.0f;
    p->clips().replaceTrackClips (1, { quieter });
    ExportOptions stems;
    stems.stems = true;
    const auto rStems = exportTo (session, stems, folder.getChildFile ("stems"));
    expect (rStems.ok && rStems.files.size() == 2, "export: stem, " + juce::String (rStems.files.size()) + " file (attesi 2)");
    // Guards the two indexed reads; a wrong count has already been reported above. The files are
    // expected in track order.
    if (rStems.files.size() == 2)
    {
        const auto a = peakOf (juce::File (rStems.files[0])), b = peakOf (juce::File (rStems.files[1]));
        expect (within (a, -30.0, 0.2) && within (b, -36.0, 0.2),
                "stem: livelli per traccia " + fixed (a, 1) + " e " + fixed (b, 1) + " dBFS");
    }

    folder.deleteRecursively();
}
