// The logical editor and the batch rename of a real main component, on a session of WAV
// clips written by the test over the tracks Dialoghi, Bloccata (locked) and Effetti, with
// cues of characters: forms answered through the dialog seam, results read from the
// project and from the boxes the window shows.

#include "model/LogicalCondition.h"
#include "model/Project.h"
#include "support/FormAnswers.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <map>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Positions and lengths are in samples at 48 kHz, so a start of 4 s is 192000.
constexpr juce::int64 second = 48000;

struct ClipBatch : ::testing::Test
{
    /** Dialoghi: Marco_Take1 at 4 s (cue 12 of MARCO), Anna_take1 at 0 s, Marco_take2 at
        2 s; Bloccata (locked): Marco_take3 at 1 s; Effetti: Porta at 3 s (+23 dB). */
    ClipBatch()
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        auto& p = project();
        // Adds only what is missing, so the three tracks used by index exist however many a new
        // session brings.
        while (p.session().tracks.size() < 3)
            p.tracks().addTrack();
        fieldsOf (p).session.tracks[0].name = "Dialoghi";
        fieldsOf (p).session.tracks[1].name = "Bloccata";
        fieldsOf (p).session.tracks[2].name = "Effetti";
        // The value returned is the cue's id, not its number 12; the clip is linked by the id, and
        // the rename test later reads the number through that link.
        const auto cue = addSecondsCue (p, 12, 4.0, 5.0, "MARCO");
        // Dialoghi's clips go in at 4, 0 and 2 s, out of time order, so numbering by start can be
        // told from numbering by insertion.
        marco1 = add (0, "Marco_Take1", 4);
        writableClip (p, marco1)->cueId = cue;
        anna = add (0, "Anna_take1", 0);
        marco2 = add (0, "Marco_take2", 2);
        locked = add (1, "Marco_take3", 1);
        porta = add (2, "Porta", 3);
        // The only gain above 20 dB, which lets a condition on the gain pick out this clip alone.
        writableClip (p, porta)->gainDb = 23.0f;
        fieldsOf (p).session.tracks[1].locked = true;
        // Setting up the tracks and the cue may have left undo steps; with the stack empty, the
        // tests can count steps from zero.
        fieldsOf (p).undoStack.clear();
    }

    Project& project() { return main.getProject(); }
    // Dereferences without a check, so the id must belong to an existing clip. For a clip that may
    // be gone, the tests ask findClip.
    Clip& clip (juce::int64 id) { return *writableClip (project(), id); }

    // Adds a clip of one second by writing into the session, without an undo step and regardless
    // of the lock. The clip gets no name of its own, only its file's, so nameOf gives an empty
    // text until a rename.
    juce::int64 add (int track, const juce::String& file, int startSeconds)
    {
        const auto id = fieldsOf (project()).nextClipId++;
        fieldsOf (project()).session.tracks[(size_t) track].clips.push_back (
            makeClip (id, wavAsset (main.getFormatManager(), file, second, (int) id), startSeconds * second, second));
        return id;
    }

    /** Confirms the next form with these texts (by field name) or combo indexes ("#" and
        the index), lets it act and returns the message of the box it showed. */
    juce::String run (void (ClipBatchActions::*dialog)(), std::map<juce::String, juce::String> typed)
    {
        // The answers have to be in place before the dialog opens, because the seam gives them
        // when the form arrives.
        answerForms (seam, std::move (typed));
        // The count before the dialog is the reference: boxes of earlier runs stay in the list, so
        // only a larger count means a new one.
        const auto boxes = seam.boxes.size();
        (main.getContext().clipBatch.*dialog)();
        runMessageLoopUntil ([&] { return seam.boxes.size() > boxes; }, 3000);
        // Without a new box the text returned equals none of the expected messages, so an old box
        // cannot be mistaken for the answer.
        return seam.boxes.size() > boxes ? seam.boxes.back().message : juce::String ("<no box>");
    }

    // Fields left out of the map keep the form's initial value. With only value1 given, the
    // condition is therefore the first field and the first operator, the file name containing the
    // text.
    juce::String logical (std::map<juce::String, juce::String> typed) { return run (&ClipBatchActions::logicalEditorDialog, typed); }
    juce::String rename (std::map<juce::String, juce::String> typed) { return run (&ClipBatchActions::batchRenameDialog, typed); }

    juce::String nameOf (juce::int64 id) { return clip (id).name; }

    const JackServerSwitch noServer { "quillory-no-server" };
    // Placed before main because members are built in this order, and the main component must
    // start with fresh settings.
    bool fresh = (freshSettings(), true);
    MainComponent main;
    dialogs::TestSeam seam;
    juce::int64 marco1 = 0, anna = 0, marco2 = 0, locked = 0, porta = 0;
};

// The form that answers understand as a combo index: 3 becomes "#3", while plain text would be
// taken as typed text.
juce::String field (int index) { return "#" + juce::String (index); }
} // namespace

//==============================================================================
TEST_F (ClipBatch, LogicalEditorFindsActsAndReports)
{
    // Escape: nothing.
    main.getContext().clipBatch.logicalEditorDialog();
    // No answers were set up, so the seam records the form and dismisses it, as Escape would.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.forms.empty(); }, 30000)) << "the form never came";
    ASSERT_EQ (seam.forms.size(), 1u);
    const auto form = seam.forms.back();
    EXPECT_EQ (form.title, "Editor logico");
    EXPECT_TRUE (form.message.startsWith ("Trova i clip che soddisfano le condizioni (tutte insieme)"));
    EXPECT_EQ (form.confirm, "Applica");
    const auto initial = dialogs::FormValues::initial (form);
    struct Field { const char* name; const char* label; juce::StringArray items; const char* text; };
    // Inside this test the name hides the constant for one second. The list has one entry more
    // than the first condition's, at the front, so an index into it is one higher: hence
    // fieldPosition + 1 further down.
    auto second = logicalFieldNames();
    second.insert (0, "(nessuna seconda condizione)");
    const Field fields[] = {
        { "field1", "Condizione 1", logicalFieldNames(), "" }, { "op1", "", logicalOperatorNames(), "" },
        { "value1", "valore", {}, "" }, { "field2", "Condizione 2", second, "" }, { "op2", "", logicalOperatorNames(), "" },
        { "value2", "valore", {}, "" }, { "action", "Azione", logicalActionNames(), "" },
        { "actionValue", "valore dell'azione (dB, ms o stelle)", {}, "0" },
    };
    ASSERT_EQ (form.fields.size(), std::size (fields));
    for (size_t i = 0; i < form.fields.size(); ++i)
    {
        EXPECT_EQ (form.fields[i].name, fields[i].name);
        EXPECT_EQ (form.fields[i].label, fields[i].label) << fields[i].name;
        EXPECT_EQ (form.fields[i].items, fields[i].items) << fields[i].name;
        // Only combos have items, so an empty list marks a text field; a combo must start on its
        // first entry, a text field with the text in the table.
        if (fields[i].items.isEmpty())
            EXPECT_EQ (initial.text (fields[i].name), fields[i].text) << fields[i].name;
        else
            EXPECT_EQ (initial.index (fields[i].name), 0) << fields[i].name;
    }
    EXPECT_TRUE (seam.boxes.empty());
    EXPECT_TRUE (project().undoSteps().empty());

    // "Marco" in the file name and +3 dB: three found, the locked one left as it was.
    EXPECT_EQ (logical ({ { "value1", "marco" }, { "action", field (actionAddGain) }, { "actionValue", "3" } }),
               "3 clip trovati, 2 modificati o selezionati.");
    EXPECT_EQ (seam.boxes.back().title, "Editor logico");
    EXPECT_EQ (seam.boxes.back().icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (clip (marco1).gainDb, 3.0f);
    EXPECT_EQ (clip (marco2).gainDb, 3.0f);
    // The locked clip counts as found but not as changed, which is the difference between 3 and 2
    // in the message.
    EXPECT_EQ (clip (locked).gainDb, 0.0f);
    EXPECT_EQ (clip (anna).gainDb, 0.0f);
    // Both clips changed in one step, so the single undo below brings back both gains, and the
    // conditions further down see the clips at 0 dB again.
    EXPECT_EQ (project().undoSteps().size(), 1u);
    project().undo();
    EXPECT_EQ (clip (marco1).gainDb, 0.0f) << "one undo reverts one Applica";

    // Two conditions, and a value with a comma: Dialoghi's clips from 1,5 s on get 2,6 → 3 stars.
    EXPECT_EQ (logical ({ { "field1", field (fieldTrackName) }, { "op1", field (opEquals) }, { "value1", "dialoghi" },
                          { "field2", field (fieldPosition + 1) }, { "op2", field (opGreater) }, { "value2", "1,5" },
                          { "action", field (actionRate) }, { "actionValue", "2,6" } }),
               "2 clip trovati, 2 modificati o selezionati.");
    // Dialoghi has clips at 4, 0 and 2 s; those after 1.5 s are marco1 and marco2. The comma is
    // read as a decimal point, and 2.6 is rounded to 3, not cut to 2.
    EXPECT_EQ (clip (marco1).rating, 3);
    EXPECT_EQ (clip (marco2).rating, 3);
    EXPECT_EQ (clip (anna).rating, 0);

    // Select takes the locked clip too.
    EXPECT_EQ (logical ({ { "value1", "marco" }, { "action", field (actionSelect) } }), "3 clip trovati, 3 modificati o selezionati.");
    // Selecting changes no clip, so the lock does not hold it back and all three count.
    EXPECT_EQ (project().selection().clips, (std::set<juce::int64> { marco1, marco2, locked }));

    // Nothing found: nothing changes.
    const auto steps = project().undoSteps().size();
    EXPECT_EQ (logical ({ { "value1", "nessuno" }, { "action", field (actionDelete) } }), "0 clip trovati, 0 modificati o selezionati.");
    // An action that finds no clip must not leave an empty step in the undo history.
    EXPECT_EQ (project().undoSteps().size(), steps);

    // Delete empties the selection.
    EXPECT_EQ (logical ({ { "field1", field (fieldGain) }, { "op1", field (opGreater) }, { "value1", "20" },
                          { "action", field (actionDelete) } }),
               "1 clip trovato, 1 modificato o selezionato.");
    // With the +3 dB undone, only Porta at 23 dB is above 20.
    EXPECT_EQ (project().findClip (porta), nullptr);
    // The selection still held the three Marco clips of the step before, none of them deleted: the
    // action clears the whole selection, not only the clips it removes.
    EXPECT_TRUE (project().selection().clips.empty());
}

TEST_F (ClipBatch, BatchRenameNumbersThePatternAndReports)
{
    auto& p = project();

    // Nothing selected: the clips are proposed; with a track selected and no clip, the tracks.
    main.getContext().clipBatch.batchRenameDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.forms.empty(); }, 30000)) << "the form never came";
    ASSERT_EQ (seam.forms.size(), 1u);
    auto form = seam.forms.back();
    EXPECT_EQ (form.title, "Rinomina in blocco");
    EXPECT_EQ (form.confirm, "Rinomina");
    const auto initial = dialogs::FormValues::initial (form);
    // The index says what is renamed: 0 the clips, 1 the tracks, 2 the markers. The \"#\" texts
    // for \"what\" below use the same numbers.
    EXPECT_EQ (initial.index ("what"), 0);
    EXPECT_EQ (form.fields[0].items, (juce::StringArray { "Clip selezionati", "Tracce selezionate", "Tutti i marker" }));
    const std::pair<const char*, const char*> texts[] = { { "pattern", "{nome}" }, { "find", "" }, { "replace", "" },
                                                         { "first", "1" }, { "digits", "2" } };
    // The proposed pattern is the name itself, so confirming the form untouched would change
    // nothing.
    for (const auto& [name, text] : texts)
        EXPECT_EQ (initial.text (name), text) << name;
    p.selector().setSelectedTracks ({ p.session().tracks[2].id });
    main.getContext().clipBatch.batchRenameDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.forms.size() == 2; }, 30000)) << "the second form never came";
    EXPECT_EQ (dialogs::FormValues::initial (seam.forms.back()).index ("what"), 1);
    // With a clip selected the proposal goes back to the clips.
    p.selector().setSelectedClips ({ anna });
    main.getContext().clipBatch.batchRenameDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.forms.size() == 3; }, 30000)) << "the third form never came";
    // The dismissal arrives as a message too. It has to be handled before the empty list of boxes
    // can show that nothing was renamed.
    ASSERT_TRUE (runPostedMessages()) << "the dismissed form's answer was never handled";
    EXPECT_EQ (dialogs::FormValues::initial (seam.forms.back()).index ("what"), 0);
    EXPECT_TRUE (seam.boxes.empty()) << "dismissed forms rename nothing";

    // Three clips of Dialoghi, numbered in order of their start.
    p.selector().setSelectedClips ({ marco1, anna, marco2 });
    EXPECT_EQ (rename ({ { "pattern", "{traccia}_{n}" } }), "3 nomi cambiati.");
    EXPECT_EQ (seam.boxes.back().icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (seam.boxes.back().title, "Rinomina in blocco");
    // By start: anna at 0 s, marco2 at 2 s, marco1 at 4 s, whatever the order in the selection.
    // The form's initial values, first 1 and digits 2, give 01 to 03.
    EXPECT_EQ (nameOf (anna), "Dialoghi_01");
    EXPECT_EQ (nameOf (marco2), "Dialoghi_02");
    EXPECT_EQ (nameOf (marco1), "Dialoghi_03");
    EXPECT_EQ (p.undoSteps().size(), 1u);
    p.undo();
    // The undo brings back the empty name, not the file's, since the clip had none of its own.
    EXPECT_EQ (nameOf (marco1), "") << "one undo step";

    // Find and replace on the file's name, ignoring case; the cue's character and number.
    p.selector().setSelectedClips ({ marco1 });
    EXPECT_EQ (rename ({ { "find", "take" }, { "replace", "T" } }), "1 nome cambiato.");
    // The pattern was left at the name itself. A clip without a name gives its file's,
    // Marco_Take1, and \"take\" matches \"Take\", so it becomes Marco_T1.
    EXPECT_EQ (nameOf (marco1), "Marco_T1");
    p.selector().setSelectedClips ({ marco1, anna });
    rename ({ { "pattern", "{personaggio}_{cue}" } });
    // The 12 is the cue's number, reached through the cue id that the fixture stored in the clip.
    EXPECT_EQ (nameOf (marco1), "MARCO_12");
    EXPECT_EQ (nameOf (anna), "_0") << "no cue: no character, cue 0";

    // Digits: 0 acts as 1, 9 as 6, a longer number stays whole.
    struct Digits { const char* first; const char* digits; const char* name; };
    // The digits are a minimum width held between 1 and 6, filled with zeros: 7 gives 7 at width 1
    // and 000007 at width 6. 1234 at width 2 is longer than the width and is not cut.
    const Digits digits[] = { { "7", "0", "N7" }, { "7", "9", "N000007" }, { "1234", "2", "N1234" } };
    p.selector().setSelectedClips ({ anna });
    for (const auto& d : digits)
    {
        rename ({ { "pattern", "N{n}" }, { "first", d.first }, { "digits", d.digits } });
        EXPECT_EQ (nameOf (anna), d.name) << d.first << " " << d.digits;
    }

    // Spaces at both ends go.
    rename ({ { "pattern", "  {traccia} {personaggio}  " } });
    // anna has no cue, so the character is empty and the pattern ends in a run of spaces. The trim
    // comes after the fields are filled in, so that gap goes too.
    EXPECT_EQ (nameOf (anna), "Dialoghi");

    // A locked clip keeps its name but uses up its number.
    p.selector().setSelectedClips ({ anna, locked, porta });
    // The message counts changed names, not selected clips: the locked one takes X02 without being
    // renamed, and porta goes on with X03.
    EXPECT_EQ (rename ({ { "pattern", "X{n}" } }), "2 nomi cambiati.");
    EXPECT_EQ (nameOf (anna), "X01");
    EXPECT_EQ (nameOf (locked), "");
    EXPECT_EQ (nameOf (porta), "X03");

    // Selected tracks, in session order.
    p.selector().setSelectedTracks ({ p.session().tracks[2].id, p.session().tracks[0].id });
    // Selected with Effetti first, yet Dialoghi gets 01. Bloccata lies between them but is not
    // selected, so it uses no number, unlike the locked clip above.
    EXPECT_EQ (rename ({ { "what", "#1" }, { "pattern", "{traccia} {n}" } }), "2 nomi cambiati.");
    EXPECT_EQ (p.session().tracks[0].name, "Dialoghi 01");
    EXPECT_EQ (p.session().tracks[2].name, "Effetti 02");

    // All markers.
    p.markers().addMarker (10, "Uno");
    p.markers().addMarker (20, "Due");
    // The markers are all renamed without any selection, and {nome} stands for the name each had
    // before.
    EXPECT_EQ (rename ({ { "what", "#2" }, { "pattern", "M{n} {nome}" } }), "2 nomi cambiati.");
    EXPECT_EQ (p.session().markers[0].name, "M01 Uno");
    EXPECT_EQ (p.session().markers[1].name, "M02 Due");

    // Nothing changes: a warning and the undo history as it was.
    const auto steps = p.undoSteps().size();
    struct Nothing { const char* what; const char* pattern; };
    // Three ways to change nothing: markers given their own name, a selection whose only clip is
    // locked, and tracks given their own name.
    const Nothing nothing[] = { { "#2", "{nome}" }, { "#0", "{nome}" }, { "#1", "{traccia}" } };
    p.selector().setSelectedClips ({ locked });
    for (const auto& n : nothing)
    {
        EXPECT_EQ (rename ({ { "what", n.what }, { "pattern", n.pattern } }), "Nessun nome cambiato: controlla la selezione e lo schema.")
            << n.what;
        EXPECT_EQ (seam.boxes.back().icon, juce::MessageBoxIconType::WarningIcon);
        // A rename without effect must not add a step, or the next undo would seem to do nothing.
        EXPECT_EQ (p.undoSteps().size(), steps) << n.what;
    }
}

TEST_F (ClipBatch, EditMenuOpensBothDialogs)
{
    // Built once: the loop only reads from it whether the two commands are listed and enabled.
    const auto menu = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (1, "Modifica");
    for (const auto id : { (int) CommandIds::logicalEditor, (int) CommandIds::batchRename })
    {
        // Stays false when the command is missing and also when it is there but disabled, so one
        // check covers both.
        bool listed = false;
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().commandManager != nullptr && items.getItem().itemID == id)
                listed = items.getItem().isEnabled;
        EXPECT_TRUE (listed) << id;

        juce::ApplicationCommandTarget::InvocationInfo invocation (id);
        // The command is invoked as if it had been chosen from the menu, without showing one.
        invocation.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        // The list of forms grows across both commands, so each pass compares with the count
        // before it.
        const auto forms = seam.forms.size();
        // The second argument makes the command run within this call; the form it asks for may
        // still come on a later message, hence the wait.
        EXPECT_TRUE (main.getCommandManager().invoke (invocation, false));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.forms.size() > forms; }, 30000)) << "the form of " << id << " never came";
        // The wait ends at one form or more; this makes sure that the command opened exactly one.
        ASSERT_EQ (seam.forms.size(), forms + 1) << id;
        EXPECT_EQ (seam.forms.back().title, id == CommandIds::logicalEditor ? "Editor logico" : "Rinomina in blocco");
    }
}
