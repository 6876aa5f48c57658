// The timeline's name, delay and picture dialogs and the import report, answered through the
// dialog test seam as a user would.

#include "support/MessageLoop.h"
#include "support/TimelineFixture.h"
#include "support/ProjectTestAccess.h"

#include "ui/dialogs/Dialogs.h"
#include "ui/timeline/menus/TimelineDialogs.h"

using namespace vesk;

namespace
{
// Opens the timeline's dialogs and checks what their answers do to the project. A test first sets
// a scripted answer in the seam, then calls a dialog method on the view, then calls settle() so
// that the posted answer is delivered. Only after that does it read the tracks, the session and
// the undo count, or what the seam recorded: prompts, file requests and message boxes. The
// scripted answer stays in place until it is replaced, so one answer can serve several dialogs.
struct TimelineDialog : test::TimelineFixture
{
    TimelineDialog() { view->stopTimer(); }

    /** The next prompts are confirmed with text; a null text dismisses them with Escape. */
    void answerWith (const char* text)
    {
        // The null check has to come before the string is built, because the text is read as UTF-8
        // below. With no enter callback set, the seam treats the prompt as dismissed.
        if (text == nullptr)
        {
            seam.enter = nullptr;
            return;
        }
        // The text is copied into the lambda as a juce::String, so the answer does not depend on
        // the caller's pointer when a prompt asks for it. Returning true confirms the prompt.
        seam.enter = [t = juce::String::fromUTF8 (text)] (const dialogs::Prompt&, juce::String& entered) {
            entered = t;
            return true;
        };
    }

    // Runs the messages that a dialog call has posted; until then its answer has not been applied.
    // A failed assertion returns from this helper only, so the test body carries on.
    void settle() { ASSERT_TRUE (test::runPostedMessageChain()); }

    size_t undoSteps() const { return project->undoSteps().size(); }

    // Writes the marker straight into the session's fields. The id is fixed at 41, so a second
    // call in the same test would create a duplicate id.
    int addMarker (const juce::String& name)
    {
        Marker marker;
        marker.id = 41;
        marker.name = name;
        fieldsOf (*project).session.markers.push_back (marker);
        return marker.id;
    }

    dialogs::TestSeam seam;
};
} // namespace

TEST_F (TimelineDialog, DelayPromptReadsCommaClampsAndAddsNoUndoStep)
{
    // A comma counts as the decimal separator, so "12,5" gives 12.5. Results are held within 0 to
    // 500 ms: -3 becomes 0 and 900 becomes 500. Text without a number gives 0 rather than keeping
    // the old delay.
    const struct { const char* text; float ms; } cases[] = {
        { "12,5", 12.5f }, { "7.25", 7.25f }, { "-3", 0.0f }, { "900", 500.0f }, { "abc", 0.0f },
    };
    auto& live = *track (1).live;
    for (auto& c : cases)
    {
        // Starting from 40 each time makes the expected 0 for "-3" and "abc" a real change, not a
        // leftover. It also fixes the starting text of the last prompt, checked below as "40.0".
        live.delayMs = 40.0f;
        answerWith (c.text);
        view->dialogs().trackDelay (track (1).id);
        settle();
        EXPECT_FLOAT_EQ (live.delayMs.load(), c.ms) << c.text;
    }
    EXPECT_EQ (undoSteps(), 0u);

    ASSERT_FALSE (seam.prompts.empty());
    const auto& shown = seam.prompts.back();
    EXPECT_EQ (shown.title, "Ritardo della traccia");
    EXPECT_EQ (shown.editorName, "ms");
    EXPECT_EQ (shown.editorLabel, "Millisecondi");
    EXPECT_EQ (shown.text, "40.0");

    live.delayMs = 40.0f;
    answerWith (nullptr);
    view->dialogs().trackDelay (track (1).id);
    settle();
    EXPECT_FLOAT_EQ (live.delayMs.load(), 40.0f);

    const auto count = seam.prompts.size();
    view->dialogs().trackDelay (9999);
    EXPECT_EQ (seam.prompts.size(), count) << "no prompt for a track that does not exist";
}

// Runs the same three answers through each kind of rename: Escape, spaces only, then a padded
// name. The order matters, since the first two must leave the original name in place for the
// checks that follow.
TEST_F (TimelineDialog, RenamesTrimAndBlankNamesKeepTheOldOne)
{
    const auto trackId = track (0).id;
    const auto oldTrackName = track (0).name;
    const auto markerId = addMarker ("Scena 1");
    const auto group = project->tracks().addGroup ("Voci");
    project->tracks().newVersion (trackId, "Passaggio 2", false);
    // Read after newVersion(), which has made the new version the active one, so this is the id of
    // "Passaggio 2".
    const auto versionId = track (0).activeVersion;

    // These lambdas fetch the name from the project on each call, so the same check works before
    // and after a rename.
    const auto trackName = [&] { return track (0).name; };
    const auto markerName = [&] { return project->session().markers[0].name; };
    const auto groupName = [&] { return project->session().trackGroups[0].name; };
    // Finds the version by id. If it is missing, the empty string fails the comparison with the
    // expected name.
    const auto versionName = [&] {
        for (auto& v : track (0).versions)
            if (v.id == versionId)
                return v.name;
        return juce::String();
    };

    const struct
    {
        const char* what;
        std::function<void()> open;
        std::function<juce::String()> name;
        juce::String original;
        // Undo steps added by confirming a blank name. The name stays the same in each case, yet
        // the track and marker renames still record one step, while group and version record none.
        size_t blankSteps;
    } cases[] = {
        { "track", [&] { view->dialogs().renameTrack (trackId); }, trackName, oldTrackName, 1 },
        { "marker", [&] { view->dialogs().renameMarker (markerId); }, markerName, "Scena 1", 1 },
        { "group", [&] { view->dialogs().renameGroup (group); }, groupName, "Voci", 0 },
        { "version", [&] { view->dialogs().renameVersion (trackId, versionId); }, versionName, "Passaggio 2", 0 },
    };

    for (auto& c : cases)
    {
        // Earlier prompts are dropped so that the count of one and index 0 refer to this case's
        // first dialog.
        seam.prompts.clear();
        answerWith (nullptr);
        c.open();
        settle();
        ASSERT_EQ (seam.prompts.size(), 1u) << c.what;
        EXPECT_EQ (seam.prompts[0].text, c.original) << c.what << ": the editor starts with the current name";
        EXPECT_EQ (seam.prompts[0].editorName, "name");
        EXPECT_EQ (c.name(), c.original) << c.what << ": Escape changes nothing";

        // Counted again before each answer, because the steps from earlier cases stay in the
        // history.
        auto steps = undoSteps();
        answerWith ("   ");
        c.open();
        settle();
        EXPECT_EQ (c.name(), c.original) << c.what;
        EXPECT_EQ (undoSteps(), steps + c.blankSteps) << c.what;

        steps = undoSteps();
        answerWith ("  Nuovo nome  ");
        c.open();
        settle();
        EXPECT_EQ (c.name(), "Nuovo nome") << c.what;
        EXPECT_EQ (undoSteps(), steps + 1) << c.what;
    }

    EXPECT_EQ (seam.prompts.back().title, "Rinomina la versione");

    // Nothing to rename: no prompt
    seam.prompts.clear();
    view->dialogs().renameTrack (9999);
    view->dialogs().renameMarker (9999);
    view->dialogs().renameGroup (9999);
    view->dialogs().renameVersion (9999, 1);
    EXPECT_TRUE (seam.prompts.empty());
}

TEST_F (TimelineDialog, NewGroupMakesOrReusesGruppoAndNewVersionIsActive)
{
    // An empty answer does not cancel: the group is still created, under the default name
    // "Gruppo".
    answerWith ("");
    view->dialogs().newGroup ({ track (0).id });
    settle();
    ASSERT_EQ (seam.prompts.size(), 1u);
    EXPECT_EQ (seam.prompts[0].title, "Nuovo gruppo");
    EXPECT_EQ (seam.prompts[0].message, "Nome del gruppo (per esempio Dialoghi)");
    EXPECT_EQ (seam.prompts[0].text, "Dialoghi");
    ASSERT_EQ (project->session().trackGroups.size(), 1u);
    const auto group = project->session().trackGroups[0];
    EXPECT_EQ (group.name, "Gruppo");
    EXPECT_EQ (track (0).group, group.id);

    // Searches by id, so the result does not depend on a track's position in the list. It returns
    // -1 for an unknown track, distinct from 0, which means the track is in no group.
    const auto groupOf = [this] (int id) {
        for (auto& t : project->session().tracks)
            if (t.id == id)
                return t.group;
        return -1;
    };
    const auto third = track (2).id, fourth = track (3).id;
    // Trimmed and compared without regard to case, "  gruppo " matches the existing "Gruppo", so
    // the track joins that group and the count stays at one.
    answerWith ("  gruppo ");
    view->dialogs().newGroup ({ third });
    settle();
    EXPECT_EQ (project->session().trackGroups.size(), 1u) << "an existing name in another case is reused";
    EXPECT_EQ (groupOf (third), group.id);

    const auto steps = undoSteps();
    answerWith (nullptr);
    view->dialogs().newGroup ({ fourth });
    settle();
    EXPECT_EQ (groupOf (fourth), 0);
    EXPECT_EQ (undoSteps(), steps);

    // Versions: a new empty one, then a duplicate of its clips
    addClip (1, nullptr, 0, 48000);
    // Track 1 has just been given a clip, so finding no clips afterwards shows that the new, empty
    // version has become the active one.
    answerWith ("Passaggio 2");
    view->dialogs().newVersion (track (1).id, false);
    settle();
    EXPECT_EQ (seam.prompts.back().title, "Nuova versione");
    ASSERT_EQ (track (1).versions.size(), 2u);
    EXPECT_EQ (track (1).versions[1].name, "Passaggio 2");
    EXPECT_EQ (track (1).activeVersion, track (1).versions[1].id);
    EXPECT_TRUE (track (1).clips.empty());

    // A blank version name falls back to "V" and a number: this is the track's third version,
    // hence "V3".
    answerWith ("");
    view->dialogs().newVersion (track (1).id, true);
    settle();
    EXPECT_EQ (seam.prompts.back().title, "Duplica la versione");
    ASSERT_EQ (track (1).versions.size(), 3u);
    EXPECT_EQ (track (1).versions[2].name, "V3");

    answerWith (nullptr);
    view->dialogs().newVersion (track (1).id, false);
    settle();
    EXPECT_EQ (track (1).versions.size(), 3u);
}

TEST_F (TimelineDialog, AnAnswerAfterTheViewIsGoneDoesNothing)
{
    answerWith ("Altro nome");
    const auto name = track (0).name;
    view->dialogs().renameTrack (track (0).id);
    view->dialogs().trackDelay (track (0).id);
    // The view must go before settle(), while both answers are still pending. The project outlives
    // it, so the track can still be read to show that nothing was applied.
    view.reset();
    settle();
    EXPECT_EQ (track (0).name, name);
    EXPECT_FLOAT_EQ (track (0).live->delayMs.load(), 0.0f);
    EXPECT_EQ (undoSteps(), 0u);
}

// The centred square spans x 50 to 350 and shrinks from 300 to 96 pixels, a factor of 0.32. The
// 30-pixel yellow corner becomes about 9.6 pixels wide, and the green block covers roughly 32 to
// 64 on both axes. So (3, 3) is yellow, (48, 48) is green, and (1, 60) and (94, 60) are blue just
// inside the side edges.
TEST_F (TimelineDialog, PictureIsTheCentredSquareAtNinetySixPixels)
{
    // 400 x 300: red outside the centred square, which is blue with a yellow top-left
    // corner and a green centre.
    juce::Image wide (juce::Image::RGB, 400, 300, true);
    {
        juce::Graphics g (wide);
        g.fillAll (juce::Colours::red);
        g.setColour (juce::Colours::blue);
        g.fillRect (50, 0, 300, 300);
        g.setColour (juce::Colours::yellow);
        g.fillRect (50, 0, 30, 30);
        g.setColour (juce::Colours::lime);
        g.fillRect (150, 100, 100, 100);
    }
    const auto file = test::scratchFolder().getChildFile ("wide.png");
    // juce::FileOutputStream appends to an existing file, so a picture left by an earlier run
    // would otherwise remain at the front.
    file.deleteFile();
    {
        // The inner block closes the stream, and so flushes the PNG to disk, before the dialog
        // reads it.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (wide, out));
    }

    const std::vector<int> targets { track (0).id, track (2).id };
    seam.choose = [&] (const dialogs::FileRequest&) { return juce::Array<juce::File> { file }; };
    view->dialogs().chooseTrackImage (targets);
    settle();

    ASSERT_EQ (seam.requests.size(), 1u);
    EXPECT_EQ (seam.requests[0].title, "Immagine per la traccia");
    EXPECT_EQ (seam.requests[0].patterns, "*.png;*.jpg;*.jpeg;*.gif;*.bmp");
    // Two tracks receive the picture, but it counts as a single undo step.
    EXPECT_EQ (undoSteps(), 1u);
    EXPECT_TRUE (seam.boxes.empty());

    for (auto i : { 0, 2 })
    {
        const auto& picture = track (i).image;
        ASSERT_TRUE (picture.isValid()) << i;
        EXPECT_EQ (picture.getWidth(), 96);
        EXPECT_EQ (picture.getHeight(), 96);
        EXPECT_EQ (track (i).icon, 0);

        // Allows a difference below 40 per channel, because scaling can blend neighbouring
        // colours.
        const auto near = [] (juce::Colour a, juce::Colour b) {
            return std::abs (a.getRed() - b.getRed()) < 40 && std::abs (a.getGreen() - b.getGreen()) < 40
                   && std::abs (a.getBlue() - b.getBlue()) < 40;
        };
        EXPECT_TRUE (near (picture.getPixelAt (48, 48), juce::Colours::lime)) << picture.getPixelAt (48, 48).toString();
        EXPECT_TRUE (near (picture.getPixelAt (3, 3), juce::Colours::yellow)) << picture.getPixelAt (3, 3).toString();
        EXPECT_TRUE (near (picture.getPixelAt (1, 60), juce::Colours::blue)) << "no red from outside the square";
        EXPECT_TRUE (near (picture.getPixelAt (94, 60), juce::Colours::blue)) << "no red from outside the square";
    }
    EXPECT_FALSE (track (1).image.isValid());
}

TEST_F (TimelineDialog, UnreadablePictureWarnsAndCancelDoesNothing)
{
    const auto bad = test::scratchFolder().getChildFile ("bad.png");
    // The extension matches the chooser's patterns but the content is plain text, so the failure
    // comes from decoding the image.
    bad.replaceWithText ("not a picture");

    seam.choose = [&] (const dialogs::FileRequest&) { return juce::Array<juce::File> { bad }; };
    view->dialogs().chooseTrackImage ({ track (0).id });
    settle();
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].title, "Immagine");
    EXPECT_EQ (seam.boxes[0].message, "Non riesco a leggere questa immagine.");
    EXPECT_FALSE (track (0).image.isValid());
    EXPECT_EQ (undoSteps(), 0u);

    seam.choose = nullptr;   // cancelled
    view->dialogs().chooseTrackImage ({ track (0).id });
    settle();
    EXPECT_EQ (seam.boxes.size(), 1u);
    // The second request shows that the chooser did open again, while the box count stayed at one:
    // cancelling gives no warning.
    EXPECT_EQ (seam.requests.size(), 2u);
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (TimelineDialog, ImportReportJoinsItsMessages)
{
    // An empty report shows no box. The call needs no view, and the box is checked without
    // settle().
    TimelineDialogs::showImportReport ({});
    EXPECT_TRUE (seam.boxes.empty());

    TimelineDialogs::showImportReport (juce::StringArray { "uno.wav: formato sconosciuto", "due.wav: vuoto" });
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].title, "Importazione");
    // Messages are joined by a single line break, with none after the last.
    EXPECT_EQ (seam.boxes[0].message, "uno.wav: formato sconosciuto\ndue.wav: vuoto");
}
