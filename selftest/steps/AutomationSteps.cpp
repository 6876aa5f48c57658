// Automation written into the session and read by the renderer: pan and send lanes,
// points in the shown lane and its range, volume reading, touch writes and their undo.

#include "selftest/SelfTest.h"

#include "model/Automation.h"
#include "selftest/steps/StepTools.h"

#include <cmath>

using namespace vesk;
using namespace vesk::selftest;

namespace
{
// Equal times count as ordered, because only a point earlier than its predecessor fails. Empty and
// one-point lanes pass without entering the loop, since the index starts at 1.
bool timesInOrder (const std::vector<AutoPoint>& lane)
{
    for (size_t i = 1; i < lane.size(); ++i)
        if (lane[i].time < lane[i - 1].time)
            return false;
    return true;
}
} // namespace

//==============================================================================
void SelfTest::stepAutomationLanes()
{
    auto p = makeStepProject();
    const auto& session = p->session();
    // A constant 0.5 on both channels turns any output sample into a direct reading of the gain at
    // that moment. The asset ends at 30000, so the checks read below that index.
    const auto dc = makeAsset ("dc", 2, 30000, [] (int, int) { return 0.5f; });
    p->clips().replaceTrackClips (0, { makeClip (9950, dc, 0, 0, 30000) });
    // The send check expects a level of 1.0, which an active limiter could pull down.
    session.master->limiter.store (false);
    auto& strip = *session.tracks[0].live;
    const auto trackId = session.tracks[0].id;

    std::vector<float> left, right;
    // Builds a new StepRender for each run, so that a check does not inherit playback state from
    // the one before. The samples are copied out because the rendered buffer ends with the call.
    const auto renderAll = [&]
    {
        left.clear();
        right.clear();
        StepRender r (session, rate);
        const auto out = r.render (0, 30720);
        left.assign (out.getReadPointer (0), out.getReadPointer (0) + out.getNumSamples());
        right.assign (out.getReadPointer (1), out.getReadPointer (1) + out.getNumSamples());
    };
    const auto two = [] (float v) { return juce::String (v, 2); };

    // Each point is id, time, value. The ramp runs from -1 to 1 over 24000 samples, so sample
    // 12000 sits at pan 0 and sample 26000 lies past the last point, where the final value must
    // hold.
    p->automation().replaceAutomationLane (trackId, lanePan, { { 1, 0, -1.0f }, { 2, 24000, 1.0f } });
    strip.autoMode.store (1);
    renderAll();
    expect (left[10] > 0.49f && right[10] < 0.12f && right[26000] > 0.49f && left[26000] < 0.01f,
            "automazione pan: sinistra all'inizio, destra alla fine (L " + two (left[10]) + " R " + two (right[10]) + " -> L "
                + two (left[26000]) + " R " + two (right[26000]) + ")");
    // Halfway, both channels must still carry the full 0.5. A constant-power pan law would give
    // about 0.354 here and fail the 0.03 tolerance.
    expect (within (left[12000], 0.5, 0.03) && within (right[12000], 0.5, 0.03),
            "automazione pan: al centro della rampa entrambi i canali sono al massimo");

    // The pan points stay in place, so centred output here proves that mode 0 ignores the curve.
    strip.autoMode.store (0);
    renderAll();
    expect (within (left[10], 0.5, 1.0e-4) && within (right[10], 0.5, 1.0e-4), "automazione pan spenta: vale il controllo");

    // Empties the pan curve first, so that the send is the one lane left with points when reading
    // is switched on again.
    p->automation().replaceAutomationLane (trackId, lanePan, {});
    // At sample 100 the send is still near -78.7 dB and adds nothing measurable to the direct 0.5.
    // From sample 6000 it is at 0 dB, so the return adds a second 0.5 and the sum is 1.0.
    p->automation().replaceAutomationLane (trackId, laneSendA, { { 3, 0, -80.0f }, { 4, 6000, 0.0f } });
    strip.autoMode.store (1);
    renderAll();
    expect (within (left[100], 0.5, 0.02) && within (left[12000], 1.0, 0.02),
            "automazione send A: ritorno assente poi a 0 dB (" + juce::String (left[100], 3) + " -> "
                + juce::String (left[12000], 3) + ")");
    strip.autoMode.store (0);

    // addAutomationPoint takes no lane argument: it writes to the lane shown in the strip, so this
    // must be set before the points are added.
    strip.view.autoParam.store (lanePan);
    p->automation().addAutomationPoint (trackId, 1000, 0.5f);
    // 3.0 lies outside the pan range and must be stored as 1.0. The returned id is kept for the
    // removal below.
    const auto id = p->automation().addAutomationPoint (trackId, 2000, 3.0f);
    const auto edited = [&p] () -> const Track& { return p->session().tracks[0]; };
    expect (edited().panAuto.size() == 2 && within (edited().panAuto[1].value, 1.0, 1.0e-5) && edited().volAuto.empty(),
            "automazione: i punti vanno nella curva scelta e sono limitati al suo intervallo");

    p->automation().removeAutomationPoint (trackId, id);
    expect (edited().panAuto.size() == 1, "automazione: elimina un punto della curva scelta");

    // writeAutomation is given its lane, so the point must land in send B even though the strip
    // still shows pan.
    p->automation().writeAutomation (trackId, laneSendB, 500, -12.0f);
    p->automation().endAutomationWrite();
    expect (edited().sendBAuto.size() == 1 && edited().panAuto.size() == 1,
            "automazione: la scrittura touch di un send non tocca le altre curve");
}

void SelfTest::stepAutomationVolume()
{
    auto p = makeStepProject();
    const auto& session = p->session();
    const auto dc = makeAsset ("dc", 2, 240000, [] (int, int) { return 0.5f; });
    p->clips().replaceTrackClips (0, { makeClip (8000, dc, 0, 0, 240000) });
    session.master->limiter.store (false);
    const auto trackId = session.tracks[0].id;
    auto& strip = *session.tracks[0].live;

    p->automation().addAutomationPoint (trackId, 0, -20.0f);
    p->automation().addAutomationPoint (trackId, 96000, 0.0f);
    const auto lane = [&p] () -> const std::vector<AutoPoint>& { return p->session().tracks[0].volAuto; };

    // The sound at position - 1, after two blocks of 2048.
    const auto level = [&] (juce::int64 position)
    {
        // The render starts 4096 samples before position, so position must be at least 4096 for it
        // not to start below zero.
        StepRender r (p->session(), rate);
        return r.render (position - 4096, 4096).getSample (0, 4095);
    };
    const auto gain = [&] (juce::int64 position)
    {
        // Converts decibels to a linear factor, with -100 dB or less taken as silence. For
        // example, -20 dB gives 10^(-1) = 0.1.
        const auto db = automationValueAt (lane(), position);
        return db > -100.0f ? std::pow (10.0, db * 0.05) : 0.0;
    };

    // Nothing above stored a mode, so the value 1 must come from adding the points.
    expect (strip.autoMode.load() == 1, "automazione: il primo punto attiva la modalita' lettura");
    const auto ramp = level (50048);
    expect (within (ramp, 0.5 * gain (50048), 0.003), "automazione: la rampa -20 -> 0 dB e' interpolata (" + juce::String (ramp, 3) + ")");
    const auto after = level (144000);
    expect (within (after, 0.5, 0.002), "automazione: dopo l'ultimo punto 0 dB (" + juce::String (after, 3) + ")");

    strip.autoMode.store (0);
    expect (within (level (50048), 0.5, 0.002), "automazione spenta: vale il fader");
    strip.autoMode.store (1);
    // Baseline for the touch, undo and removal checks that follow.
    const auto n = lane().size();

    // All three times fall between the existing points at 0 and 96000, so writing them by plain
    // appending would break the order check.
    p->automation().writeAutomation (trackId, laneVolume, 10000, -6.0f);
    p->automation().writeAutomation (trackId, laneVolume, 20000, -8.0f);
    p->automation().writeAutomation (trackId, laneVolume, 30000, -10.0f);
    p->automation().endAutomationWrite();
    expect (lane().size() == n + 3 && timesInOrder (lane()), "automazione: scrittura touch, punti ordinati");

    // If each write had its own undo entry, a single undo would leave n + 2 points.
    p->undo();
    expect (lane().size() == n, "automazione: un solo undo per tutto il touch");

    // The test for an empty lane avoids calling front() on an empty vector, which is undefined
    // behaviour.
    p->automation().removeAutomationPoint (trackId, lane().empty() ? -1 : lane().front().id);
    expect (lane().size() == n - 1, "automazione: elimina punto");

    p->automation().clearAutomation (trackId);
    expect (lane().empty(), "automazione: cancella tutto");
}
