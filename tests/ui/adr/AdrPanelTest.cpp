// The ZEV panel for real: a project with cues and takes on WAV files written by the test,
// the panel in a window on the test command's Xvfb, clicks and keys sent through it, the
// main window's actions as lambdas that record their calls, boxes answered by the seam.

#include "model/Project.h"
#include "support/AdrPanelParts.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "support/TakeFiles.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/adr/AdrPanel.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr juce::int64 sec = 48000;

/** What the panel asked of the main window. */
struct Calls
{
    std::vector<int> located, recorded, listenedOriginal;
    std::vector<std::pair<int, int>> listened;
    int stopRecording = 0, stopListening = 0;
    bool recording = false, listening = false;
};

/** A project, the panel with recording actions, on screen in a window of its own. */
struct PanelFixture
{
    PanelFixture()
    {
        take = wavAsset (f.formats, "take.wav", 2 * sec, 7);
    }

    ~PanelFixture()
    {
        if (panel != nullptr)
            panel->removeFromDesktop();
        panel.reset();
    }

    Project& p() { return *f.project; }

    int addCue (int number, double in, double out, const char* character, int status = CueStatus::ToRecord)
    {
        AdrCue c;
        c.number = number;
        c.in = (juce::int64) (in * sec);
        c.out = (juce::int64) (out * sec);
        c.character = character;
        c.status = status;
        return p().cues().addCue (c);
    }

    void addTake (int cueId, int takeNo, int rating = 0, bool rejected = false, int trackIndex = 0)
    {
        auto* cue = p().cues().findCue (cueId);
        auto clip = makeClip (fieldsOf (p()).nextClipId++, take, cue->in, sec);
        clip.cueId = cueId;
        clip.takeNo = takeNo;
        clip.rating = rating;
        clip.rejected = rejected;
        clip.muted = rejected || takeNo != cue->activeTake;
        fieldsOf (p()).session.tracks[(size_t) trackIndex].clips.push_back (clip);
    }

    Clip& clipOf (int cueId, int takeNo)
    {
        for (auto& t : fieldsOf (p()).session.tracks)
            for (auto& c : t.clips)
                if (c.cueId == cueId && c.takeNo == takeNo)
                    return c;
        throw std::runtime_error ("no such take");
    }

    /** Opens the panel once the session is built; the set-up is not undoable. */
    void open()
    {
        fieldsOf (p()).undoStack.clear();
        AdrPanel::Actions a;
        a.importCues = [] {};
        a.stopRecording = [this] { ++calls.stopRecording; calls.recording = false; };
        a.stopListening = [this] { ++calls.stopListening; calls.listening = false; };
        a.recordCue = [this] (int id) { calls.recorded.push_back (id); calls.recording = true; };
        a.locateCue = [this] (int id) { calls.located.push_back (id); };
        a.listenTake = [this] (int id, int n) { calls.listened.push_back ({ id, n }); calls.listening = true; };
        a.listenOriginal = [this] (int id) { calls.listenedOriginal.push_back (id); calls.listening = true; };
        a.isRecording = [this] { return calls.recording; };
        a.isListening = [this] { return calls.listening; };

        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        panel = std::make_unique<AdrPanel> (p(), std::move (a));
        panel->setSize (1060, 640);
        panel->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        panel->setVisible (true);
        settle();
    }

    /** Lets change messages and posted calls arrive. */
    void settle() { ASSERT_TRUE (runPostedMessageChain (3)); }

    // A button that was not painted pressed flashes down for a while after the click, and
    // a press within that time is lost: each click waits until the button is up again.
    void click (juce::Component& c, juce::Point<float> at)
    {
        juce::Component::SafePointer<juce::Component> target (&c);
        mouse.moveTo (c, at);
        mouse.press();
        mouse.release();
        runMessageLoopUntil ([&] {
            auto* button = dynamic_cast<juce::Button*> (target.getComponent());
            return button == nullptr || ! button->isDown();
        }, 3000);
        ASSERT_TRUE (runPostedMessageChain (3));
    }
    void click (juce::Component& c) { click (c, c.getLocalBounds().toFloat().getCentre()); }

    /** A double click on what a single click has already selected, so that no rebuild
        between its two presses pushes them past the double-click time on a loaded machine. */
    void doubleClick (juce::Component& c, juce::Point<float> at)
    {
        click (c, at);
        runMessageLoopFor (500);   // past the double-click time: the next two presses make their own
        mouse.moveTo (c, at);
        mouse.press();
        mouse.release();
        mouse.press();
        mouse.release();
        settle();
    }

    /** The centre of a table cell, in the table's coordinates. */
    juce::Point<float> cellCentre (int row, int columnId)
    {
        return parts (*panel).table.getCellPosition (columnId, row, true).toFloat().getCentre();
    }

    void clickRow (int row) { click (parts (*panel).table, cellCentre (row, AdrPanel::inColumn)); }

    void chooseCharacter (const juce::String& name)
    {
        auto& box = parts (*panel).characterBox;
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == name)
                box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
        settle();
    }

    juce::StringArray takeTexts()
    {
        juce::StringArray texts;
        for (auto& b : parts (*panel).takeButtons)
            texts.add (b->getButtonText());
        return texts;
    }

    juce::TextButton* takeButton (int n)
    {
        for (auto& b : parts (*panel).takeButtons)
            if (b->getButtonText().upToFirstOccurrenceOf (" ", false, false) == "T" + juce::String (n))
                return b.get();
        return nullptr;
    }

    juce::String cellComponentText (int row, int columnId)
    {
        auto* label = dynamic_cast<juce::Label*> (parts (*panel).table.getCellComponent (columnId, row));
        return label != nullptr ? label->getText() : juce::String ("<none>");
    }

    PublishingProject f;
    std::shared_ptr<Asset> take;
    Calls calls;
    std::unique_ptr<AdrPanel> panel;
    SyntheticMouse mouse;
    dialogs::TestSeam seam;
};

const auto check = juce::String::fromUTF8 ("\xe2\x9c\x93");
const auto star = juce::String::fromUTF8 ("\xe2\x98\x85");
} // namespace

TEST (AdrPanel, FiltersSelectionAndDoubleClick)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture t;
    const int marco1 = t.addCue (1, 1, 2, "Marco");
    const int marco2 = t.addCue (2, 2, 3, "marco ", CueStatus::Recorded);
    const int anna1 = t.addCue (3, 3, 4, "Anna");
    t.addCue (4, 4, 5, "Anna", CueStatus::Recorded);
    t.addCue (5, 5, 6, "Anna");
    const int anna6 = t.addCue (6, 6, 7, "Anna");
    t.p().selector().setCurrentCue (anna1);
    t.open();
    auto& panel = *t.panel;

    juce::StringArray names;
    for (int i = 0; i < parts (panel).characterBox.getNumItems(); ++i)
        names.add (parts (panel).characterBox.getItemText (i));
    EXPECT_EQ (names.joinIntoString ("|"), "Tutti i personaggi|Anna|Marco|marco");
    EXPECT_EQ (parts (panel).countLabel.getText(), "6 / 6 cue");

    // Choosing a character while an Anna cue is current: the first Marco cue, one locate.
    t.chooseCharacter ("marco");
    EXPECT_EQ (panel.getNumRows(), 2) << "Marco and marco are one character";
    EXPECT_EQ (t.p().selection().currentCue, marco1);
    EXPECT_EQ (t.calls.located, std::vector<int> { marco1 });
    EXPECT_EQ (parts (panel).table.getSelectedRow(), 0);

    t.chooseCharacter ("Marco");
    EXPECT_EQ (panel.getNumRows(), 2);
    EXPECT_EQ (t.calls.located.size(), 1u) << "the current cue already belongs to the filter";

    // A cue of another character made current elsewhere drops the filter.
    t.p().selector().setCurrentCue (anna6);
    t.p().sendChangeMessage();
    t.settle();
    EXPECT_TRUE (parts (panel).characterFilter.isEmpty());
    EXPECT_EQ (parts (panel).characterBox.getSelectedId(), 1);

    parts (panel).stateBox.setSelectedId (3, juce::sendNotificationSync);   // "Registrato"
    t.settle();
    EXPECT_EQ (panel.getNumRows(), 2);
    EXPECT_EQ (parts (panel).countLabel.getText(), "2 / 6 cue");
    EXPECT_EQ (parts (panel).table.getNumSelectedRows(), 0) << "the current cue is hidden";
    EXPECT_EQ (parts (panel).detailCueId, anna6) << "the details keep the hidden current cue";

    // A row clicked: its cue current and one locate, none from the rebuild that follows.
    t.calls.located.clear();
    t.clickRow (0);
    t.settle();
    EXPECT_EQ (t.p().selection().currentCue, marco2);
    EXPECT_EQ (t.calls.located, std::vector<int> { marco2 });
    EXPECT_EQ (parts (panel).table.getSelectedRow(), 0);

    // A double click on "In" records the cue once; while recording it only makes it current.
    t.doubleClick (parts (panel).table, t.cellCentre (1, AdrPanel::inColumn));
    const int anna4 = panel.cueAtRow (1)->id;
    EXPECT_EQ (t.calls.recorded, std::vector<int> { anna4 });
    EXPECT_EQ (t.p().selection().currentCue, anna4);

    t.doubleClick (parts (panel).table, t.cellCentre (0, AdrPanel::inColumn));
    EXPECT_EQ (t.calls.recorded, std::vector<int> { anna4 }) << "no second recording";
    EXPECT_EQ (t.p().selection().currentCue, marco2);
}

TEST (AdrPanel, CellsAndDetails)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture t;
    test::setSetting (t.p(), &SessionSettings::tcStart, 3600.0);   // 01:00:00:00 at the default 25 fps
    const int a = t.addCue (1, 2.0, 5.2, "Anna");
    const int b = t.addCue (2, 20.0, 22.0, "Bruno");
    t.p().cues().findCue (a)->dialogue = "a\r\nb";
    t.p().cues().findCue (a)->activeTake = 2;
    for (int n = 1; n <= 3; ++n)
        t.addTake (a, n);
    t.p().selector().setCurrentCue (a);
    t.open();
    auto& panel = *t.panel;

    EXPECT_EQ (panel.cellText (0, AdrPanel::lengthColumn), "3.2 s");
    EXPECT_EQ (panel.cellText (0, AdrPanel::takeColumn), "2/3");
    EXPECT_EQ (panel.cellText (1, AdrPanel::takeColumn), "-");
    EXPECT_EQ (panel.cellText (0, AdrPanel::inColumn), "01:00:02:00");
    EXPECT_EQ (t.cellComponentText (0, AdrPanel::dialogueColumn), "a  b");
    EXPECT_EQ (parts (panel).inEditor.getText(), "01:00:02:00");

    struct Case
    {
        const char* in;
        juce::int64 expected;
    };
    for (auto c : { Case { "01:00:10:00", 10 * sec }, Case { "00:59:59:00", 10 * sec }, Case { "ab", 10 * sec } })
    {
        parts (panel).inEditor.setText (c.in, juce::dontSendNotification);
        parts (panel).outEditor.setText ("01:00:30:00", juce::dontSendNotification);
        panel.commitDetails();
        t.settle();
        EXPECT_EQ (t.p().cues().findCue (a)->in, c.expected) << c.in;
    }
    EXPECT_TRUE (t.seam.boxes.empty()) << "a time code that does not parse shows no message";

    parts (panel).outEditor.setText ("01:00:09:00", juce::dontSendNotification);
    panel.commitDetails();
    t.settle();
    EXPECT_EQ (t.p().cues().findCue (a)->out, 11 * sec) << "out before in: one second after in";
    EXPECT_EQ (parts (panel).outEditor.getText(), "01:00:11:00");

    const auto depth = t.p().undoSteps().size();
    panel.commitDetails();
    EXPECT_EQ (t.p().undoSteps().size(), depth) << "an unchanged commit";

    // The status box on a cue without takes.
    t.p().selector().setCurrentCue (b);
    t.p().sendChangeMessage();
    t.settle();
    EXPECT_EQ (parts (panel).detailCueId, b);
    parts (panel).statusBox.setSelectedId (3, juce::sendNotificationSync);
    t.settle();
    EXPECT_EQ (t.p().cues().findCue (b)->status, CueStatus::Approved);
    EXPECT_EQ (t.p().undoSteps().size(), depth + 1);
}

TEST (AdrPanel, TheTakeColumnCountsTakesNotTheirPieces)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture t;
    const int comped = t.addCue (1, 2.0, 4.0, "Anna");
    const int split = t.addCue (2, 10.0, 12.0, "Bruno");
    const int track = t.p().session().tracks[0].id;

    // Three takes of the first cue and two of the second, imported from files; the second is best.
    std::vector<ProjectCues::TakeFile> files;
    const auto takeFile = [&] (const juce::String& name, int cueId, juce::int64 start, int takeNo) {
        const auto file = scratchFolder().getChildFile (name + ".wav");
        ASSERT_TRUE (writeTakeWav (file, -1, (int) (2 * sec)));
        files.push_back ({ track, file, start, cueId, takeNo, takeNo == 2 });
    };
    for (int n = 1; n <= 3; ++n)
        takeFile ("anna_T" + juce::String (n), comped, 2 * sec, n);
    for (int n = 1; n <= 2; ++n)
        takeFile ("bruno_T" + juce::String (n), split, 10 * sec, n);
    bool imported = false;
    t.p().cues().importTakes (files, [&] (juce::StringArray errors, int placed) {
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("|");
        EXPECT_EQ (placed, 5);
        imported = true;
    });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return imported; }, 30000));
    // A third cue with one take, the one it plays.
    const int single = t.addCue (3, 14.0, 16.0, "Carla", CueStatus::Recorded);
    t.p().cues().findCue (single)->activeTake = 1;
    t.addTake (single, 1);
    t.open();
    auto& panel = *t.panel;
    ASSERT_EQ (panel.cellText (0, AdrPanel::takeColumn), "2/3");
    ASSERT_EQ (panel.cellText (1, AdrPanel::takeColumn), "2/2");

    // A comp of take 1 over the middle of the first cue cuts each of its takes in three; a
    // split cuts take 1 of the second in two.
    t.p().timeEdits().compRange (track, t.clipOf (comped, 1).id, (juce::int64) (2.5 * sec), 3 * sec);
    t.p().clips().splitClip (t.clipOf (split, 1).id, 11 * sec);
    t.settle();
    ASSERT_EQ (t.p().cues().takesForCue (comped).size(), 9u);
    ASSERT_EQ (t.p().cues().takesForCue (split).size(), 3u);
    EXPECT_EQ (panel.cellText (0, AdrPanel::takeColumn), "2/3");
    EXPECT_EQ (panel.cellText (1, AdrPanel::takeColumn), "2/2");

    // The take controls: one button a take, and with the only take split in two there is
    // nothing to keep it over.
    const auto show = [&] (int cueId) {
        t.p().selector().setCurrentCue (cueId);
        t.p().sendChangeMessage();
        t.settle();
    };
    show (comped);
    EXPECT_EQ (t.takeTexts().joinIntoString ("|"), "T1|T2|T3");
    t.p().clips().splitClip (t.clipOf (single, 1).id, (juce::int64) (14.5 * sec));
    show (single);
    ASSERT_EQ (t.p().cues().takesForCue (single).size(), 2u);
    EXPECT_EQ (panel.cellText (2, AdrPanel::takeColumn), "1/1");
    EXPECT_EQ (t.takeTexts().joinIntoString ("|"), "T1");
    EXPECT_EQ (parts (panel).selectedTake, 1);
    EXPECT_FALSE (parts (panel).keepButton.isEnabled()) << "one take, already kept";
    t.click (parts (panel).discardButton);
    EXPECT_EQ (t.takeTexts().joinIntoString ("|"), "T1 x");
    EXPECT_EQ (parts (panel).discardButton.getButtonText(), "RIPRISTINA");
    for (auto& row : t.p().cues().takesForCue (single))
        EXPECT_TRUE (row.rejected) << "SCARTA rejects both pieces";
}

TEST (AdrPanel, TakeTransitionsUndoInOneStep)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture t;
    const int five = t.addCue (1, 1, 2, "Anna");
    t.p().cues().findCue (five)->activeTake = 5;
    for (int n = 1; n <= 5; ++n)
        t.addTake (five, n, 0, false, n % 2);
    const int only = t.addCue (2, 3, 4, "Anna", CueStatus::Recorded);
    t.p().cues().findCue (only)->activeTake = 1;
    t.addTake (only, 1);
    const int redo = t.addCue (3, 5, 6, "Anna", CueStatus::ToRedo);
    t.p().cues().findCue (redo)->activeTake = 1;
    t.addTake (redo, 1);
    t.addTake (redo, 2);
    const int rated = t.addCue (4, 7, 8, "Anna", CueStatus::Recorded);
    t.p().cues().findCue (rated)->activeTake = 2;
    t.addTake (rated, 1, 4);
    t.addTake (rated, 2, 5);
    t.addTake (rated, 3, 4);
    t.p().selector().setCurrentCue (five);
    t.open();
    auto& panel = *t.panel;
    auto& p = t.p();

    auto select = [&] (int cueId, int take) {
        p.selector().setCurrentCue (cueId);
        p.sendChangeMessage();
        t.settle();
        t.click (*t.takeButton (take));
    };

    // TIENI QUESTO on T3 of five takes of a cue still to record.
    select (five, 3);
    EXPECT_EQ (parts (panel).selectedTake, 3);
    t.click (parts (panel).keepButton);
    EXPECT_EQ (t.takeTexts().joinIntoString ("|"), "T1 x|T2 x|T3|T4 x|T5 x");
    for (int n : { 1, 2, 4, 5 })
        EXPECT_TRUE (t.clipOf (five, n).muted && t.clipOf (five, n).rejected) << "T" << n;
    EXPECT_FALSE (t.clipOf (five, 3).muted);
    EXPECT_EQ (p.cues().findCue (five)->status, CueStatus::Recorded);
    EXPECT_EQ (p.undoSteps().size(), 1u);
    p.undo();
    t.settle();
    EXPECT_EQ (p.cues().findCue (five)->status, CueStatus::ToRecord);
    EXPECT_FALSE (t.clipOf (five, 1).rejected) << "one undo restores the takes";

    // SCARTA on the only take of a recorded cue, then RIPRISTINA.
    select (only, 1);
    t.click (parts (panel).discardButton);
    EXPECT_EQ (p.cues().findCue (only)->status, CueStatus::ToRecord);
    EXPECT_EQ (p.cues().findCue (only)->activeTake, 0);
    EXPECT_EQ (parts (panel).discardButton.getButtonText(), "RIPRISTINA");
    t.click (parts (panel).discardButton);
    EXPECT_EQ (p.cues().findCue (only)->status, CueStatus::Recorded);
    EXPECT_EQ (p.cues().findCue (only)->activeTake, 1);
    EXPECT_FALSE (t.clipOf (only, 1).muted);
    p.undo();
    EXPECT_EQ (p.cues().findCue (only)->status, CueStatus::ToRecord) << "each step undoes alone";

    // APPROVATO on the inactive take of a cue to redo, then unticked.
    select (redo, 2);
    EXPECT_FALSE (parts (panel).approvedToggle.getToggleState());
    t.click (parts (panel).approvedToggle);
    EXPECT_EQ (p.cues().findCue (redo)->activeTake, 2);
    EXPECT_EQ (p.cues().findCue (redo)->status, CueStatus::Approved);
    EXPECT_TRUE (parts (panel).approvedToggle.getToggleState());
    EXPECT_EQ (t.takeTexts().joinIntoString ("|"), "T1|T2 " + check);
    t.click (parts (panel).approvedToggle);
    EXPECT_EQ (p.cues().findCue (redo)->status, CueStatus::Recorded);
    EXPECT_EQ (p.cues().findCue (redo)->activeTake, 2);
    p.undo();
    EXPECT_EQ (p.cues().findCue (redo)->status, CueStatus::Approved);

    // ELIMINA TAKE on the active T2: T3 (4 stars, later than T1) takes over and is chosen.
    select (rated, 2);
    t.click (parts (panel).deleteTakeButton);
    EXPECT_EQ (p.cues().findCue (rated)->activeTake, 3);
    EXPECT_EQ (parts (panel).selectedTake, 3);
    EXPECT_EQ (t.takeButton (3)->getToggleState(), true);
    EXPECT_EQ (p.cues().countTakes (rated), 2);
    p.undo();
    t.settle();
    EXPECT_EQ (p.cues().countTakes (rated), 3) << "one undo brings the take back";
    EXPECT_EQ (p.cues().findCue (rated)->activeTake, 2);

    // ELIMINA SCARTATE: this cue's, every cue's with Shift or without a current cue.
    t.clipOf (five, 1).rejected = true;
    t.clipOf (rated, 1).rejected = true;
    select (five, 2);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    parts (panel).deleteDiscardedButton.onClick();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    t.settle();
    EXPECT_EQ (p.cues().countTakes (five), 4);
    EXPECT_EQ (p.cues().countTakes (rated), 2) << "Shift: every cue";
    p.undo();
    p.selector().setCurrentCue (0);
    p.sendChangeMessage();
    t.settle();
    t.click (parts (panel).deleteDiscardedButton);
    EXPECT_EQ (p.cues().countTakes (five) + p.cues().countTakes (rated), 6) << "no current cue: every cue";
}

TEST (AdrPanel, TakeButtonsAuditionsAndStars)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture t;
    const int cue = t.addCue (1, 1, 2, "Anna", CueStatus::Approved);
    t.p().cues().findCue (cue)->activeTake = 3;
    t.addTake (cue, 1);
    t.addTake (cue, 2, 0, true);
    t.addTake (cue, 3, 4);
    const int three = t.addCue (2, 3, 4, "Anna", CueStatus::Recorded);
    t.p().cues().findCue (three)->activeTake = 1;
    t.addTake (three, 1, 3);
    t.p().selector().setCurrentCue (cue);
    t.open();
    auto& panel = *t.panel;

    EXPECT_EQ (t.takeTexts().joinIntoString ("|"), "T1|T2 x|T3 " + check + " 4" + star);
    EXPECT_EQ (parts (panel).selectedTake, 3) << "the active take is chosen first";

    t.click (*t.takeButton (1));
    EXPECT_EQ (parts (panel).selectedTake, 1);
    ASSERT_EQ (t.calls.listened.size(), 1u);
    EXPECT_EQ (t.calls.listened[0], std::make_pair (cue, 1));
    EXPECT_TRUE (t.takeButton (1)->getToggleState());

    // The main window refreshes the panel once the audition runs.
    panel.refresh();
    EXPECT_EQ (parts (panel).listenButton.getButtonText(), "STOP");
    EXPECT_EQ (parts (panel).originalButton.getButtonText(), "ORIGINALE");
    EXPECT_FALSE (parts (panel).originalButton.isEnabled());
    t.click (parts (panel).listenButton);
    EXPECT_EQ (t.calls.stopListening, 1);
    panel.refresh();
    EXPECT_EQ (parts (panel).listenButton.getButtonText(), "ASCOLTA");

    t.click (parts (panel).originalButton);
    EXPECT_EQ (t.calls.listenedOriginal, std::vector<int> { cue });
    panel.refresh();
    EXPECT_EQ (parts (panel).originalButton.getButtonText(), "STOP");
    EXPECT_FALSE (parts (panel).listenButton.isEnabled());
    t.click (parts (panel).originalButton);
    panel.refresh();

    // Stars: the right edge gives 5, the left edge 1.
    auto& stars = parts (panel).stars;
    t.click (stars, { (float) stars.getWidth() - 1.0f, stars.getHeight() / 2.0f });
    EXPECT_EQ (t.clipOf (cue, 1).rating, 5);
    t.click (stars, { 1.0f, stars.getHeight() / 2.0f });
    EXPECT_EQ (t.clipOf (cue, 1).rating, 1);

    // The lit third star of a take rated 3 clears it.
    t.p().selector().setCurrentCue (three);
    t.p().sendChangeMessage();
    t.settle();
    EXPECT_EQ (stars.rating, 3);
    t.click (stars, { stars.getWidth() * 0.5f, stars.getHeight() / 2.0f });
    EXPECT_EQ (t.clipOf (three, 1).rating, 0);
}

TEST (AdrPanel, DeleteAndMergeCues)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture t;
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back (t.addCue (i + 1, 20 + 2 * i, 21 + 2 * i, "Marco"));
    t.p().selector().setCurrentCue (ids[0]);
    t.open();
    auto& panel = *t.panel;
    auto& p = t.p();

    // Rows 4 to 6 (zero-based 3..5) through the table's delete key.
    parts (panel).table.selectRow (3);
    parts (panel).table.selectRangeOfRows (3, 5);
    t.settle();
    t.calls.located.clear();
    parts (panel).table.grabKeyboardFocus();
    parts (panel).table.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    t.settle();
    EXPECT_EQ (panel.getNumRows(), 7);
    EXPECT_EQ (p.selection().currentCue, ids[6]) << "the cue now in row 4";
    EXPECT_TRUE (t.calls.located.empty()) << "the play position stays";
    EXPECT_EQ (parts (panel).table.getSelectedRow(), 3);
    p.undo();
    t.settle();
    EXPECT_EQ (panel.getNumRows(), 10);

    // Merge: cue 3 (10-12 s, ANNA, recorded) and cue 4 (11-15 s, "anna ", to record).
    PanelFixture m;
    const int c3 = m.addCue (3, 10, 12, "ANNA", CueStatus::Recorded);
    const int c4 = m.addCue (4, 11, 15, "anna ");
    m.p().cues().findCue (c4)->activeTake = 1;
    m.addTake (c4, 1);
    m.p().selector().setCurrentCue (c3);
    m.open();
    parts (*m.panel).table.selectRangeOfRows (0, 1);
    m.settle();
    m.click (parts (*m.panel).mergeButton);
    ASSERT_EQ (m.p().session().adrCues.size(), 1u);
    const auto& merged = fieldsOf (m.p()).session.adrCues.front();
    EXPECT_EQ (merged.id, c3);
    EXPECT_EQ (merged.in, 10 * sec);
    EXPECT_EQ (merged.out, 15 * sec);
    EXPECT_EQ (merged.character, "ANNA");
    EXPECT_EQ (merged.status, CueStatus::ToRecord);
    EXPECT_EQ (fieldsOf (m.p()).session.tracks[0].clips.front().cueId, 0) << "cue 4's take belongs to no cue";
    EXPECT_EQ (m.p().undoSteps().size(), 1u);
}

TEST (AdrPanel, RefusalsStepsRecordingAndRecordTrack)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture t;
    const int a = t.addCue (1, 1, 2, "Anna");
    const int b = t.addCue (2, 3, 4, "Anna", CueStatus::Recorded);
    const int c = t.addCue (3, 5, 6, "Anna");
    const int d = t.addCue (4, 7, 8, "Anna");
    t.p().selector().setCurrentCue (a);
    t.open();
    auto& panel = *t.panel;
    auto& p = t.p();

    // Refusals change nothing and say why.
    const auto cuesBefore = p.session().adrCues.size();
    t.click (parts (panel).mergeButton);
    t.click (parts (panel).approveAllButton);
    t.click (parts (panel).deleteDiscardedButton);
    ASSERT_EQ (t.seam.boxes.size(), 3u);
    EXPECT_EQ (t.seam.boxes[0].message, "Seleziona almeno due cue (Ctrl o Maiusc + clic sulle righe).");
    EXPECT_EQ (t.seam.boxes[0].title, "Unisci cue");
    EXPECT_EQ (t.seam.boxes[1].message, "Non ci sono cue registrati da approvare.");
    EXPECT_EQ (t.seam.boxes[2].message, "Non ci sono take scartati da eliminare.");
    EXPECT_EQ (p.session().adrCues.size(), cuesBefore);
    EXPECT_TRUE (p.undoSteps().empty());

    // With the filter on "Da registrare", CUE > skips the recorded cue; at the end it stays.
    parts (panel).stateBox.setSelectedId (2, juce::sendNotificationSync);
    t.settle();
    t.calls.located.clear();
    t.click (parts (panel).nextButton);
    EXPECT_EQ (p.selection().currentCue, c);
    t.click (parts (panel).nextButton);
    t.click (parts (panel).nextButton);
    EXPECT_EQ (p.selection().currentCue, d);
    EXPECT_EQ (t.calls.located, (std::vector<int> { c, d, d }));
    t.click (parts (panel).previousButton);
    EXPECT_EQ (p.selection().currentCue, c);
    (void) b;

    // REGISTRA CUE twice: record, then stop.
    t.click (parts (panel).recordButton);
    t.click (parts (panel).recordButton);
    EXPECT_EQ (t.calls.recorded, std::vector<int> { c });
    EXPECT_EQ (t.calls.stopRecording, 1);

    // REGISTRA SU writes the target track without a change message; a deleted track falls back.
    ChangeCounter changes (p);
    auto& box = parts (panel).recordTrackBox;
    EXPECT_EQ (box.getText(), "Traccia selezionata");
    box.setSelectedId (4, juce::sendNotificationSync);   // the third track
    t.settle();
    const int third = p.session().tracks[2].id;
    EXPECT_EQ (p.selection().adrTargetTrack, third);
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (box.getText(), "3  " + p.session().tracks[2].name);
    p.tracks().removeTrack (third);
    t.settle();
    EXPECT_EQ (box.getText(), "Traccia selezionata");

    // No cues at all.
    p.cues().removeCues ({ a, b, c, d });
    t.settle();
    parts (panel).stateBox.setSelectedId (1, juce::sendNotificationSync);
    t.settle();
    EXPECT_EQ (parts (panel).countLabel.getText(), "0 / 0 cue");
    EXPECT_EQ (parts (panel).detailCueId, 0);
    EXPECT_FALSE (parts (panel).characterEditor.isEnabled());
    EXPECT_FALSE (parts (panel).statusBox.isEnabled());
    EXPECT_TRUE (parts (panel).characterEditor.getText().isEmpty());
}

TEST (AdrPanel, RowPaintingAndNarrowLayout)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture t;
    const int a = t.addCue (1, 1, 2, "Anna", CueStatus::Approved);
    t.addCue (2, 3, 4, "Bruno");
    t.addCue (3, 5, 6, "Carla");
    t.p().selector().setCurrentCue (a);
    t.open();
    auto& panel = *t.panel;
    const auto& colours = theme::colourTable;

    // Backgrounds: the selected row blue at 0.35, then lane and laneAlt alternating.
    const auto image = paintedComponent (parts (panel).table, colours.bg);
    auto backgroundOf = [&] (int row) {
        const auto cell = parts (panel).table.getCellPosition (AdrPanel::lengthColumn, row, true);
        return image.getPixelAt (cell.getRight() - 3, cell.getY() + 2);
    };
    EXPECT_NEAR (paintedAlpha (backgroundOf (0), colours.lane, colours.blue), 0.35f, 0.02f);
    EXPECT_EQ (argb (backgroundOf (1)), argb (colours.laneAlt));
    EXPECT_EQ (argb (backgroundOf (2)), argb (colours.lane));

    // The state name keeps its colour on a selected row; the other texts turn white.
    auto brightest = [&] (int row, int column) {
        const auto cell = parts (panel).table.getCellPosition (column, row, true);
        juce::Colour best = backgroundOf (row);
        for (int y = cell.getY(); y < cell.getBottom(); ++y)
            for (int x = cell.getX(); x < cell.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = c;
        return best;
    };
    EXPECT_EQ (argb (brightest (0, AdrPanel::lengthColumn)), argb (juce::Colours::white));
    EXPECT_EQ (argb (brightest (0, AdrPanel::stateColumn)), argb (colours.green)) << "Approvato in green";

    // Narrower than the toolbar: the last buttons shrink to nothing instead of overlapping.
    panel.setSize (600, 640);
    EXPECT_EQ (parts (panel).bwfButton.getWidth(), 0);
    EXPECT_LE (parts (panel).settingsButton.getRight(), 590);
    EXPECT_EQ (parts (panel).detailsArea, juce::Rectangle<int> (0, 640 - 278, 600, 278));
}

// Keyboard focus belongs to the display: other tests' windows would take it, so these run alone.
TEST (AdrPanelFocus, TypingSurvivesChangesAndCellsEditInPlace)
{
    QUILLORY_REQUIRE_DISPLAY()
    PanelFixture t;
    const int a = t.addCue (1, 2.0, 5.2, "Anna");
    const int b = t.addCue (2, 20.0, 22.0, "Bruno");
    t.p().cues().findCue (a)->dialogue = "a\r\nb";
    t.p().selector().setCurrentCue (b);
    t.open();
    auto& panel = *t.panel;

    // Typing in NOTE survives a change message; the other editors follow the cue.
    parts (panel).notesEditor.grabKeyboardFocus();
    parts (panel).notesEditor.setText ("in corso", juce::dontSendNotification);
    t.p().cues().editCue (b, [] (AdrCue& c) { c.scene = "12"; c.notes = "dal modello"; });
    t.settle();
    EXPECT_EQ (parts (panel).notesEditor.getText(), "in corso");
    EXPECT_EQ (parts (panel).sceneEditor.getText(), "12");

    // The dialogue cell edits in place on a double click; Return commits one line.
    parts (panel).table.grabKeyboardFocus();
    t.settle();
    EXPECT_EQ (t.p().cues().findCue (b)->notes, "in corso") << "leaving the editor commits it";
    auto* cell = dynamic_cast<juce::Label*> (parts (panel).table.getCellComponent (AdrPanel::dialogueColumn, 0));
    ASSERT_NE (cell, nullptr);
    t.doubleClick (*cell, cell->getLocalBounds().toFloat().getCentre());
    auto* editor = cell->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr) << "a double click opens the editor";
    editor->setText ("nuova battuta", juce::dontSendNotification);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    t.settle();
    EXPECT_EQ (t.p().cues().findCue (a)->dialogue, "nuova battuta");
}
