// The steps that check the session model's editing on small, fully known sessions: blade,
// ripple delete, trims, track order and duplicate, markers; the clip gain envelope; attack
// detection and slicing; the logical editor's search and actions; track lock, visibility,
// global mute and solo, and their storage in the session file.

#include "selftest/SelfTest.h"
#include "selftest/steps/StepHelpers.h"

#include "dsp/AudioAnalysis.h"
#include "engine/ClipPlayback.h"
#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "model/LogicalCondition.h"

#include <cmath>

using namespace vesk;
using namespace vesk::steps;

namespace
{
constexpr double testSampleRate = 48000.0;

// Each channel holds the same constant value, so a rendered level depends only on the gains
// applied. The overview is built last, once the samples are in place.
std::shared_ptr<Asset> assetOf (const juce::String& name, int channels, int length, float value)
{
    auto a = std::make_shared<Asset>();
    a->name = name;
    a->buffer.setSize (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (a->buffer.getWritePointer (ch), value, length);
    a->buildOverview();
    return a;
}

} // namespace

// Runs one chain of edits on a project of its own, where each check starts from the result of the
// one before; changing a position or leaving out an edit shifts the numbers that follow.
void SelfTest::stepEditing()
{
    auto& own = project->session().tracks;
    // The audio comes from the first clip of the shared project, so something must have put a clip
    // on its first track before this step. Without it the step reports a failure and stops, as the
    // clips below would have no audio.
    const auto asset = ! own.empty() && ! own.front().clips.empty() ? own.front().clips.front().asset : nullptr;
    if (asset == nullptr)
    {
        expect (false, "editing: asset di prova mancante");
        return;
    }

    // The asset is only read: the local clips point at it.
    Project p (formatManager, testSampleRate);
    auto& tracks = p.session().tracks;
    // The first clip ends at 480000 and the second starts at 576000. The gap of 96000 between them
    // must survive the ripple delete further down.
    p.clips().replaceTrackClips (0, { clipOf (1000, asset, 0, 480000), clipOf (1001, asset, 576000, 384000) });
    p.clips().replaceTrackClips (1, { clipOf (1002, asset, 0, 720000) });
    p.tracks().renameTrack (tracks[0].id, "A");
    p.tracks().renameTrack (tracks[1].id, "B");

    p.clips().splitClip (1000, 192000);
    {
        // The right part is appended, so it is found at index 2, after the untouched clip 1001.
        // Track B has a clip crossing the same position and must still have one.
        const auto& c = tracks[0].clips;
        expect (c.size() == 3 && c[0].length == 192000 && c[2].start == 192000 && c[2].offset == 192000 && c[2].length == 288000
                    && tracks[1].clips.size() == 1,
                "lama: divide solo il clip scelto");
    }

    // Removing the first 192000 samples moves everything after them back by that amount: the
    // remaining part goes from 192000 to 0 and clip 1001 from 576000 to 384000. With false, track
    // B keeps its place.
    p.selector().setSelectedClips ({ 1000 });
    p.clips().rippleDeleteSelectedClips (false);
    {
        const auto* c1001 = p.findClip (1001);
        bool otherAtZero = false;
        for (auto& c : tracks[0].clips)
            otherAtZero = otherAtZero || (c.id != 1001 && c.start == 0);
        expect (tracks[0].clips.size() == 2 && c1001 != nullptr && c1001->start == 384000 && otherAtZero && tracks[1].clips.front().start == 0,
                "ripple delete: chiude il vuoto sulla traccia");
    }

    // The selection is emptied, so the trim isn't limited to chosen clips and reaches track B too.
    p.selector().setSelectedClips ({});
    p.clips().trimClipsAt (true, 96000);
    {
        // Trimming the start moves start and offset together, so the sound stays where it was in
        // time; the length falls from 720000 to 624000.
        const auto& b = tracks[1].clips.front();
        expect (b.start == 96000 && b.offset == 96000 && b.length == 624000 && tracks[0].clips.size() == 2, "taglia in: inizio dei clip alla testina");
    }
    // The clip now starts at 96000, so ending it at 336000 leaves 240000 samples.
    p.clips().trimClipsAt (false, 336000);
    expect (tracks[1].clips.front().length == 240000 && tracks[1].clips.front().end() == 336000, "taglia out: fine dei clip alla testina");

    p.tracks().moveTrack (0, 1);
    expect (tracks[0].name == "B" && tracks[1].name == "A", "riordino delle tracce");

    const auto count = tracks.size();
    p.tracks().duplicateTrack (tracks[0].id);
    // The copy needs its own live state, or mute and solo on one track would act on both, and new
    // clip ids, because clips are looked up by id across the project.
    expect (tracks.size() == count + 1 && tracks[1].name == "B copia" && tracks[1].live != tracks[0].live
                && tracks[1].clips.size() == tracks[0].clips.size() && ! tracks[0].clips.empty()
                && tracks[1].clips.front().id != tracks[0].clips.front().id,
            "duplica traccia");
    p.undo();
    expect (tracks.size() == count, "undo della duplicazione");

    // The later marker is added first, so the order found below must come from sorting by
    // position.
    p.markers().addMarker (240000, "B");
    p.markers().addMarker (96000, "A");
    const auto& markers = p.session().markers;
    expect (markers.size() == 2 && markers[0].name == "A" && markers[1].name == "B", "marker: inseriti in ordine di posizione");
    // The search is strict in both directions: from a marker's own position it goes to the
    // neighbour and doesn't return the same marker. The result is -1 when there is none on that
    // side.
    expect (p.markers().nextMarker (0) == 96000 && p.markers().nextMarker (96000) == 240000 && p.markers().nextMarker (240000) == -1 && p.markers().previousMarker (240000) == 96000
                && p.markers().previousMarker (96000) == -1,
            "marker: navigazione precedente/successivo");
    if (markers.size() == 2)
        p.markers().renameMarker (markers[0].id, "Inizio");
    expect (! markers.empty() && markers[0].name == "Inizio", "marker: rinomina");
    // Takes back the rename, so that the deletion below is the newest step and its own undo
    // restores the second marker only.
    p.undo();
    if (markers.size() == 2)
        p.markers().removeMarker (markers[1].id);
    expect (markers.size() == 1, "marker: eliminazione");
    p.undo();
    expect (markers.size() == 2, "marker: undo dell'eliminazione");
}

void SelfTest::stepEnvelope()
{
    // Points are pairs of sample position and decibels. The gain is interpolated in decibels, so
    // halfway from 0 to -20 dB it is -10 dB, a factor of 0.3162, and not the 0.55 of a straight
    // line between the factors 1 and 0.1.
    const std::vector<EnvPoint> curve { { 0, 0.0f }, { 1000, -20.0f }, { 2000, -20.0f }, { 3000, 0.0f } };
    std::vector<float> gains (3500), piece (100);
    renderEnvelopeGains (curve, 0, (int) gains.size(), gains.data());
    // Starts in the middle of the first ramp, with no call for the samples before it. The result
    // must match the long run from index 700, so a block depends only on its position and not on
    // earlier blocks.
    renderEnvelopeGains (curve, 700, (int) piece.size(), piece.data());
    expect (near (gains[0], 1.0, 0.0001) && near (gains[500], 0.3162, 0.01) && near (gains[1500], 0.1, 0.001) && near (gains[2500], 0.3162, 0.01)
                && near (gains[3400], 1.0, 0.0001),
            "inviluppo: rampa lineare in dB fra i punti, costante fuori");
    bool sameInBlocks = true;
    for (size_t i = 0; i < piece.size(); ++i)
        sameInBlocks = sameInBlocks && near (piece[i], gains[700 + i], 0.0001);
    expect (sameInBlocks, "inviluppo: lo stesso risultato calcolando a blocchi");

    Project p (formatManager, testSampleRate);
    auto& tracks = p.session().tracks;
    p.clips().replaceTrackClips (0, { clipOf (77, assetOf ("dc", 2, 48000, 0.5f), 0, 48000) });
    // The window starts at 23000, so its sample 1000 is position 24000, exactly where the envelope
    // point is placed next. This rendering must come before the point is added.
    const auto reference = renderSession (p.session(), 23000, 2000);

    // The returned index is 1 because a first point also creates one at each end of the clip, at 0
    // and 48000. With both ends at 0 dB, the new point bends the curve without changing the level
    // at the edges.
    const int added = p.clipGain().addEnvelopePoint (77, 24000, -20.0f);
    const auto* clip = p.findClip (77);
    expect (added == 1 && clip != nullptr && clip->env.size() == 3 && clip->env[0].value == 0.0f && clip->env[1].time == 24000
                && clip->env[2].time == 48000,
            "inviluppo: il primo punto crea gli estremi a 0 dB");
    const auto lowered = renderSession (p.session(), 23000, 2000);
    // A silent reference gives a ratio of 0, which fails the check instead of dividing by zero.
    // The expected 0.1 is -20 dB.
    const auto ratio = reference.getSample (0, 1000) != 0.0f ? lowered.getSample (0, 1000) / reference.getSample (0, 1000) : 0.0f;
    expect (near (ratio, 0.1, 0.005), "inviluppo: il punto a -20 dB abbassa il suono di 20 dB (rapporto " + juce::String (ratio, 3) + ")");

    p.clipGain().moveEnvelopePoint (77, 1, 30000, -6.0f);
    clip = p.findClip (77);
    expect (clip != nullptr && clip->env.size() > 1 && clip->env[1].time == 30000 && near (clip->env[1].value, -6.0, 0.0001),
            "inviluppo: il punto si sposta");
    // One undo goes back past the move and the creation to a clip without an envelope, so the two
    // calls share a single undo step.
    p.undo();
    clip = p.findClip (77);
    expect (clip != nullptr && clip->env.empty(), "inviluppo: un solo undo annulla la creazione");
    p.redo();
    // Removing the middle point leaves just the two ends at 0 dB. Such a curve changes nothing, so
    // the envelope must be dropped altogether and not kept as two flat points.
    p.clipGain().removeEnvelopePoint (77, 1);
    clip = p.findClip (77);
    expect (clip != nullptr && clip->env.empty(), "inviluppo: tolto l'unico punto spostato torna piatto e sparisce");
}

void SelfTest::stepHitpoints()
{
    juce::AudioBuffer<float> bursts (1, 144000);
    bursts.clear();
    // The seed is fixed, so the noise is the same on each run and the detected positions can be
    // compared with fixed ones. Each burst lasts 4800 samples, or 100 ms, with silence in between.
    juce::Random random (1234);
    for (auto [from, to] : { std::pair<int, int> { 24000, 28800 }, { 48000, 52800 }, { 86400, 91200 } })
        for (int i = from; i < to; ++i)
            bursts.setSample (0, i, (random.nextFloat() - 0.5f) * 0.8f);

    const auto attacks = detectAttacks (bursts, 0, bursts.getNumSamples(), testSampleRate, 0.5, 0.08);
    // The count is tested first and the loop stops as soon as placed is false, so a wrong number
    // of attacks is never indexed. The tolerance of 960 samples is 20 ms.
    bool placed = attacks.size() == 3;
    const juce::int64 expected[] { 24000, 48000, 86400 };
    for (size_t i = 0; placed && i < 3; ++i)
        placed = std::llabs (attacks[i] - expected[i]) <= 960;
    expect (placed, "hitpoint: tre attacchi trovati nel punto giusto (" + juce::String ((int) attacks.size()) + ")");

    juce::AudioBuffer<float> silence (1, 48000);
    silence.clear();
    expect (detectAttacks (silence, 0, silence.getNumSamples(), testSampleRate, 1.0, 0.08).empty(), "hitpoint: il silenzio non ha attacchi");

    Project p (formatManager, testSampleRate);
    auto asset = std::make_shared<Asset>();
    asset->name = "colpi";
    asset->buffer = bursts;
    asset->buildOverview();
    // The clip doesn't start at 0, so positions in the buffer and in the session differ by 1000.
    // Uneven fades of 200 and 300 let the check tell the two outer edges apart.
    auto clip = clipOf (55, asset, 1000, 144000);
    clip.fadeIn = 200;
    clip.fadeOut = 300;
    p.clips().replaceTrackClips (0, { clip });
    const auto& track = p.session().tracks[0];

    // Attacks are counted from the start of the buffer, while slicing takes session positions, so
    // the clip's start is added: 24000 becomes 25000.
    std::vector<juce::int64> cuts;
    for (auto a : attacks)
        cuts.push_back (a + 1000);
    // Returns the number of cuts made, so three cuts give four pieces. Their lengths must add up
    // to 144000, which shows that nothing was lost or used twice.
    const int made = p.clips().sliceClip (55, cuts);
    juce::int64 total = 0;
    for (auto& c : track.clips)
        total += c.length;
    const auto& pieces = track.clips;
    // First and last are chosen by position, because the list isn't necessarily in time order.
    // They are read only after the size has been checked.
    const auto firstPiece = std::min_element (pieces.begin(), pieces.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
    const auto lastPiece = std::max_element (pieces.begin(), pieces.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
    expect (made == 3 && pieces.size() == 4 && total == 144000 && firstPiece->fadeIn == 200 && lastPiece->fadeOut == 300,
            "slice: quattro pezzi che sommano il clip, fade ai bordi esterni");
    p.undo();
    const auto& whole = p.session().tracks[0].clips;
    expect (whole.size() == 1 && whole.front().length == 144000, "slice: un solo undo ricompone il clip");
}

// Three clips of 0.25, 1 and 0.5 seconds are told apart by duration, file name and mute state.
// Searches return ids, and those ids are fed to the actions, so a wrong search would also change
// the wrong clips.
void SelfTest::stepLogicalEditor()
{
    Project p (formatManager, testSampleRate);
    const auto alfa = assetOf ("Alfa_take1", 1, 48000, 0.0f);
    const auto beta = assetOf ("Beta_take1", 1, 48000, 0.0f);
    const auto& track = p.session().tracks[0];
    p.tracks().renameTrack (track.id, "Dialoghi");
    auto c2 = clipOf (2, beta, 48000, 48000);
    c2.gainDb = -3.0f;
    auto c3 = clipOf (3, alfa, 120000, 24000);
    c3.muted = true;
    p.clips().replaceTrackClips (0, { clipOf (1, alfa, 0, 12000), c2, c3 });

    using Ids = std::vector<juce::int64>;
    const auto find = [&p] (std::vector<LogicalCondition> conditions) { return findClipsMatching (p, conditions); };
    // A missing clip gives 99, far from any gain expected here, so its check fails without reading
    // a null pointer.
    const auto gainOf = [&p] (juce::int64 id) { const auto* c = p.findClip (id); return c != nullptr ? c->gainDb : 99.0f; };

    // Typed numbers may use a decimal comma; the deletion further down writes the same limit with
    // a point and must find the same clip. Only clip 1, with 12000 samples, is under 0.4 s.
    expect (find ({ { fieldDuration, opLess, "0,4" } }) == Ids { 1 }, "logica: durata minore di 0,4 s trova il clip corto");
    expect (find ({ { fieldFileName, opContains, "alfa" } }).size() == 2, "logica: il nome contiene (senza distinguere maiuscole)");
    // Conditions narrow each other: two clips use the Alfa file, but only clip 3 is also muted.
    expect (find ({ { fieldFileName, opContains, "alfa" }, { fieldMuted, opEquals, "1" } }) == Ids { 3 }, "logica: due condizioni insieme");
    expect (find ({ { fieldTrackName, opEquals, "Dialoghi" } }).size() == 3 && find ({}).size() == 3,
            "logica: per traccia, e senza condizioni tutti i clip");

    // The action returns how many clips it changed. Clip 2 already had -3 dB and isn't among those
    // found, so it must still read -3 and not -6.
    const int added = p.clips().applyClipAction (find ({ { fieldFileName, opContains, "alfa" } }), actionAddGain, -3.0);
    expect (added == 2 && near (gainOf (1), -3.0, 0.00001) && near (gainOf (2), -3.0, 0.00001), "logica: aggiunge il guadagno ai clip trovati");
    p.undo();
    expect (near (gainOf (1), 0.0, 0.00001), "logica: un solo undo");

    const int deleted = p.clips().applyClipAction (find ({ { fieldDuration, opLess, "0.4" } }), actionDelete, 0.0);
    expect (deleted == 1 && p.findClip (1) == nullptr && p.session().tracks[0].clips.size() == 2, "logica: elimina i clip trovati");

    // The action is given the id directly and not through a search, so it is the action itself
    // that has to respect the lock: it returns 0 and changes nothing.
    p.tracks().setTracksLocked ({ p.session().tracks[0].id }, true);
    const int mutedCount = p.clips().applyClipAction ({ 2 }, actionMute, 0.0);
    expect (mutedCount == 0 && p.findClip (2) != nullptr && ! p.findClip (2)->muted, "logica: una traccia bloccata non si tocca");
}

// Clip 1 sits on a locked track and clip 2 on a free one, so most edits can be compared between
// the two. Visibility, mute and solo, and the saved flags are then checked on the same session.
void SelfTest::stepLock()
{
    Project p (formatManager, testSampleRate);
    const auto x = assetOf ("x", 2, 48000, 0.0f);
    auto& tracks = p.session().tracks;
    p.clips().replaceTrackClips (0, { clipOf (1, x, 1000, 40000) });
    p.clips().replaceTrackClips (1, { clipOf (2, x, 1000, 40000) });
    const int first = tracks[0].id, second = tracks[1].id;
    p.tracks().setTracksLocked ({ first }, true);

    int trackOf2 = -1;
    const auto startOf = [&p] (juce::int64 id) { const auto* c = p.findClip (id); return c != nullptr ? c->start : (juce::int64) -1; };

    expect (p.tracks().isTrackLocked (first) && ! p.tracks().isTrackLocked (second), "Lock: la traccia si blocca");
    p.clips().dragClip (1, 0, 5000);
    p.clips().dragClip (2, 1, 5000);
    expect (startOf (1) == 1000 && startOf (2) == 5000, "Lock: il clip della traccia bloccata non si sposta, l'altro si'");
    // The lock also covers the destination: clip 2 may be moved, but not onto track 0. The second
    // argument of findClip receives the index of the track where the clip was found.
    p.clips().dragClip (2, 0, 7000);
    p.findClip (2, &trackOf2);
    expect (trackOf2 == 1, "Lock: nessun clip si sposta su una traccia bloccata");

    p.selector().setSelectedClips ({ 1, 2 });
    // Position 20000 lies inside both clips, at 1000-41000 and 5000-45000, so only the lock can
    // explain why one of them stays whole.
    p.clips().splitAt (20000, false);
    expect (tracks[0].clips.size() == 1 && tracks[1].clips.size() == 2, "Lock: la lama salta la traccia bloccata");
    p.clipGain().setClipGain (1, 6.0f);
    p.clipGain().normalizeClip (1);
    expect (p.findClip (1) != nullptr && std::abs (p.findClip (1)->gainDb) <= 0.000001f,
            "Lock: guadagno e normalizzazione non agiscono sulla traccia bloccata");
    // Just the locked clip is selected, so delete, duplicate and ripple delete each have nothing
    // they may act on.
    p.selector().setSelectedClips ({ 1 });
    p.clips().deleteSelectedClips (false);
    expect (p.findClip (1) != nullptr, "Lock: Elimina non cancella i clip di una traccia bloccata");
    p.clips().duplicateSelectedClips();
    expect (tracks[0].clips.size() == 1, "Lock: Duplica non copia i clip di una traccia bloccata");
    p.clips().rippleDeleteSelectedClips (false);
    expect (p.findClip (1) != nullptr, "Lock: Ripple delete salta la traccia bloccata");

    // The second lock is set after the last edit, so if locking were an undo step, the undo would
    // release it. It must go past the lock to the edit instead and leave both tracks locked.
    p.tracks().setTracksLocked ({ second }, true);
    p.undo();
    expect (p.tracks().isTrackLocked (first) && p.tracks().isTrackLocked (second), "Lock: l'undo non sblocca ne' blocca le tracce");
    p.redo();
    p.tracks().setTracksLocked ({ first, second }, false);
    p.clips().dragClip (1, 0, 3000);
    expect (startOf (1) == 3000, "Lock: sbloccata, il clip si sposta di nuovo");

    // Track 1 has clips and is hidden by hand. Hiding the empty tracks must not show it again, so
    // only track 0 remains visible, which is the total minus one.
    p.tracks().setTracksHidden ({ second }, true);
    expect (tracks[1].hidden, "Visibilita': traccia nascosta");
    p.tracks().hideEmptyTracks();
    int hidden = 0;
    for (auto& t : tracks)
        hidden += t.hidden ? 1 : 0;
    expect (hidden == (int) tracks.size() - 1 && ! tracks[0].hidden, "Visibilita': nascondi le tracce vuote (restano solo quelle con clip)");
    // Clears both kinds of hiding, the one done by hand and the one for empty tracks.
    p.tracks().showAllTracks();
    hidden = 0;
    for (auto& t : tracks)
        hidden += t.hidden ? 1 : 0;
    expect (hidden == 0, "Visibilita': mostra tutte");

    // The flags are set directly in the live state, with solo on a muted track, to show that
    // clearing the mutes leaves the solo alone.
    tracks[0].live->mute.store (true);
    tracks[1].live->mute.store (true);
    tracks[1].live->solo.store (true);
    expect (p.tracks().anyMute() && p.tracks().anySolo(), "mute/solo globali: ci sono tracce in mute e in solo");
    p.tracks().clearMutes();
    expect (! p.tracks().anyMute() && p.tracks().anySolo(), "mute/solo globali: tolti tutti i mute, i solo restano");
    p.tracks().clearSolos();
    expect (! p.tracks().anySolo(), "mute/solo globali: tolti tutti i solo");

    // Lock and visibility were both cleared above and have to be set again, so that the save has
    // something to write.
    p.tracks().setTracksLocked ({ first }, true);
    p.tracks().setTracksHidden ({ second }, true);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("selftest_lock.qly");
    juce::String error;
    const bool firstSave = p.files().save (file, error);
    const auto firstText = firstSave ? file.loadFileAsString() : juce::String();
    // The lanes flag is set between two saves to the same file, so each text is read before the
    // next save replaces it. A failed save leaves its text empty and its check fails.
    p.tracks().setTracksLanes ({ first }, true);
    const bool secondSave = p.files().save (file, error);
    const auto secondText = secondSave ? file.loadFileAsString() : juce::String();
    expect (secondSave && secondText.contains ("\"lanes\""), "Corsie (Lanes) salvate nella sessione");
    expect (firstSave && firstText.contains ("\"locked\"") && firstText.contains ("\"hidden\""), "Lock e visibilita' salvati nella sessione");
    file.deleteFile();
}
