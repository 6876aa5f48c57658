/*
 * Checks what deleting a selected clip does when volume automation lies under it: the question is
 * asked, and its answer decides whether the clip goes alone, goes with the automation, or stays.
 * Each case builds a fresh project and a dialog seam that answers in the user's place. Nothing may
 * change until the message loop has delivered the answer, so the tests look at the project both
 * before and after running it. A project without automation, and one destroyed before the answer
 * comes, are covered too.
 */
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/DeleteClipsQuestion.h"
#include "ui/dialogs/Dialogs.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// One second at 48 kHz, in samples.
constexpr juce::int64 sec = 48000;

/** Track 0: clips 1..4 at 0, 2, 4, 6 s, a volume point (id 102) under clip 2, clip 2 selected. */
struct Takes
{
    Takes()
    {
        auto& p = *f.project;
        auto a = makeAsset ("a", 2 * sec);
        auto& t = fieldsOf (p).session.tracks[0];
        for (int i = 0; i < 4; ++i)
            t.clips.push_back (makeClip (i + 1, a, i * 2 * sec, sec));
        // Clip 2 covers 2 s to 3 s, so point 102 at 2.5 s is the only one under it. The points at
        // 0 s and 8 s are outside.
        t.volAuto = { { 101, 0, 0.0f }, { 102, 2 * sec + sec / 2, -20.0f }, { 103, 8 * sec, 0.0f } };
        // The clips above were numbered by hand, so the counter is moved past their ids.
        fieldsOf (p).nextClipId = 100;
        p.selector().setSelectedClips ({ 2 });
    }

    size_t clips() const { return f.project->session().tracks[0].clips.size(); }
    bool pointThere() const
    {
        for (auto& point : fieldsOf (*f.project).session.tracks[0].volAuto)
            if (point.id == 102)
                return true;
        return false;
    }

    PublishingProject f;
};
} // namespace

TEST (DeleteClipsQuestion, TheAnswerDecidesWhatGoes)
{
    struct Case
    {
        int pressed;   // -1: the box closed
        size_t clips;
        bool pointThere;
    };
    for (const auto c : { Case { 0, 3, false }, Case { 1, 3, true }, Case { 2, 4, true }, Case { -1, 4, true } })
    {
        Takes takes;
        dialogs::TestSeam seam;
        // With no answer function the seam gives the last button, as if the box had been closed,
        // so -1 must end like button 2.
        if (c.pressed >= 0)
            seam.answer = [c] (const dialogs::Question&) { return c.pressed; };

        askAndDeleteSelection (*takes.f.project, false);
        EXPECT_EQ (takes.clips(), 4u) << "nothing goes before the answer, button " << c.pressed;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.questions.empty(); }, 30000));
        ASSERT_TRUE (runPostedMessageChain());   // the answer, then what it posted

        EXPECT_EQ (takes.clips(), c.clips) << "button " << c.pressed;
        EXPECT_EQ (takes.pointThere(), c.pointThere) << "button " << c.pressed;
        ASSERT_EQ (seam.questions.size(), 1u);
        EXPECT_EQ (seam.questions[0].title, "Elimina take");
        EXPECT_EQ (seam.questions[0].buttons, juce::StringArray ({ "Elimina anche l'automazione", "Solo le take", "Annulla" }));
    }
}

TEST (DeleteClipsQuestion, WithoutAutomationNothingIsAskedAndAGoneProjectIsLeftAlone)
{
    {
        Takes takes;
        // No point is left under the clip, so there is nothing to ask and the deletion happens
        // within the call.
        fieldsOf (*takes.f.project).session.tracks[0].volAuto.clear();
        dialogs::TestSeam seam;
        askAndDeleteSelection (*takes.f.project, false);
        EXPECT_EQ (takes.clips(), 3u) << "deleted at once";
        EXPECT_TRUE (seam.questions.empty());
    }

    auto takes = std::make_unique<Takes>();
    dialogs::TestSeam seam;
    // Button 0 would delete the clip and its automation, so the late answer really does try to act
    // on the project destroyed below.
    seam.answer = [] (const dialogs::Question&) { return 0; };
    askAndDeleteSelection (*takes->f.project, false);
    takes.reset();
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (seam.questions.size(), 1u) << "the answer arrived after the project had gone";
}
