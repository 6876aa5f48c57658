// Takes recorded elsewhere matched to their cues by file name and placed by their BWF
// time reference, and the director's choices among a cue's takes: ratings, rejection,
// keeping one, approval, their undo, and what is saved.

#include "selftest/SelfTest.h"

#include "adr/CueImport.h"
#include "adr/TakeImport.h"
#include "selftest/steps/StepTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
juce::File tempFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

/** One second of a sine at 44.1 kHz, mono 16-bit, with a BWF time reference when seconds
    is not negative. */
bool writeTakeFile (const juce::File& file, double seconds)
{
    // The test files sit in nested folders, which must exist first. The old file is removed
    // because a JUCE output stream opened on an existing file appends to it.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::StringPairArray metadata;
    // The time reference counts samples at the file's own rate: 2 s is stored as 88200, which the
    // import has to turn into 96000 at 48 kHz.
    if (seconds >= 0.0)
        metadata.set (juce::WavAudioFormat::bwavTimeReference, juce::String ((juce::int64) std::llround (44100.0 * seconds)));

    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, metadata, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream only once it has been created. Releasing before the null check
    // would leak the stream on failure, and not releasing at all would delete it twice.
    stream.release();

    juce::AudioBuffer<float> sine (1, 44100);
    for (int i = 0; i < 44100; ++i)
        sine.setSample (0, i, 0.3f * (float) std::sin (0.05 * i));
    // The writer is destroyed on return, which completes the WAV header and closes the file, so
    // callers can read it at once.
    return writer->writeFromAudioSampleBuffer (sine, 0, 44100);
}

const Track* trackWithId (const Project& p, int id)
{
    for (auto& t : p.session().tracks)
        if (t.id == id)
            return &t;
    return nullptr;
}

// Searches all tracks. trackIndex is written only on a hit, so a caller's variable keeps its
// former value when the clip is not found.
const Clip* clipWithId (const Project& p, juce::int64 id, int* trackIndex = nullptr)
{
    for (size_t t = 0; t < p.session().tracks.size(); ++t)
        for (auto& c : p.session().tracks[t].clips)
            if (c.id == id)
            {
                if (trackIndex != nullptr)
                    *trackIndex = (int) t;
                return &c;
            }
    return nullptr;
}
} // namespace

//==============================================================================
void SelfTest::stepTakeImport (std::function<void()> next)
{
    const auto folder = tempFolder().getChildFile ("selftest_take");
    // Leftovers of an interrupted run would change the file counts checked below.
    folder.deleteRecursively();
    // Seven files: the two named Cue002_Mirel_Take1.wav count as one take and one ignored copy,
    // and RoomTone has no cue number. That leaves five recognised, among them cue 99, which the
    // session does not have.
    const std::pair<const char*, double> files[] {
        { "Audio/Cue001_Alfa_Take1.wav", 2.0 },       { "Audio/Cue001_Alfa_Take2_BEST.wav", 3.0 },
        { "Audio/Cue002_Mirel_Take1.wav", -1.0 },     { "altro/giu/Cue002_Mirel_Take1.wav", -1.0 },
        { "Audio/Cue001_Alfa_Take1_alt.wav", 4.0 },   { "Audio/Cue099_Orvo_Take1.wav", 1.0 },
        { "Audio/RoomTone.wav", 1.0 },
    };
    for (auto& f : files)
        writeTakeFile (folder.getChildFile (f.first), f.second);

    // Held in a member because the import ends in a callback after this function has returned. A
    // local project would be gone by then.
    takeProject = makeStepProject();
    auto& p = *takeProject;
    p.newSession (false);
    std::vector<AdrCue> cues (2);
    cues[0].number = 1;
    cues[0].character = "Alfa";
    // Cue 1 runs from 1 s to 2 s, while its files carry 2 s, 3 s and 4 s. A take placed at the
    // cue's start can therefore be told from one placed by its time reference.
    cues[0].in = 48000;
    cues[0].out = 96000;
    cues[1].number = 2;
    cues[1].character = "Mirel";
    cues[1].in = 336000;
    cues[1].out = 384000;
    p.cues().setCues (cues, true);

    int merged = 0;
    const auto found = takes::scanFolder (formatManager, folder, merged, 4);
    expect (found.size() == 5 && merged == 1,
            "take: " + juce::String ((int) found.size()) + " file riconosciuti, " + juce::String (merged)
                + " copie ignorate (attesi 5 e 1): un nome diverso e' un'altra registrazione");
    expect (takes::countWithCue (p, found) == 4, "take: quattro file hanno un cue nella sessione");
    const auto plan = takes::makePlan (p, found, rate);
    // Both character tracks must exist as soon as the plan is made, before any take is imported.
    // Cue 99 gives the one message and no file.
    expect (plan.files.size() == 4 && plan.cueCount == 2 && plan.messages.size() == 1 && p.session().tracks.size() == 2,
            "take: piano con 4 take su 2 cue, un avviso per il cue 99, tracce Alfa e Mirel create");

    // Everything the callback needs is captured by value, since this function's locals are gone
    // when it runs.
    p.cues().importTakes (plan.files, [this, flag = alive, folder, next] (juce::StringArray errors, int count)
    {
        // Tested before any member is touched: if the flag has been cleared, this object may no
        // longer be used.
        if (! flag->load())
            return;
        takeImportChecks (folder, errors, count);
        // The checks scan the folder once more, so it can be deleted only after them.
        folder.deleteRecursively();
        takeImportExtra (next);
    });
}

void SelfTest::takeImportChecks (const juce::File& folder, const juce::StringArray& errors, int count)
{
    auto& p = *takeProject;
    expect (errors.isEmpty() && count == 4, "take: importate " + juce::String (count));

    const auto& cues = p.session().adrCues;
    // The cue count guards the two index reads. A character without a track gives a null pointer,
    // which makes the placement check fail and skips the details.
    const auto* ta = cues.size() == 2 ? trackWithId (p, p.cues().trackForCharacter (cues[0])) : nullptr;
    const auto* tb = cues.size() == 2 ? trackWithId (p, p.cues().trackForCharacter (cues[1])) : nullptr;
    const bool placed = ta != nullptr && tb != nullptr && ta->clips.size() == 3 && tb->clips.size() == 1;
    expect (placed, "take: ogni take sulla traccia del suo personaggio (due registrazioni dello stesso take restano entrambe)");
    if (placed)
    {
        const auto& a = ta->clips;
        expect (a[0].takeNo == 1 && a[0].start == 96000 && a[1].takeNo == 2 && a[1].start == 144000,
                "take: la posizione viene dal BWF (2 s e 3 s) anche se il file e' a 44,1 kHz");
        // The Mirel file was written without a time reference, so the take falls back to the start
        // of cue 2, 336000.
        expect (tb->clips[0].start == 336000, "take: senza posizione nel file va all'ingresso del cue");
        expect (cues[0].activeTake == 2 && a[0].muted && ! a[1].muted && cues[0].status == CueStatus::Recorded,
                "take: la BEST e' attiva, l'altra muta, cue registrato");
        expect (cues[1].activeTake == 1 && ! tb->clips[0].muted, "take: senza BEST resta attiva l'unica take");
    }

    int merged = 0;
    const auto again = takes::makePlan (p, takes::scanFolder (formatManager, folder, merged, 4), rate);
    // The same files are scanned again, but their takes are already in the session, so the plan
    // must come out empty.
    expect (again.files.empty(), "take: reimportando la stessa cartella non si duplica nulla");
}

void SelfTest::takeImportExtra (std::function<void()> next)
{
    // Takes of the user's own, named in the environment: information only.
    const auto parts = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("ADR_TEST_TAKES", {}), "|", {});
    // Two parts separated by a bar: the folder of takes, then the cue list. When the variable is
    // not set there are no parts, and next still has to be called or the following steps would
    // never run.
    if (parts.size() != 2)
    {
        next();
        return;
    }

    const auto fileOf = [] (const juce::String& path)
    {
        // juce::File expects an absolute path, so a relative one is resolved against the working
        // directory.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    };
    // A project of its own, so these takes do not mix with the checked ones. It is a member for
    // the same reason as takeProject: the import's callback comes later.
    takeExtraProject = makeStepProject();
    auto& p = *takeExtraProject;
    p.newSession (false);
    auto settings = p.settings();
    settings.tcFormat = 2;
    p.setSettings (settings);

    adr::ImportResult list;
    // A read error does not stop the step. It is printed after the figures, next to whatever cues
    // were obtained.
    const auto readError = adr::readCueListFile (fileOf (parts[1]), list);
    juce::StringArray warnings;
    const auto cues = adr::toCues (list, p, rate, 4.0, warnings);
    p.cues().setCues (cues, true);

    int merged = 0;
    const auto found = takes::scanFolder (formatManager, fileOf (parts[0]), merged, 4);
    const auto plan = takes::makePlan (p, found, rate);
    info ("cartella reale: " + juce::String ((int) p.session().adrCues.size()) + " cue, " + juce::String ((int) found.size()) + " file take, "
          + juce::String (merged) + " copie ignorate, " + juce::String ((int) plan.files.size()) + " da importare su "
          + juce::String (plan.cueCount) + " cue");
    if (readError.isNotEmpty())
        info ("  " + readError);
    for (auto& message : plan.messages)
        info ("  " + message);
    for (size_t i = 0; i < plan.files.size() && i < 3; ++i)
    {
        const auto& t = plan.files[i];
        info ("  " + t.file.getFileName() + " cue " + juce::String (t.cueId) + " take " + juce::String (t.takeNo) + (t.best ? " BEST" : "")
              + " pos " + juce::String ((double) t.start / rate) + " s");
    }

    p.cues().importTakes (plan.files, [this, flag = alive, next] (juce::StringArray errors, int count)
    {
        if (! flag->load())
            return;
        info ("importate " + juce::String (count) + " take, errori: " + errors.joinIntoString ("; "));
        next();
    });
}

//==============================================================================
void SelfTest::stepTakeApproval()
{
    auto p = makeStepProject();
    // Silent on purpose: in the render further down, sound can come only from the clips that are
    // given another asset.
    const auto silent = makeAsset ("t", 2, 48000, [] (int, int) { return 0.0f; });

    AdrCue cue;
    cue.number = 1;
    cue.character = "Alfa";
    cue.in = 0;
    cue.out = 48000;
    const auto g = p->cues().addCue (cue);
    std::vector<Clip> takes;
    for (int n = 1; n <= 3; ++n)
    {
        // Clip id and take number are the same here, so the checks can use one number for both.
        auto clip = makeClip (n, silent, 0, 0, 48000);
        clip.cueId = g;
        clip.takeNo = n;
        // Takes 1 and 2 start muted and take 3 plays, in agreement with the activeTake of 3 set on
        // the cue below.
        clip.muted = n != 3;
        takes.push_back (clip);
    }
    p->clips().replaceTrackClips (0, takes);
    p->cues().editCue (g, [] (AdrCue& c) { c.activeTake = 3; });

    // These helpers look the clip or cue up on every call, because edits and undo can replace the
    // objects. A missing cue gives -1, which matches no expected value.
    const auto clip = [&p] (juce::int64 id) { return clipWithId (*p, id); };
    const auto status = [&p, g] { const auto* c = p->cues().findCue (g); return c != nullptr ? c->status : -1; };
    const auto active = [&p, g] { const auto* c = p->cues().findCue (g); return c != nullptr ? c->activeTake : -1; };
    // muted is 1 for must be muted, 0 for must play and -1 for either.
    const auto is = [&clip] (juce::int64 id, bool rejected, int muted)
    {
        const auto* c = clip (id);
        return c != nullptr && c->rejected == rejected && (muted < 0 || c->muted == (muted == 1));
    };

    expect (p->cues().countUndecidedCues() == 1, "Take: un cue con tre take e' ancora da decidere");

    p->cues().setTakeRating (g, 1, 5);
    p->cues().setTakeRating (g, 2, 3);
    const auto rows = p->cues().takesForCue (g);
    expect (rows.size() == 3 && rows[0].rating == 5 && rows[1].rating == 3 && rows[2].active, "Take: valutazioni a stelle e take attivo");

    p->cues().setTakeRejected (g, 3, true);
    // With take 3 out, takes 1 (5 stars) and 2 (3 stars) remain. The higher rating wins, so take 1
    // is unmuted and take 3 muted.
    expect (active() == 1 && is (1, false, 0) && is (3, true, 1), "Take: scartando l'attivo suona il piu' valutato (T1, 5 stelle)");

    p->cues().setTakeRejected (g, 3, false);
    // Restoring clears only the rejection. Take 1, chosen in the meantime, stays active.
    expect (is (3, false, -1) && active() == 1, "Take: ripristinando un take non cambia quello attivo");

    p->cues().keepTake (g, 2);
    expect (active() == 2 && is (1, true, -1) && is (3, true, -1) && is (2, false, -1) && p->cues().countUndecidedCues() == 0,
            "Take: TIENI QUESTO attiva il take scelto e scarta gli altri");

    // keepTake has already rejected take 1. Stating it again fixes the starting point, as the
    // approval that follows must bring a rejected take back.
    p->cues().setTakeRejected (g, 1, true);
    // Remembered so that the undo is compared with the status found here, whatever it was.
    const auto s0 = status();
    p->cues().setTakeApproved (g, 1, true);
    expect (status() == CueStatus::Approved && active() == 1 && is (1, false, 0) && clip (2) != nullptr && clip (2)->muted,
            "Take: APPROVATO attiva il take, lo ripristina e porta il cue ad Approvato");

    p->undo();
    // One undo must take back the status, the active take and the restored rejection together.
    expect (status() == s0 && active() == 2 && is (1, true, -1), "Take: l'approvazione di un take si annulla in un passo");

    p->cues().setTakeApproved (g, 2, true);
    p->cues().setTakeApproved (g, 2, false);
    expect (status() == CueStatus::Recorded && active() == 2, "Take: togliendo la spunta il cue torna a Registrato");

    p->cues().setTakeApproved (g, 99, true);
    expect (status() == CueStatus::Recorded, "Take: un take inesistente non approva nulla");

    // The rejected takes are given sound in the render copy, the playing one silence: only
    // what the renderer lets through of rejected takes can be heard.
    p->undo();
    // Two undos for the two approval calls on take 2. Takes 1 and 3 are still rejected, which the
    // render and the deletion below depend on.
    p->undo();
    Session copy;
    // Swapping assets in the copy leaves the project's own clips as they were for the checks after
    // the render.
    p->session().cloneForRender (copy);
    copy.sampleRate = rate;
    copy.master->limiter.store (false);
    // A constant level is non-zero from its very first sample, so reading sample 0 is enough. A
    // sine would start at 0 and prove nothing there.
    const auto loud = makeAsset ("t", 2, 48000, [] (int, int) { return 0.5f; });
    int rejectedWithSound = 0;
    for (auto& t : copy.tracks)
        for (auto& c : t.clips)
            if (c.rejected)
            {
                c.asset = loud;
                // Counted so that the silence check cannot pass merely because no rejected clip
                // was present.
                ++rejectedWithSound;
            }
    StepRender r (copy, rate, StepRender::Source::session);
    const auto out = r.render (0, 64);
    expect (rejectedWithSound > 0 && std::abs (out.getSample (0, 0)) < 1.0e-6f, "Take: i take scartati non suonano");

    expect (p->cues().deleteRejectedTakes (g) == 2 && p->cues().countTakes (g) == 1, "Take: ELIMINA SCARTATE toglie solo gli scartati");
    p->undo();
    expect (p->cues().countTakes (g) == 3, "Take: l'eliminazione degli scartati si annulla");

    const auto n = p->session().tracks.size();
    // Track creation and drag sit between one pushUndo and one commit, so a single undo must
    // remove both.
    p->pushUndo();
    p->tracks().createCurrentTrack();
    // n was the track count before the new track was added, so it is also the index of that track.
    p->clips().dragClip (1, (int) n, 4800);
    p->commit();
    int where = -1;
    clipWithId (*p, 1, &where);
    expect (p->session().tracks.size() == n + 1 && where == (int) n, "Traccia nuova: il clip finisce nella traccia creata");
    p->undo();
    // where still holds n from the lookup before. If the clip were not found it would stay so, and
    // the comparison with 0 would fail.
    clipWithId (*p, 1, &where);
    expect (p->session().tracks.size() == n && where == 0, "Traccia nuova: un solo Annulla toglie traccia e spostamento");

    const auto file = tempFolder().getChildFile ("selftest_take_scelta.qly");
    juce::String error;
    const bool saved = p->files().save (file, error);
    // Read before the file is deleted. The check looks for the two key names in the saved text and
    // does not load the session again.
    const auto text = file.loadFileAsString();
    file.deleteFile();
    expect (saved && text.contains ("\"rating\"") && text.contains ("\"rejected\""), "Take: valutazioni e scarti si salvano nella sessione");

    auto q = makeStepProject();
    auto plain = makeClip (1, silent, 0, 0, 48000);
    auto muted = makeClip (2, silent, 48000, 0, 48000);
    muted.muted = true;
    q->clips().replaceTrackClips (0, { plain, muted });
    // Takes the track's id, not its index, and returns how many clips were removed: here just the
    // muted one, while the playing clip stays.
    const auto removed = q->clips().deleteMutedClips (q->session().tracks[0].id);
    expect (removed == 1 && q->session().tracks[0].clips.size() == 1, "Clean up lanes: elimina i clip silenziati");
}
