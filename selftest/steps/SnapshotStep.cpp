// The step that checks mixer snapshots (store, recall, the one undo of a recall, several
// of them, saved and reloaded with the session) and track presets carried to another
// track through their JSON text. The reload's checks print when the load ends.

#include "selftest/SelfTest.h"

#include <cmath>

using namespace vesk;

namespace
{
constexpr double testSampleRate = 48000.0;
}

// The two snapshots differ in volume, mute, solo and master, so a recall of one is visible against
// the other. The rest of the step relies on the state each block leaves behind: the second
// snapshot is stored from values changed after the first, and the blocks must stay in this order.
void SelfTest::stepSnapshots()
{
    Project p (formatManager, testSampleRate);
    auto& tracks = p.session().tracks;
    auto& master = *p.session().master;

    tracks[0].live->volumeDb.store (-6.0f);
    tracks[0].live->pan.store (-0.5f);
    tracks[1].live->mute.store (true);
    master.volumeDb.store (-2.0f);
    const auto first = p.presets().storeSnapshot ("Scena 1");

    tracks[0].live->volumeDb.store (0.0f);
    tracks[1].live->mute.store (false);
    tracks[1].live->solo.store (true);
    master.volumeDb.store (0.0f);
    const auto second = p.presets().storeSnapshot ("Scena 2");

    p.presets().recallSnapshot (first);
    // Solo was switched on after the first snapshot was stored, so finding it off shows that a
    // recall also clears what was off at store time.
    expect (tracks[0].live->volumeDb.load() == -6.0f && tracks[0].live->pan.load() == -0.5f && tracks[1].live->mute.load()
                && ! tracks[1].live->solo.load() && master.volumeDb.load() == -2.0f,
            "snapshot: richiamo ripristina livelli, pan, mute, solo e master");

    const bool undone = p.presets().undoSnapshotRecall();
    const bool valuesBack = tracks[0].live->volumeDb.load() == 0.0f && tracks[1].live->solo.load();
    // The mixer must return to what it was just before the recall, 0 dB and solo on. The second
    // undo call has to answer false, which is why it comes last in the condition.
    expect (undone && valuesBack && ! p.presets().undoSnapshotRecall(), "snapshot: annulla l'ultimo richiamo (una volta sola)");

    p.presets().recallSnapshot (second);
    expect (tracks[0].live->volumeDb.load() == 0.0f && tracks[1].live->solo.load(), "snapshot: se ne possono avere piu' d'uno");

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("selftest-snap.qly");
    // The undo left the second scene's values in the mixer. The first scene is put back before
    // saving.
    p.presets().recallSnapshot (first);
    juce::String error;
    if (! p.files().save (file, error))
    {
        expect (false, "snapshot: salvati e ricaricati con la sessione " + error);
        return;
    }

    // The reload prints its checks whenever the load ends, before the run's last line.
    snapshotProject = std::make_shared<Project> (formatManager, testSampleRate);
    // Pairs with release() in the callback below. It is taken before the load starts, and after
    // the early return above, so a failed save leaves nothing held.
    hold();
    // The callback may run after this method has returned, so it owns copies of the file and of
    // the alive flag. The flag is tested before any member is touched. If the project has gone,
    // its checks are skipped, but the file is still deleted and the hold released.
    snapshotProject->files().loadSession (file, [this, flag = alive, weak = std::weak_ptr<Project> (snapshotProject), file] (juce::String loadError)
    {
        if (! flag->load())
            return;
        if (auto q = weak.lock())
            snapshotReloadChecks (*q, loadError);
        file.deleteFile();
        release();
    });
}

void SelfTest::snapshotReloadChecks (Project& q, const juce::String& error)
{
    auto& tracks = q.session().tracks;
    // The size test must come before the indexing, because && stops there when fewer snapshots
    // came back.
    const bool reloaded = error.isEmpty() && q.presets().getSnapshots().size() == 2 && q.presets().getSnapshots()[0].name == "Scena 1"
                          && q.presets().getSnapshots()[0].strips.size() == tracks.size();
    expect (reloaded, "snapshot: salvati e ricaricati con la sessione " + error);
    // The checks below index tracks 0 and 1. When they cannot run, both are reported as failed
    // rather than silently left out.
    if (! reloaded || tracks.size() < 2)
    {
        expect (false, "snapshot: dopo la ricarica il richiamo funziona sulle stesse tracce");
        expect (false, "preset di traccia: si applica a un'altra traccia (compressore, EQ, livello, tipo)");
        return;
    }

    // Neither snapshot holds 5 dB, so reading -6 afterwards can come only from the recall.
    tracks[0].live->volumeDb.store (5.0f);
    q.presets().recallSnapshot (q.presets().getSnapshots()[0].id);
    expect (tracks[0].live->volumeDb.load() == -6.0f, "snapshot: dopo la ricarica il richiamo funziona sulle stesse tracce");

    tracks[0].live->comp.ratio.store (6.0f);
    tracks[0].live->eq.bands[1].gain.store (4.5f);
    tracks[0].live->trackType.store (1);
    const auto preset = q.presets().trackPresetToVar (tracks[0].id);
    // Gives the target a ratio different from the preset's 6, so the check proves that the preset
    // was written over it.
    tracks[1].live->comp.ratio.store (2.0f);
    const auto parsed = juce::JSON::parse (juce::JSON::toString (preset, false, 15));
    const auto changed = q.presets().applyTrackPreset ({ tracks[1].id }, parsed);
    const auto& other = *tracks[1].live;
    // The expected -6 dB is track 0's volume after the recall above, carried over by the preset.
    // The EQ gain gets a tolerance because it has been through decimal text.
    expect (changed == 1 && other.comp.ratio.load() == 6.0f && std::abs (other.eq.bands[1].gain.load() - 4.5f) < 1.0e-4f
                && other.volumeDb.load() == -6.0f && other.trackType.load() == 1,
            "preset di traccia: si applica a un'altra traccia (compressore, EQ, livello, tipo)");
}
