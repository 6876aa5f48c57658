// The step that checks how automation travels with clips: drags on a track and across
// tracks, keyboard nudges, a typed start, Shuffle, deletes that ripple, the question
// before deleting takes with automation under them, and removing a time range.

#include "selftest/SelfTest.h"
#include "selftest/steps/StepHelpers.h"

#include "model/Automation.h"
#include "model/EditMode.h"
#include "ui/dialogs/ComponentPicture.h"
#include "ui/dialogs/DeleteClipsQuestion.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/fx/InsertWindows.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerStripWidth.h"

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;

// One channel of 200000 samples, longer than the longest clip cut from it, 154235. It is silent
// because this step looks at positions and curves, not at sound.
std::shared_ptr<Asset> silentAsset()
{
    auto asset = std::make_shared<Asset>();
    asset->name = "t";
    asset->buffer.setSize (1, 200000);
    // setSize does not promise zeroed samples, so the buffer is cleared as well.
    asset->buffer.clear();
    return asset;
}

// A clip that no longer exists counts as not being there, so a lost clip fails the check rather
// than crashing it.
bool startsAt (const Project& p, juce::int64 id, juce::int64 start)
{
    const auto* c = steps::clipWithId (p, id);
    return c != nullptr && c->start == start;
}

// Reads the curve at a sample position, between points as well as on them, so a check need not
// know which points an edit has added.
float v (const std::vector<AutoPoint>& lane, juce::int64 position)
{
    return automationValueAt (lane, position);
}

bool near (float value, float expected, float tolerance = 0.01f)
{
    return std::abs (value - expected) <= tolerance;
}

// Two points at the same time are allowed; only a step back in time fails. Lists of none or one
// pass.
bool inTimeOrder (const std::vector<AutoPoint>& lane)
{
    for (size_t i = 1; i < lane.size(); ++i)
        if (lane[i].time < lane[i - 1].time)
            return false;
    return true;
}

/** Runs the message loop until everything posted before this call has been delivered
    (the test seam hands its answers over as posted messages, as a user's come). */
void deliverPosted()
{
    // The flag is shared with the callback and not a local, because the callback may still run
    // after this function has given up waiting. The loop ends after 1000 rounds of 5 ms, about
    // five seconds, even if nothing arrives.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    for (int i = 0; i < 1000 && ! *delivered; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** The answers of the delete question: 0 nothing, 1 the takes only, 2 the takes and
    their automation, turned into the box's buttons ("Elimina anche l'automazione",
    "Solo le take", "Annulla"). */
int buttonFor (int answer)
{
    // Maps 2 to button 0, 1 to button 1 and 0 to button 2, so the order is reversed. Any other
    // number falls to the last button, which cancels.
    return answer == 2 ? 0 : (answer == 1 ? 1 : 2);
}
} // namespace

void SelfTest::stepAutoFollow()
{
    const auto t = silentAsset();

    // A: a drag on the track, to another track and back.
    auto a = std::make_unique<Project> (formatManager, rate);
    a->tracks().addTrack();
    {
        const auto& first = a->session().tracks[0];
        a->clips().replaceTrackClips (0, { steps::clipOf (1, t, 48000, 48000) });
        a->automation().replaceAutomationLane (first.id, laneVolume, { { 1, 0, 0.0f }, { 2, 40000, 0.0f }, { 3, 60000, -12.0f }, { 4, 84000, -12.0f }, { 5, 100000, 0.0f } });
        a->automation().replaceAutomationLane (first.id, laneSendA, { { 6, 150000, -20.0f }, { 7, 400000, -20.0f } });
    }
    // Undo replaces the session's tracks: lanes are looked up afresh after every edit.
    const auto aTrack = [&a] (size_t i) -> const Track& { return a->session().tracks[i]; };
    // Three values from the stretch under the clip, taken before any edit: two on the level part
    // at -12 and one on the ramp back up, at the very end of the clip.
    const auto r60 = v (aTrack (0).volAuto, 60000), r72 = v (aTrack (0).volAuto, 72000), r96 = v (aTrack (0).volAuto, 96000);
    // Both the curves and the old place of the clip are those from before the drag. The three
    // moves below all start from this one capture, as a drag in progress does, so each result
    // replaces the one before and nothing adds up.
    const auto captured = a->clips().captureAutoFollow();

    a->clips().dragClip (1, 0, 248000);
    // The move names the clip, its old track, start and end, then its new track and start. The
    // clip goes from 48000 to 248000, so what was at 60000 must now be found 200000 later, at
    // 260000.
    a->clips().moveAutomationWithClips (captured, { { 1, 0, 48000, 96000, 0, 248000 } });
    {
        const auto& lane = aTrack (0).volAuto;
        expect (inTimeOrder (lane) && near (v (lane, 260000), r60) && near (v (lane, 272000), r72) && near (v (lane, 296000), r96),
                "automazione: spostando il clip la curva sotto di lui lo segue");
        expect (near (v (lane, 20000), 0.0f) && near (v (lane, 160000), 0.0f) && near (v (lane, 200000), 0.0f)
                    && near (v (lane, 400000), 0.0f),
                "automazione: fuori dal tratto del clip (prima, al vecchio posto e dopo) la curva non cambia");
        // The send curve begins at 150000, clear of the clip's old place, and must keep its two
        // points without new ones at the edges.
        expect (aTrack (0).sendAAuto.size() == 2, "automazione: le curve senza punti vicino al clip restano com'erano");
    }

    // The same capture, now to the second track at the old start, so the curve appears there at
    // unchanged times and the first track reads 0 where the clip had been.
    a->clips().dragClip (1, 1, 48000);
    a->clips().moveAutomationWithClips (captured, { { 1, 0, 48000, 96000, 1, 48000 } });
    expect (near (v (aTrack (1).volAuto, 60000), r60) && near (v (aTrack (1).volAuto, 72000), r72)
                && near (v (aTrack (0).volAuto, 20000), 0.0f) && near (v (aTrack (0).volAuto, 110000), 0.0f),
            "automazione: il clip portato su un'altra traccia si porta dietro la sua curva");

    a->clips().dragClip (1, 0, 48000);
    a->clips().moveAutomationWithClips (captured, { { 1, 0, 48000, 96000, 0, 48000 } });
    // Back at the start, the number of points must be that of the capture and the second track
    // must hold none. Points added on the way may not stay behind.
    expect (aTrack (0).volAuto.size() == captured.trackLanes[0][0].size() && aTrack (1).volAuto.empty(),
            "automazione: riportando il clip dove era la curva torna identica");

    // B: the user's session, with ramps just outside a take.
    {
        Project b (formatManager, rate);
        // The take runs from 38995 to 193230. The ramps lie outside it: the first ends at 29532,
        // and the second starts at 194175, 945 samples after the take.
        auto take = steps::clipOf (7, t, 38995, 154235);
        take.cueId = 1;
        take.takeNo = 1;
        b.clips().replaceTrackClips (0, { take });
        b.automation().replaceAutomationLane (b.session().tracks[0].id, laneSendA,
                                 { { 1, 22888, -80.0f }, { 2, 29532, 0.0f }, { 3, 194175, 0.0f }, { 4, 203773, -59.39f } });
        const auto before = b.clips().captureAutoFollow();
        b.clips().dragClip (7, 0, 134995);
        b.clips().moveAutomationWithClips (before, { { 7, 0, 38995, 193230, 0, 134995 } });
        const auto& lane = b.session().tracks[0].sendAAuto;
        // The shift is 96000, so the ramp from 22888 to 29532 must now run from 118888 to 125532,
        // and the point at 203773 must be at 299773.
        expect (near (v (lane, 125532), 0.0f) && near (v (lane, 118888), -80.0f) && near (v (lane, 299773), -59.39f)
                    && near (v (lane, 10000), -80.0f),
                "automazione: le rampe appena fuori dai bordi della take la seguono (sessione dell'utente)");
    }

    // C: keyboard nudge, a start typed into the info line, Shuffle.
    {
        Project c (formatManager, rate);
        const auto& first = c.session().tracks[0];
        c.clips().replaceTrackClips (0, { steps::clipOf (1, t, 48000, 48000), steps::clipOf (2, t, 192000, 48000) });
        c.automation().replaceAutomationLane (first.id, laneVolume, { { 1, 0, 0.0f }, { 2, 60000, -10.0f }, { 3, 84000, -10.0f }, { 4, 100000, 0.0f },
            { 5, 200000, -6.0f }, { 6, 230000, -6.0f }, { 7, 245000, 0.0f } });
        // Fetched again at each use, because an undo replaces the tracks and a kept reference
        // would point at the old ones.
        const auto lane = [&c] () -> const std::vector<AutoPoint>& { return c.session().tracks[0].volAuto; };

        c.selector().setSelectedClips ({ 1 });
        // The nudge is one second, 48000 samples: the points at 60000 and 84000 belong to clip 1
        // and go to 108000 and 132000.
        c.clips().nudgeSelectedClips (48000);
        expect (startsAt (c, 1, 96000) && near (v (lane(), 108000), -10.0f) && near (v (lane(), 132000), -10.0f)
                    && near (v (lane(), 288000), 0.0f),
                "automazione: spostando il clip da tastiera la curva lo segue");
        c.undo();
        expect (startsAt (c, 1, 48000) && near (v (lane(), 60000), -10.0f), "automazione: un solo undo per clip e curva (tastiera)");

        ProjectClips::ClipEdit edit;
        // An earlier start this time: 24000 samples to the left, so the value at 60000 is looked
        // for at 36000.
        edit.start = 24000;
        c.clips().applyClipEdit (1, edit);
        expect (startsAt (c, 1, 24000) && near (v (lane(), 36000), -10.0f), "automazione: segue anche il nuovo inizio scritto nella Info Line");
        c.undo();

        c.selector().setEditMode (editShuffle);
        // The state is saved once before the drag and the shuffle, so the single undo below takes
        // back both.
        c.pushUndo();
        c.clips().dragClip (1, 0, 180000);
        c.clips().shuffleOverlaps();
        // Clip 1 now ends at 228000 and pushes clip 2 there from 192000. Its curve moves by the
        // same 36000, from 230000 to 266000.
        expect (startsAt (c, 2, 228000) && near (v (lane(), 266000), -6.0f), "automazione: in Shuffle i clip spinti si portano dietro la curva");
        c.undo();

        c.selector().setSelectedClips ({ 1 });
        // No ripple is asked for here; Shuffle is still the edit mode and closes the gap by
        // itself. Clip 2 moves left by the 48000 of the deleted clip, and its curve goes from
        // 230000 to 182000.
        c.clips().deleteSelectedClips (false);
        expect (startsAt (c, 2, 144000) && near (v (lane(), 182000), -6.0f),
                "automazione: eliminando in Shuffle/Ripple la curva dei clip che scorrono li segue");
    }

    // D: deleting takes with automation under them. The question goes through the
    // dialog helper's seam, which answers as the user would.
    {
        Project d (formatManager, rate);
        d.tracks().addTrack();
        const auto& first = d.session().tracks[0];
        d.clips().replaceTrackClips (0, { steps::clipOf (1, t, 100000, 48000), steps::clipOf (2, t, 400000, 48000) });
        d.automation().replaceAutomationLane (first.id, laneVolume, { { 1, 0, 0.0f }, { 2, 110000, -12.0f }, { 3, 140000, -12.0f }, { 4, 300000, 0.0f },
            { 5, 420000, -6.0f }, { 6, 440000, -6.0f } });
        const auto track = [&d] () -> const Track& { return d.session().tracks[0]; };

        d.selector().setSelectedClips ({ 2 });
        expect (d.clips().selectionHasAutomation(), "elimina take: il clip con punti di automazione e' riconosciuto");

        // Counts the questions asked and holds the answer to give next. The seam's function refers
        // to both, so a new answer takes effect without setting the seam again.
        int calls = 0, answer = 1;
        {
            // The questions are answered here only while the seam exists, so it is kept to this
            // block.
            dialogs::TestSeam seam;
            seam.answer = [&] (const dialogs::Question&) { ++calls; return buttonFor (answer); };
            // The answer arrives as a posted message, so the deletion has not happened yet when
            // the request returns. The messages are delivered before anything is checked.
            auto requestDelete = [&] (bool ripple) { askAndDeleteSelection (d, ripple); deliverPosted(); };

            d.selector().setSelectedClips ({ 1, 2 });
            requestDelete (false);
            expect (calls == 1 && track().clips.empty() && track().volAuto.size() == 6, "elimina take: 'solo le take' lascia l'automazione");
            d.undo();

            // The count of two shows that the question was asked and then declined. Nothing was
            // changed, so no undo follows; one here would take back an earlier edit.
            answer = 0;
            d.selector().setSelectedClips ({ 1 });
            requestDelete (false);
            expect (calls == 2 && track().clips.size() == 2 && track().volAuto.size() == 6, "elimina take: Annulla non toglie niente");

            // The points at 420000 and 440000 go with clip 2, while those at 110000 and 300000 lie
            // outside it and must keep their values.
            answer = 2;
            d.selector().setSelectedClips ({ 2 });
            requestDelete (false);
            bool pointUnderTake = false;
            for (auto& p : track().volAuto)
                pointUnderTake = pointUnderTake || (p.time >= 400001 && p.time <= 488000);
            expect (track().clips.size() == 1 && ! pointUnderTake && near (v (track().volAuto, 110000), -12.0f)
                        && near (v (track().volAuto, 300000), 0.0f),
                    "elimina take: i punti della take spariscono, il resto della curva resta");
            d.undo();
            expect (track().clips.size() == 2 && track().volAuto.size() == 6, juce::String (juce::CharPointer_UTF8 ("elimina take: un solo undo rid\xc3\xa0 clip e automazione")));

            d.selector().setSelectedClips ({ 2 });
            requestDelete (true);
            // The count starts again so that the check after this block can ask for zero.
            calls = 0;
            d.undo();
        }

        // Without anyone to ask, the model's delete keeps the automation.
        d.selector().setSelectedClips ({ 2 });
        d.clips().deleteSelectedClips (false);
        expect (calls == 0 && track().clips.size() == 1 && track().volAuto.size() == 6,
                "elimina take: senza finestra di domanda l'automazione resta com'era");
    }

    // E: removing a time range, with and without closing the gap.
    {
        Project e (formatManager, rate);
        e.tracks().addTrack();
        e.clips().replaceTrackClips (0, { steps::clipOf (1, t, 100000, 48000) });
        e.automation().replaceAutomationLane (e.session().tracks[0].id, laneVolume,
                                 { { 1, 0, 0.0f }, { 2, 110000, -12.0f }, { 3, 140000, -12.0f }, { 4, 200000, 0.0f } });
        const auto lane = [&e] () -> const std::vector<AutoPoint>& { return e.session().tracks[0].volAuto; };
        // Values from before the edit, to be looked for at their new places afterwards.
        const auto s10 = v (lane(), 10000), s80 = v (lane(), 80000), s120 = v (lane(), 120000), s170 = v (lane(), 170000);

        // The range is 40000 samples long. With ripple the clip moves from 100000 to 60000 and the
        // value at 80000 is found at 40000, while 10000 lies before the range and stays.
        e.selector().setRange (20000, 60000, 0, 0);
        e.timeEdits().deleteRange (true);
        expect (startsAt (e, 1, 60000) && near (v (lane(), 10000), s10, 0.02f) && near (v (lane(), 40000), s80, 0.02f)
                    && near (v (lane(), 80000), s120) && near (v (lane(), 130000), s170),
                "automazione: Elimina intervallo con ripple toglie il tempo anche dalla curva");
        e.undo();
        expect (startsAt (e, 1, 100000) && near (v (lane(), 120000), s120) && lane().size() == 4, "automazione: Elimina intervallo, un solo undo");

        // Without ripple no time is taken out, and the four points have to stay as they are.
        e.selector().setRange (20000, 60000, 0, 0);
        e.timeEdits().deleteRange (false);
        expect (lane().size() == 4 && near (v (lane(), 120000), s120), "automazione: Elimina intervallo senza ripple non tocca la curva");
    }

    // A picture of a strip showing its sends, when asked for.
    const auto picture = juce::SystemStats::getEnvironmentVariable ("ADR_SNAPSHOT_SENDS", {});
    if (picture.isEmpty())
        return;

    theme::QuilloryLookAndFeel look;
    // The look is set before the strip is built. It must outlive the strip and be taken back
    // before it goes out of scope, or juce would keep a pointer to a destroyed object; hence the
    // inner block and the reset after it.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        auto& live = *a->session().tracks[0].live;
        live.sendA.store (-12.0f);
        live.sendB.store (-80.0f);
        live.view.autoParam.store (3);

        InsertWindows windows (pluginHost);
        ChannelStrip strip (*a, pluginHost, windows, a->session().tracks[0].live, a->session().tracks[0].id, false, false);
        // The height is 640 unless the variable gives another. Text that is not a number reads as
        // 0 and ends up at the minimum of 200.
        const auto height = juce::jmax (200, juce::SystemStats::getEnvironmentVariable ("ADR_SNAPSHOT_SENDS_H", "640").getIntValue());
        strip.setSize (mixerStripWidth, height);
        strip.updateFromTrack();
        // The snapshot is drawn at twice the size of the strip.
        writePicture (strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f), picture);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void SelfTest::writePicture (const juce::Image& image, const juce::String& path)
{
    writePngFile (image, juce::File (path));
}
