// The steps that drive the timeline tools' editing of the session model: range split,
// delete, remove and crop across tracks, locked tracks, the mute and eraser tools, deletion
// in the normal, ripple and shuffle modes, comping a take into a range; batch renaming of
// clips; and the reference track heard alone in A/B.

#include "selftest/SelfTest.h"
#include "selftest/steps/StepHelpers.h"

#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "model/EditMode.h"
#include "model/RenamePattern.h"

#include <algorithm>
#include <cmath>

using namespace vesk;
using namespace vesk::steps;

namespace
{
constexpr double testSampleRate = 48000.0;
constexpr int rangeAssetLength = 480000;

/** Ten seconds of two channels; v sounds on the first sample of channel 1, and, when
    sounding is set, v x 0.5 on every other sample of both channels. */
std::shared_ptr<Asset> testAsset (float v, bool sounding = false)
{
    // The steady level is written before the single first sample, which would otherwise be
    // overwritten. With v = 1 and sounding set, the left channel starts at 1.0 and then stays at
    // 0.5. The overview is built last, when the samples are final.
    auto a = std::make_shared<Asset>();
    a->name = "t";
    a->buffer.setSize (2, rangeAssetLength);
    a->buffer.clear();
    if (sounding)
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (a->buffer.getWritePointer (ch), v * 0.5f, rangeAssetLength);
    a->buffer.setSample (0, 0, v);
    a->buildOverview();
    return a;
}

} // namespace

void SelfTest::stepRangeTools()
{
    // The edits in this step take effect at once, so a local project is enough and there are no
    // completions to chain.
    Project p (formatManager, testSampleRate);
    auto& tracks = p.session().tracks;
    const auto a = testAsset (1.0f);
    p.clips().replaceTrackClips (0, { clipOf (1, a, 0, rangeAssetLength) });
    p.clips().replaceTrackClips (1, { clipOf (2, testAsset (0.5f), 0, rangeAssetLength) });

    // Selects from 2 s to 4 s on tracks 0 to 1, both included. Splitting a ten second clip there
    // leaves 0 to 2, 2 to 4 and 4 to 10 s. The undo after each check puts the whole clips back for
    // the next one.
    p.selector().setRange (96000, 192000, 0, 1);
    p.timeEdits().splitRange();
    expect (tracks[0].clips.size() == 3 && tracks[1].clips.size() == 3, "Range: dividi crea tre pezzi su ognuna delle tracce del range");
    p.undo();

    p.timeEdits().deleteRange (false);
    {
        const auto& c = tracks[0].clips;
        expect (c.size() == 2 && c[0].end() == 96000 && c[1].start == 192000, "Range: elimina lascia il vuoto (due pezzi, buco di 2 s)");
    }
    p.undo();

    // With true the later part moves left by the length of the range: it starts at 96000 instead
    // of 192000, and the track ends at 480000 - 96000 = 384000.
    p.timeEdits().deleteRange (true);
    {
        const auto& c = tracks[0].clips;
        expect (c.size() == 2 && std::max (c[0].end(), c[1].end()) == 384000 && c[1].start == 96000,
                "Range: rimuovi chiude il vuoto (la traccia diventa di 8 s)");
    }
    p.undo();

    // This range covers track 0 alone, from 3 s to 5 s. Track 1 must keep its single clip, which
    // shows that cropping stays within the chosen tracks.
    p.selector().setRange (144000, 240000, 0, 0);
    p.timeEdits().cropToRange();
    expect (tracks[0].clips.size() == 1 && tracks[0].clips[0].start == 144000 && tracks[0].clips[0].length == 96000
                && tracks[1].clips.size() == 1,
            "Range: tieni solo il range (solo sulla traccia scelta)");
    p.undo();

    p.tracks().setTracksLocked ({ tracks[0].id }, true);
    p.selector().setRange (96000, 192000, 0, 1);
    // The range still spans both tracks, but just the unlocked one may be cut: track 0 keeps one
    // clip and track 1 becomes two.
    p.timeEdits().deleteRange (false);
    expect (tracks[0].clips.size() == 1 && tracks[1].clips.size() == 2, "Range: le tracce bloccate non si toccano");
    p.tracks().setTracksLocked ({ tracks[0].id }, false);
    p.undo();
    p.undo();

    p.clips().toggleClipMute (1);
    expect (clipWithId (p, 1) != nullptr && clipWithId (p, 1)->muted, "Mute: il clic silenzia il clip");
    p.clips().toggleClipMute (1);
    expect (clipWithId (p, 1) != nullptr && ! clipWithId (p, 1)->muted, "Mute: un secondo clic lo riattiva");
    p.clips().deleteClip (2);
    expect (clipWithId (p, 2) == nullptr, "Gomma: elimina il clip");
    p.undo();
    expect (clipWithId (p, 2) != nullptr, "Gomma: si annulla");

    // Three clips of one second, separated by gaps of one second, at 0, 2 and 4 s. Deleting the
    // middle one shows how each edit mode treats what follows.
    p.clips().replaceTrackClips (2, { clipOf (11, a, 0, 48000), clipOf (12, a, 96000, 48000), clipOf (13, a, 192000, 48000) });
    p.selector().setEditMode (editRipple);
    p.selector().setSelectedClips ({ 12 });
    p.clips().deleteSelectedClips (false);
    // Clip 13 moves left by the length of the deleted clip, 192000 - 48000 = 144000. The gap of
    // one second that lay before clip 12 is not closed along with it.
    expect (tracks[2].clips.size() == 2 && clipWithId (p, 13) != nullptr && clipWithId (p, 13)->start == 144000,
            "Ripple: Elimina chiude il vuoto");
    p.undo();
    p.selector().setEditMode (editNormal);
    p.selector().setSelectedClips ({ 12 });
    p.clips().deleteSelectedClips (false);
    expect (clipWithId (p, 13) != nullptr && clipWithId (p, 13)->start == 192000, "Normale: Elimina lascia il vuoto");
    p.undo();

    p.selector().setEditMode (editShuffle);
    // Clip 11 now covers 72000 to 120000 and overlaps clip 12, which starts at 96000, by 24000
    // samples. Resolving the overlap is a separate call after the drag.
    p.clips().dragClip (11, 2, 72000);
    p.clips().shuffleOverlaps();
    {
        std::vector<juce::int64> starts;
        for (auto& c : tracks[2].clips)
            starts.push_back (c.start);
        // The check concerns positions on the timeline, so the starts are sorted instead of
        // relying on the order of the clips in the track. Starts at least one clip length apart
        // mean that nothing overlaps.
        std::sort (starts.begin(), starts.end());
        expect (starts.size() == 3 && starts[1] >= starts[0] + 48000 && starts[2] >= starts[1] + 48000,
                "Shuffle: i clip non restano sovrapposti, quelli a destra scivolano");
    }
    p.selector().setEditMode (editNormal);

    // Comping: both takes sound over their whole length, so that what plays in the range
    // tells which take the mixer read.
    Project q (formatManager, testSampleRate);
    const auto t1 = testAsset (1.0f, true);
    const auto t2 = testAsset (0.5f, true);
    const auto& compTrack = q.session().tracks[0];
    // Both takes lie on the same track over the same time; the second is muted, so the first is
    // heard until the comp.
    q.clips().replaceTrackClips (0, { clipOf (21, t1, 0, rangeAssetLength), clipOf (22, t2, 0, rangeAssetLength, true) });
    // Measured now, before the comp changes the session, to serve as the reference level for the
    // comparison below.
    const auto uncompedPeak = [&q]
    {
        Session before;
        q.session().cloneForRender (before);
        before.sampleRate = testSampleRate;
        before.master->limiter.store (false);
        const auto b = renderSession (before, 144000, 64);
        return b.getMagnitude (0, 0, b.getNumSamples());
    }();
    q.timeEdits().compRange (compTrack.id, 22, 144000, 288000);
    int inside = 0, outside = 0, mutedInside = 0;
    // A clip counts as inside just when it lies wholly within the range. The first take should be
    // cut into a sounding part before, a muted part within and a sounding part after, and the
    // second take should sound within. Muted parts of the second take outside the range are not
    // counted.
    for (auto& c : compTrack.clips)
    {
        const bool in = c.start >= 144000 && c.end() <= 288000;
        inside += in && ! c.muted && c.asset == t2 ? 1 : 0;
        mutedInside += in && c.muted && c.asset == t1 ? 1 : 0;
        outside += ! in && ! c.muted && c.asset == t1 ? 1 : 0;
    }
    expect (inside == 1 && mutedInside == 1 && outside == 2, "Comp: nell'intervallo suona il take scelto, fuori resta l'altro ("
                                                                  + juce::String (outside) + "/" + juce::String (inside) + "/"
                                                                  + juce::String (mutedInside) + ")");

    // What the mixer plays at the start of the range: the chosen take (half the first
    // take's level) fading in, never silence, never the first take as before the comp.
    Session copy;
    q.session().cloneForRender (copy);
    copy.sampleRate = testSampleRate;
    copy.master->limiter.store (false);
    const auto comped = renderSession (copy, 144000, 64);
    bool finite = true;
    for (int i = 0; i < comped.getNumSamples(); ++i)
        finite = finite && std::isfinite (comped.getSample (0, i));
    const auto compedPeak = comped.getMagnitude (0, 0, comped.getNumSamples());
    // The first take's steady level is 0.5 and the second's 0.25, so the chosen take at full level
    // would give exactly half the earlier peak. The strict bound therefore needs the 64 samples to
    // end before the fade-in is complete.
    expect (finite && compedPeak > 0.0f && compedPeak < 0.5f * uncompedPeak, "Comp: il mixer legge la sessione");
    q.undo();
    expect (q.session().tracks[0].clips.size() == 2, "Comp: si annulla in un passo");
}

void SelfTest::stepRename()
{
    RenameItem item;
    // With three digits the number 3 is written as 003, while the cue number is inserted without
    // padding, giving C12.
    item.n = 3;
    item.digits = 3;
    item.name = "voce Alfa";
    item.track = "Dialoghi";
    item.character = "Alfa";
    item.cue = 12;
    expect (expandRenamePattern ("{personaggio}_C{cue}_{n}", item, {}, {}) == "Alfa_C12_003", "rinomina: schema con personaggio, cue e numero");
    // The replacement turns the clip name from voce Alfa into voce Beta, and the pattern then
    // places the result before the track name.
    expect (expandRenamePattern ("{nome} - {traccia}", item, "Alfa", "Beta") == "voce Beta - Dialoghi",
            "rinomina: trova e sostituisci prima dello schema");

    Project p (formatManager, testSampleRate);
    auto asset = std::make_shared<Asset>();
    asset->name = "file";
    asset->buffer.setSize (1, 4800);
    asset->buffer.clear();
    asset->buildOverview();
    auto& tracks = p.session().tracks;
    p.clips().replaceTrackClips (0, { clipOf (1, asset, 0, 4800) });

    // The return value counts the clips whose name really changed. The new name belongs to the
    // clip, and the asset, which other clips may share, keeps its own.
    const int changed = p.clips().renameClips ({ { 1, "Battuta 1" } });
    const auto* c = clipWithId (p, 1);
    expect (changed == 1 && c != nullptr && c->name == "Battuta 1" && asset->name == "file", "rinomina: il clip prende il nome, il file no");
    p.undo();
    // The clip is looked up again after the undo. An empty name is its original state: it had no
    // name of its own.
    c = clipWithId (p, 1);
    expect (c != nullptr && c->name.isEmpty(), "rinomina: un solo undo");
    // A clip without a name goes by its asset's name, so renaming it to file changes nothing and
    // the count is 0.
    expect (p.clips().renameClips ({ { 1, "file" } }) == 0, "rinomina: lo stesso nome non cambia nulla");
}

void SelfTest::stepReference()
{
    Project p (formatManager, testSampleRate);
    auto asset = std::make_shared<Asset>();
    asset->name = "x";
    asset->buffer.setSize (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (asset->buffer.getWritePointer (ch), 0.5f, 48000);
    asset->buildOverview();
    auto& tracks = p.session().tracks;
    p.clips().replaceTrackClips (0, { clipOf (1, asset, 0, 48000) });
    p.clips().replaceTrackClips (1, { clipOf (2, asset, 0, 48000) });
    p.tracks().setTracksReference ({ tracks[1].id }, true);
    // The normal track is lowered so that the two can be told apart by level, although both play
    // the same constant signal. The value is stored directly in the live strip and not made as an
    // edit, so the undo at the end reaches the reference flag.
    tracks[0].live->volumeDb.store (-6.0f);

    const auto peak = [&p] (bool referenceOnly)
    {
        const auto b = renderSession (p.session(), 1000, 1000, referenceOnly);
        return b.getMagnitude (0, 0, b.getNumSamples());
    };
    const auto f = peak (false);
    const auto g = peak (true);
    // -6 dB is a factor of 0.501, so the ratio should be about 0.5. If the reference leaked into
    // the normal mix it would be about 1.5, and if the normal track were still heard in A/B about
    // 0.33. Both peaks must also be audible, which comes before the division and keeps it away
    // from zero.
    expect (f > 0.1f && g > 0.1f && std::abs (f / g - 0.5f) <= 0.02f,
            "riferimento: nel mix normale suona solo la traccia normale (" + juce::String (f, 3) + "), in A/B solo il riferimento ("
                + juce::String (g, 3) + ")");
    p.undo();
    expect (! tracks[1].reference, "riferimento: il flag si annulla con l'undo");
}
