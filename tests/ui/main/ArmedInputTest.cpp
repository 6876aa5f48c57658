// A track armed or monitored while the engine runs hears its input delay-compensated from
// its first block, whichever way it was armed: the header's buttons, the arm command, the
// control surface, a cue recording. On the JACK dummy server a client of the test's own
// plays clicks into the engine's input and logs where they come back in its output.

#include "engine/surface/Surface.h"
#include "selftest/DelayTestProcessor.h"
#include "support/JackProbe.h"
#include "support/MainRooms.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/timeline/TimelineView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr int clickPeriod = 4800;
constexpr int insertLatency = 480;

struct FreshSettings
{
    FreshSettings() { freshSettings(); }
};

/** The rooms on the probe's device, and a session of three tracks: `latent` with a
    480-sample DelayTestProcessor, `compensated` armed and monitored when the session was
    published (its input delayed to line up with the latent track), and `target`, whose
    input is to be switched on. */
struct ArmFixture
{
    explicit ArmFixture (bool targetMonitored)
    {
        EXPECT_TRUE (probe.isRunning());
        saveDeviceState (probe.getName());
        rooms = std::make_unique<MainRooms>();
        EXPECT_TRUE (rooms->engine.ensureInputOpen());

        auto& p = *rooms->project;
        latent = p.tracks().addTrack();
        compensated = p.tracks().addTrack();
        target = p.tracks().addTrack();

        auto slot = std::make_shared<InsertSlot>();
        slot->processor = std::make_unique<DelayTestProcessor> (insertLatency);
        slot->name = "delay";
        slot->ready = true;
        auto chain = std::make_shared<InsertChain>();
        chain->slots.push_back (slot);
        live (latent).setChain (chain);

        live (compensated).armed = true;
        live (compensated).monitor = true;
        live (target).monitor = targetMonitored;
        fieldsOf (p).session.master->limiter = false;
        p.publish();
        probe.setOutputClicks (0.5f, clickPeriod);
    }

    TrackLive& live (int id) { return *rooms->project->findTrack (id)->live; }

    int row (int id) const
    {
        const auto& tracks = rooms->project->session().tracks;
        return (int) (std::find_if (tracks.begin(), tracks.end(), [id] (const Track& t) { return t.id == id; })
                      - tracks.begin());
    }

    /** The arrivals of at least `count` clicks (empty after 5 s). */
    std::vector<int> arrivals (size_t count)
    {
        std::vector<int> seen;
        runMessageLoopUntil ([&] {
            const auto more = probe.takeClickArrivals();
            seen.insert (seen.end(), more.begin(), more.end());
            return seen.size() >= count;
        }, 5000);
        return seen;
    }

    FreshSettings fresh;
    JackProbe probe { uniqueJackClientName ("qarm"), 2, 2 };
    std::unique_ptr<MainRooms> rooms;
    dialogs::TestSeam seam;
    int latent = 0, compensated = 0, target = 0;
};

juce::String listed (const std::vector<int>& values)
{
    juce::StringArray texts;
    for (int v : values)
        texts.add (juce::String (v));
    return texts.joinIntoString (" ");
}

juce::MouseEvent pressAt (juce::Component& view, juce::Point<int> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(),
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &view, &view, now, p.toFloat(), now, 1, false);
}
} // namespace

TEST (ArmedInput, HeardInLineWithTheCompensatedTracksFromTheFirstBlock)
{
    QUILLORY_REQUIRE_JACK()

    struct Case
    {
        const char* name;
        bool targetMonitored;   // before it is armed
        std::function<void (ArmFixture&)> arm;
    };

    const auto click = [] (ArmFixture& f, juce::Rectangle<int> (TimelineView::*button) (int) const)
    {
        TimelineView view (*f.rooms->project, f.rooms->engine);
        view.setSize (1440, 900);
        view.mouseDown (pressAt (view, (view.*button) (f.row (f.target)).getCentre()));
    };

    const std::vector<Case> cases {
        { "the header's arm button", true, [&] (ArmFixture& f) { click (f, &TimelineView::armButtonBounds); } },
        { "the header's monitor button", false, [&] (ArmFixture& f) { click (f, &TimelineView::monitorButtonBounds); } },
        { "the arm command", true, [] (ArmFixture& f) {
              f.rooms->project->selector().setCurrentTrack (f.target);
              f.rooms->recording->toggleArmCurrentTrack();
          } },
        { "the control surface", true, [] (ArmFixture& f) {
              surface::Callbacks callbacks;
              callbacks.toggleArm = [&f] (const Track& t) { f.rooms->recording->toggleArm (t); };
              surface::Surface s (*f.rooms->project, std::move (callbacks));
              s.apply ({ surface::Command::rec, f.row (f.target), 0.0f });
          } },
        { "a cue recording", true, [] (ArmFixture& f) {
              auto& p = *f.rooms->project;
              setSetting (p, &SessionSettings::adrBeeps, 0);
              p.selector().setAdrTargetTrack (f.target);
              f.rooms->recording->recordCue (addSecondsCue (p, 1, 10.0, 12.0));
              EXPECT_TRUE (f.rooms->engine.recording.isRecording());
          } },
    };

    // One attempt of a case: empty when its clicks were heard where they belong. An
    // xrun (a machine too loaded to keep up) moves the clicks by whole periods, so an
    // attempt that met one is made again.
    const auto attempt = [] (const Case& c, bool& xrun) -> juce::String
    {
        ArmFixture f (c.targetMonitored);
        if (! f.probe.isRunning())
            return "no JACK client";
        auto& engine = f.rooms->engine;
        const int xrunsBefore = f.probe.getXruns();
        const auto failed = [&] (const juce::String& what, const std::vector<int>& seen)
        {
            xrun = f.probe.getXruns() != xrunsBefore;
            return what + ": " + listed (seen);
        };

        // The compensated track's clicks come back at one place in the period, the
        // latent insert's 480 samples after where they come without compensation.
        const auto lined = f.arrivals (6);
        const int expected = lined.empty() ? -1 : lined.back();
        if (lined.size() < 6 || std::any_of (lined.begin(), lined.end(), [&] (int at) { return at != expected; }))
            return failed ("the compensated track", lined);

        engine.listening.setDelayCompensation (false);
        f.arrivals (2);   // two periods of the audio's own clock, so that what was under way has passed
        f.probe.takeClickArrivals();
        const auto plain = f.arrivals (3);
        if (plain.size() < 3 || (plain.back() + insertLatency) % clickPeriod != expected)
            return failed ("without compensation", plain);
        engine.listening.setDelayCompensation (true);

        // Only the target's input will sound.
        engine.setArmed (f.live (f.compensated), false);
        // With nothing monitored no click comes back to count time by: the clicks under way
        // are let pass, then a period of time must bring none.
        runMessageLoopFor (300);
        f.probe.takeClickArrivals();
        runMessageLoopFor (200);
        if (const auto left = f.probe.takeClickArrivals(); ! left.empty())
            return failed ("nothing monitored", left);

        c.arm (f);
        if (! f.live (f.target).armed.load() || ! f.live (f.target).monitor.load())
            return "not armed and monitored";

        const auto heard = f.arrivals (8);
        if (heard.size() < 8
            || std::any_of (heard.begin(), heard.end(), [&] (int at) { return std::abs (at - expected) > 1; }))
            return failed ("against " + juce::String (expected), heard);
        xrun = f.probe.getXruns() != xrunsBefore;
        return {};
    };

    juce::StringArray withoutRealTime;
    for (const auto& c : cases)
    {
        juce::String failure;
        bool xrun = true;
        for (int tries = 0; tries < 4 && xrun; ++tries)
        {
            xrun = false;
            failure = attempt (c, xrun);
            if (failure.isEmpty())
                break;
        }
        if (failure.isNotEmpty() && xrun)
            withoutRealTime.add (c.name);
        else
            EXPECT_EQ (failure, "") << c.name;
    }
    if (! withoutRealTime.isEmpty())
        GTEST_SKIP() << "the machine could not keep real time: the JACK server reported an xrun in each of the 4 attempts of "
                     << withoutRealTime.joinIntoString (", ");
}
