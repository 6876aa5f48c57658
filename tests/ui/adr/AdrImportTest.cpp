// Parsed cue lists turned into cues, and the import dialog that asks how: real readers on
// texts written here, a real project, the dialog in its window answered through the seam.

#include "adr/CueImport.h"
#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/adr/AdrImportDialog.h"
#include "ui/dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vesk;
using namespace vesk::test;

namespace
{
// One second in samples at the 48000 Hz that convert passes to toCues; 64-bit, so that positions
// hours into a session do not overflow.
constexpr juce::int64 sec = 48000;

/** A Pro Tools session text at 25 fps with one marker per (number, location). */
juce::String proToolsText (const juce::String& start, std::initializer_list<std::pair<const char*, const char*>> markers)
{
    // The TIME REFERENCE column is 0 for every marker, so the positions the tests expect can come
    // only from LOCATION. Name and comment are built to be taken apart: "Cue 1 - ANNA" yields the
    // character ANNA, "SCENE: 4" the scene 4.
    juce::String text;
    text << "SESSION NAME:\tFilm\nSAMPLE RATE:\t48000.000000\nSESSION START TIMECODE:\t" << start
         << "\nTIMECODE FORMAT:\t25 Frame\n\n\nM A R K E R S  L I S T I N G\n"
         << "#   \tLOCATION     \tTIME REFERENCE    \tUNITS    \tNAME     \tCOMMENTS\n";
    for (auto [number, location] : markers)
        text << number << "\t" << location << "\t0\tSamples\tCue " << number << " - ANNA\tSCENE: 4\n";
    return text;
}

// Runs a text through parseCueList and toCues against a real project, without the dialog. Each
// test chooses the session start and the default duration for each conversion.
struct ToCuesFixture
{
    ToCuesFixture()
    {
        test::setSetting (*f.project, &SessionSettings::tcFormat, 2);   // 25 fps
    }

    std::vector<AdrCue> convert (const juce::String& text, double start, double defaultSeconds = 4.0)
    {
        // The start is a project setting, so it has to be in place before toCues reads the
        // project. Messages are cleared so that a test calling convert twice sees those of the
        // last conversion alone.
        test::setSetting (*f.project, &SessionSettings::tcStart, start);
        messages.clear();
        return adr::toCues (adr::parseCueList (text), *f.project, 48000.0, defaultSeconds, messages);
    }

    PublishingProject f;
    juce::StringArray messages;
};
} // namespace

TEST (AdrToCues, AbsoluteTimecodesCountFromTheSessionStart)
{
    ToCuesFixture fx;
    // With the start at 3600 s the first marker lies at 3610 - 3600 = 10 s; the second, at 3599 s,
    // would be at -1 s and is left out with a message naming its cue.
    const auto text = proToolsText ("01:00:00:00", { { "1", "01:00:10:00" }, { "7", "00:59:59:00" } });

    auto cues = fx.convert (text, 3600.0);
    ASSERT_EQ (cues.size(), 1u);
    EXPECT_EQ (cues[0].in, 10 * sec);
    EXPECT_EQ (cues[0].out, 14 * sec) << "no out point: the default duration";
    EXPECT_EQ (cues[0].number, 1);
    EXPECT_EQ (cues[0].character, "ANNA");
    EXPECT_EQ (cues[0].scene, "4");
    EXPECT_EQ (cues[0].id, 0);
    EXPECT_EQ (cues[0].status, (int) CueStatus::ToRecord);
    EXPECT_EQ (fx.messages, juce::StringArray ("cue 7: cade prima dell'inizio della sessione (controlla l'inizio timecode)"));

    // The start moved a minute earlier: both markers land, the first at 70 s.
    cues = fx.convert (text, 3540.0);
    // Now 3610 - 3540 = 70 s and 3599 - 3540 = 59 s. The later marker comes first because the cues
    // are not sorted by time.
    ASSERT_EQ (cues.size(), 2u);
    EXPECT_EQ (cues[0].in, 70 * sec);
    EXPECT_EQ (cues[1].in, 59 * sec) << "file order is kept";
    EXPECT_TRUE (fx.messages.isEmpty());
}

TEST (AdrToCues, OutPointsNumbersAndDurations)
{
    // Each row tries one irregularity. With 2.5 s as the default duration, a missing or unusable
    // out point lands 2.5 * 48000 = 120000 samples after the in point.
    ToCuesFixture fx;
    const juce::String table = "Cue,Personaggio,In,Out\n"
                               "1,ANNA,01:00:01:00,01:00:03:29\n"     // frame 29 does not exist at 25 fps
                               "2,MARCO,01:00:05:00,01:00:04:00\n"    // out before in
                               "12A,ANNA,01:00:08:00,01:00:09:12\n"
                               "123456789012,ANNA,01:00:20:00,01:00:20:29\n"
                               ",MARCO,01:00:30:00,\n"
                               "9,ANNA,01:00:40:27,\n";

    const auto cues = fx.convert (table, 3600.0, 2.5);
    // Six rows give five cues: the last row's in point has frame 27, which 25 fps does not have,
    // and without an in point there is nowhere to place the cue.
    ASSERT_EQ (cues.size(), 5u);

    struct Expected { int number; juce::int64 in, out; };
    // Row 12A keeps the digits before its letter and has a valid out point: 12 frames of 25 are
    // 0.48 s, or 23040 samples past the ninth second. A blank number becomes 0, like the oversized
    // one.
    const Expected expected[] = {
        { 1, 1 * sec, 1 * sec + 120000 },
        { 2, 5 * sec, 5 * sec + 120000 },
        { 12, 8 * sec, 9 * sec + 23040 },
        { 0, 20 * sec, 20 * sec + 120000 },   // a number too long for an int is none
        { 0, 30 * sec, 30 * sec + 120000 },
    };
    for (size_t i = 0; i < cues.size(); ++i)
    {
        EXPECT_EQ (cues[i].number, expected[i].number) << i;
        EXPECT_EQ (cues[i].in, expected[i].in) << i;
        EXPECT_EQ (cues[i].out, expected[i].out) << i;
    }

    ASSERT_EQ (fx.messages.size(), 2);
    EXPECT_EQ (fx.messages[0], "cue 9: timecode di ingresso non valido (01:00:40:27)");
    // The two counted are the rows whose out point ends in frame 29. Cue 2, whose out point is
    // readable but before its in point, gets the default duration without being counted, and so
    // does the row with no out point.
    EXPECT_EQ (fx.messages[1], "2 cue hanno un timecode di uscita non valido nel formato scelto (primo: cue 1 (01:00:03:29)): "
                               "per quelli e' stata usata la durata predefinita. Controlla il formato timecode: i fotogrammi "
                               "del file potrebbero superare quelli del formato.");
}

// A cue 245,000 years out was placed without a word.
TEST (AdrToCues, CuesBeyond48HoursAreLeftOutAndCounted)
{
    ToCuesFixture fx;
    // Start 0 makes time codes and timeline positions equal. Cue 4 begins within the 48 hours but
    // ends five seconds past them, so the limit applies to the out point too; cue 1 ends a minute
    // before it and stays.
    const juce::String table = "Cue,Personaggio,In,Out\n"
                               "1,ANNA,47:59:00:00,47:59:02:00\n"
                               "2,ANNA,2147483647:00:00:00,\n"
                               "3,MARCO,48:00:01:00,\n"
                               "4,MARCO,47:59:59:00,48:00:05:00\n";
    const auto cues = fx.convert (table, 0.0);
    ASSERT_EQ (cues.size(), 1u);
    EXPECT_EQ (cues[0].number, 1);
    // 172742 s * 48000 = 8291616000 samples, more than 32 bits hold; the product is 64-bit because
    // sec is.
    EXPECT_EQ (cues[0].out, (47 * 3600 + 59 * 60 + 2) * sec);
    EXPECT_EQ (fx.messages, juce::StringArray ("3 cue oltre le 48 ore della sessione: non inseriti."));

    // Clock times of subtitles, counted from the timeline's zero.
    const auto subtitles = fx.convert ("1\n100000:00:00,000 --> 100000:00:02,000\nANNA: Ciao\n\n"
                                       "2\n00:00:01,000 --> 00:00:02,000\nANNA: Ancora\n", 0.0);
    ASSERT_EQ (subtitles.size(), 1u);
    EXPECT_EQ (subtitles[0].dialogue, "Ancora");
    // A single cue takes the singular "inserito", where the three above took "inseriti".
    EXPECT_EQ (fx.messages, juce::StringArray ("1 cue oltre le 48 ore della sessione: non inserito."));
}

TEST (AdrToCues, SubtitlesStartFromTheTimelineZero)
{
    ToCuesFixture fx;
    // The session start of 3600 s must not be subtracted here: 2 s stays 2 s, and 3.5 s becomes
    // 168000 samples. The second subtitle ends before it starts, so it runs the default 4 s from 5
    // s to 9 s.
    const auto cues = fx.convert ("1\n00:00:02,000 --> 00:00:03,500\nCiao\n\n2\n00:00:05,000 --> 00:00:04,000\nNo\n", 3600.0);
    ASSERT_EQ (cues.size(), 2u);
    EXPECT_EQ (cues[0].in, 2 * sec);
    EXPECT_EQ (cues[0].out, 168000);
    EXPECT_EQ (cues[1].in, 5 * sec);
    EXPECT_EQ (cues[1].out, 9 * sec) << "an out before the in: the default duration";
    EXPECT_TRUE (fx.messages.isEmpty());
}

//==============================================================================
namespace
{
/** The dialog in a dialog window as the main window launches it, with its values caught. */
struct DialogFixture
{
    explicit DialogFixture (const juce::String& text)
    {
        // The callback writes into this fixture, so the dialog must not outlive it. The count sits
        // beside the values so that a test can tell one delivery from several.
        auto dialog = std::make_unique<AdrImportDialog> (*f.project, adr::parseCueList (text),
                                                         [this] (const AdrImportDialog::Values& v) { ++calls; values = v; });
        dialog->setSize (560, 536);
        window = dialogs::launchWindow (std::move (dialog), "Importa cue ZEV", nullptr);
        runPostedMessageChain();
    }

    ~DialogFixture()
    {
        // This body runs before the members are destroyed, so a dialog still open goes while the
        // project it refers to exists. If the window has already closed, the pointer is null and
        // the delete does nothing.
        delete window.getComponent();
    }

    // Null once the window has gone, so tests check it before use. A pointer taken from it is good
    // only while the window stays open.
    AdrImportDialog* dialog() const
    {
        return window == nullptr ? nullptr : dynamic_cast<AdrImportDialog*> (window->getContentComponent());
    }

    PublishingProject f;
    // Being a member, the seam is in place before the constructor body launches the window, and it
    // records the message boxes in the order they appear.
    dialogs::TestSeam seam;
    juce::Component::SafePointer<juce::DialogWindow> window;
    std::optional<AdrImportDialog::Values> values;
    int calls = 0;
};

// Three cues but two characters, since "anna " differs from ANNA only in case and a trailing
// space. Frame 29 in the first out point rules out 25 fps, which makes the dialog suggest another
// format.
const juce::String threeCharacters = "Cue,Personaggio,In,Out\n"
                                     "1,ANNA,01:00:01:00,01:00:02:29\n"
                                     "2,anna ,01:00:03:00,\n"
                                     "3,MARCO,01:00:05:00,\n";
} // namespace

TEST (AdrImportDialog, ShowsWhatWasReadAndProposesTheControls)
{
    QUILLORY_REQUIRE_DISPLAY()
    {
        DialogFixture fx (threeCharacters);
        auto* d = fx.dialog();
        ASSERT_NE (d, nullptr);

        const auto info = d->infoLabel.getText();
        EXPECT_TRUE (info.startsWith (juce::String ("Formato riconosciuto: ") + adr::tableFormatName + "\nCue trovati: 3\n\n"))
            << info;
        EXPECT_TRUE (info.contains ("\n\nNel file i fotogrammi arrivano fino a 29: non sono compatibili con 25 fps. Ho scelto 30 fps;"))
            << info;
        EXPECT_EQ (d->formatBox.getSelectedId(), 6) << "the suggested format, 30 fps";
        EXPECT_EQ (d->startEditor.getText(), "00:00:00:00") << "the session's own start without one in the file";
        EXPECT_EQ (d->durationEditor.getText(), "4.0");
        EXPECT_EQ (d->whatBox.getSelectedId(), (int) AdrImportDialog::cuesOnly);
        EXPECT_TRUE (d->replaceToggle.getToggleState()) << "no cues in the session";
        EXPECT_TRUE (d->characterTracksToggle.getToggleState()) << "ANNA and MARCO (anna is ANNA)";

        // The layout at the size the main window gives it.
        d->setSize (560, 536);
        // The buttons keep 18 pixels from the right and bottom edges: 442 + 100 = 560 - 18 and 484
        // + 34 = 536 - 18. Import ends at 434, 8 pixels before Cancel.
        EXPECT_EQ (d->cancelButton.getBounds(), juce::Rectangle<int> (442, 484, 100, 34));
        EXPECT_EQ (d->importButton.getBounds(), juce::Rectangle<int> (324, 484, 110, 34));
        EXPECT_EQ (d->startEditor.getBounds(), juce::Rectangle<int> (248, 240, 294, 28));
        EXPECT_EQ (d->characterTracksToggle.getBounds(), juce::Rectangle<int> (18, 336, 524, 24));

        // The synchronous notification runs the box's change handling before the next line, so the
        // toggles can be checked without running the message loop.
        d->whatBox.setSelectedId (AdrImportDialog::markersOnly, juce::sendNotificationSync);
        EXPECT_FALSE (d->replaceToggle.isEnabled());
        EXPECT_FALSE (d->characterTracksToggle.isEnabled());
        d->whatBox.setSelectedId (AdrImportDialog::cuesAndMarkers, juce::sendNotificationSync);
        EXPECT_TRUE (d->replaceToggle.isEnabled());
        EXPECT_TRUE (d->characterTracksToggle.isEnabled());
    }

    // A session with cues, one character, a file that declares its start and format.
    {
        PublishingProject f;
        f.project->cues().addCue ({});
        // Never shown in a window and never clicked, so a null callback will do. One cue in the
        // session turns the replace proposal off, and a single character turns off the one for
        // character tracks.
        const AdrImportDialog d (*f.project, adr::parseCueList (proToolsText ("01:00:00:00", { { "1", "01:00:10:00" } })), nullptr);
        EXPECT_FALSE (d.replaceToggle.getToggleState());
        EXPECT_FALSE (d.characterTracksToggle.getToggleState());
        EXPECT_EQ (d.startEditor.getText(), "01:00:00:00");
        EXPECT_FALSE (d.infoLabel.getText().contains ("Nel file i fotogrammi"));
        EXPECT_TRUE (d.infoLabel.getText().contains ("\nInizio sessione dichiarato dal file: 01:00:00:00\n\n"));
    }
}

TEST (AdrImportDialog, SaysHowTheFilesTimesArePlaced)
{
    const juce::String absolute = "I timecode del file sono assoluti";
    const juce::String relative = "I tempi del file contano dall'inizio della timeline";
    struct Case
    {
        const char* name;
        juce::String text;
        bool fromTimelineStart;
    };
    const Case cases[] = {
        { "SRT", "1\n00:00:02,000 --> 00:00:03,500\nCiao\n", true },
        { "WebVTT", "WEBVTT\n\n00:00:02.000 --> 00:00:03.500\nCiao\n", true },
        { "table of time codes", threeCharacters, false },
        { "Pro Tools", proToolsText ("01:00:00:00", { { "1", "01:00:10:00" } }), false },
    };
    for (const auto& c : cases)
    {
        PublishingProject f;
        const AdrImportDialog d (*f.project, adr::parseCueList (c.text), nullptr);
        const auto info = d.infoLabel.getText();
        // Checking both sentences against the same flag shows that exactly one of them appears: a
        // file must not be described both ways, nor left without an explanation.
        EXPECT_EQ (info.contains (relative), c.fromTimelineStart) << c.name << ": " << info;
        EXPECT_EQ (info.contains (absolute), ! c.fromTimelineStart) << c.name << ": " << info;
    }
}

TEST (AdrImportDialog, ImportHandsOverTheValuesAfterTheWindowHasGone)
{
    QUILLORY_REQUIRE_DISPLAY()
    struct Case { const char* duration; double seconds; int choice; bool cues, markers; };
    // The duration is held between 0.5 and 60 seconds: empty and "0" rise to 0.5, "120" drops to
    // 60. "2,5" shows that a decimal comma is read like a point.
    const Case cases[] = {
        { "", 0.5, AdrImportDialog::cuesOnly, true, false },
        { "0", 0.5, AdrImportDialog::cuesAndMarkers, true, true },
        { "120", 60.0, AdrImportDialog::markersOnly, false, true },
        { "2,5", 2.5, AdrImportDialog::cuesOnly, true, false },
    };
    for (auto& c : cases)
    {
        // A fresh fixture for each case, since a successful import closes the window and takes the
        // dialog with it; d is not used after the click.
        DialogFixture fx (threeCharacters);
        auto* d = fx.dialog();
        ASSERT_NE (d, nullptr);
        d->formatBox.setSelectedId (3, juce::sendNotificationSync);
        d->startEditor.setText ("00:59:00:00", false);
        d->durationEditor.setText (c.duration, false);
        d->whatBox.setSelectedId (c.choice, juce::sendNotificationSync);

        // triggerClick posts the click instead of running it, so the loop has to turn before the
        // values can arrive.
        d->importButton.triggerClick();
        runMessageLoopUntil ([&] { return fx.calls > 0; }, 2000);

        // An assertion rather than an expectation: the lines below dereference values, which is
        // empty if the callback did not run.
        ASSERT_EQ (fx.calls, 1) << c.duration;
        EXPECT_EQ (fx.window, nullptr) << "the window closed before the values arrived";
        // Box ids are one above the setting's index: id 3 chosen above is format 2, 25 fps. The
        // start 00:59:00:00 is 59 * 60 = 3540 s.
        EXPECT_EQ (fx.values->tcFormat, 2);
        EXPECT_DOUBLE_EQ (fx.values->sessionStart, 3540.0);
        EXPECT_DOUBLE_EQ (fx.values->defaultSeconds, c.seconds) << c.duration;
        EXPECT_TRUE (fx.values->replace);
        EXPECT_EQ (fx.values->importCues, c.cues);
        EXPECT_EQ (fx.values->importMarkers, c.markers);
        EXPECT_EQ (fx.values->makeCharacterTracks, c.cues) << "the toggle is on, but not for markers only";
    }
}

TEST (AdrImportDialog, AnUnreadableStartKeepsItOpenAndCancelChangesNothing)
{
    QUILLORY_REQUIRE_DISPLAY()
    DialogFixture fx (threeCharacters);
    auto* d = fx.dialog();
    ASSERT_NE (d, nullptr);

    // The frames field is missing. Import must answer with a warning, deliver nothing and leave
    // the dialog open and modal, so that the text can be corrected.
    d->startEditor.setText ("01:00:00", false);
    d->importButton.triggerClick();
    runMessageLoopUntil ([&] { return ! fx.seam.boxes.empty(); }, 10000);
    ASSERT_TRUE (runPostedMessageChain());
    ASSERT_EQ (fx.seam.boxes.size(), 1u);
    EXPECT_EQ (fx.seam.boxes[0].title, "Timecode non valido");
    EXPECT_EQ (fx.seam.boxes[0].message, "Scrivi l'inizio sessione come ore:minuti:secondi:fotogrammi, per esempio 01:00:00:00.");
    EXPECT_EQ (fx.seam.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    ASSERT_NE (fx.window, nullptr);
    EXPECT_TRUE (fx.window->isCurrentlyModal());
    EXPECT_EQ (fx.calls, 0);

    // At 25 fps frame 25 does not exist either.
    d->formatBox.setSelectedId (3, juce::sendNotificationSync);
    // Frames at 25 fps run from 0 to 24, so this text has the right shape but still names no time.
    // The seam keeps the first box, hence the wait for a second one.
    d->startEditor.setText ("01:00:00:25", false);
    d->importButton.triggerClick();
    runMessageLoopUntil ([&] { return fx.seam.boxes.size() > 1; }, 10000);
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (fx.seam.boxes.size(), 2u);
    EXPECT_NE (fx.window, nullptr);

    d->cancelButton.triggerClick();
    // Cancel is also posted, so the test waits for the window pointer to turn null before checking
    // that no values were handed over.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return fx.window == nullptr; }, 30000));
    EXPECT_EQ (fx.calls, 0);
}
