// The media pool on sessions of WAV files the tests write: its rows and summary, the
// selection it makes, the 24-bit copies that take a file's place, and the media folder's
// unused files offered for the trash (the question answered through the dialogs' seam,
// the trash under a temporary XDG_DATA_HOME).

#include "model/Project.h"
#include "support/ChildProcesses.h"
#include "support/DataHome.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"
#include "ui/media/PoolComponent.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Serves as the project's rate and as the factor from seconds to samples: 12 s are 576000 samples,
// 0.1 s are 4800.
constexpr double rate = 48000.0;

/** A project, its media folder and a pool on them whose messages are kept. */
struct Pool
{
    // The members are built before this body runs, so project is constructed on formats while that
    // is still empty. Registering here comes before a test reads or writes audio through it. The
    // session starts with two tracks, which the tests address as 0 and 1.
    Pool()
    {
        formats.registerBasicFormats();
        fieldsOf (project).session.tracks.resize (2);
    }

    /** Adds a clip of asset to track at a free place; returns its id. */
    juce::int64 addClip (int track, std::shared_ptr<Asset> asset)
    {
        // Taking the id from the project's own counter, and moving the counter on, keeps two added
        // clips from sharing an id. The tests compare selections by these ids.
        const auto id = fieldsOf (project).nextClipId++;
        auto& clips = fieldsOf (project).session.tracks[(size_t) track].clips;
        // Clip starts are ten seconds apart, counted from the clips already on the track: the
        // first starts at 0, the third at 2 * 10 * 48000 = 960000 samples.
        clips.push_back (makeClip (id, asset, (juce::int64) clips.size() * 10 * (juce::int64) rate, asset->getLength()));
        return id;
    }

    // Called once the clips are in place: they were written straight into the session's fields,
    // and the commit comes before the pool is built on the project. The reference stays good until
    // the pool member is reset or replaced.
    PoolComponent& open()
    {
        project.commit();
        // The callbacks capture this, so the struct must stay where it is while the component
        // lives. The media folder is read at the time of the call, so a test may point media
        // elsewhere after construction.
        pool = std::make_unique<PoolComponent> (project, [this] { return media; }, [this] { ++relinks; },
                                                [this] (juce::String text) { messages.add (text); });
        return *pool;
    }

    // Declared ahead of project, which is constructed with it, and so also destroyed after it.
    juce::AudioFormatManager formats;
    Project project { formats, rate };
    // Just a path: nothing is created on disk here, and a test that needs the folder has to make
    // it.
    juce::File media = scratchFolder().getChildFile ("Registrazioni");
    juce::StringArray messages;
    int relinks = 0;
    // Declared last so that it is destroyed first, while the project, folder and messages its
    // callbacks reach still exist. A test can reset it to stand for a closed pool.
    std::unique_ptr<PoolComponent> pool;
};

// Builds an asset for a file that is gone: the missing flag is set by hand, and length (in
// samples) and channels are what the pool can still show. No audio is put in its buffer.
std::shared_ptr<Asset> missingAsset (const juce::String& name, juce::int64 length, int channels)
{
    auto asset = std::make_shared<Asset>();
    asset->file = juce::File ("/gone").getChildFile (name + ".wav");
    asset->name = name;
    asset->missing = true;
    asset->length = length;
    asset->channels = channels;
    return asset;
}

// Writes a sine whose amplitude depends on the channel, 0.3 on the first and 0.4 on the second, so
// a comparison of samples also notices swapped channels. The result can be null, which a caller
// has to check before using it.
std::shared_ptr<Asset> fileAsset (juce::AudioFormatManager& formats, const juce::File& file, double seconds, int channels)
{
    return writtenAsset (formats, file, [] (int ch, juce::int64 i) { return (0.3f + 0.1f * (float) ch) * (float) std::sin (0.01 * (double) i); },
                         (juce::int64) (seconds * rate), channels, 24);
}
} // namespace

// The rows follow a walk over the tracks: the clips of a track first, then its frozen render, with
// an asset already met adding its clip to the existing row. Here that gives Dialogo, Vecchio, then
// Dialogo_freeze.
TEST (PoolComponent, ListsEachAssetOnceWithItsClipsLengthAndState)
{
    Pool p;
    const auto folder = scratchFolder();
    const auto dialogue = fileAsset (p.formats, folder.getChildFile ("Dialogo.wav"), 12.0, 2);
    const auto frozen = fileAsset (p.formats, folder.getChildFile ("Dialogo_freeze.wav"), 6.0, 1);
    ASSERT_NE (dialogue, nullptr);
    ASSERT_NE (frozen, nullptr);
    const auto gone = missingAsset ("Vecchio", (juce::int64) (12 * rate), 1);

    const auto first = p.addClip (0, dialogue);
    const auto missingClip = p.addClip (0, gone);
    const auto second = p.addClip (1, dialogue);
    // No clip refers to this render, so its row exists only through the track and shows 0 clips.
    fieldsOf (p.project).session.tracks[1].frozen = frozen;
    auto& pool = p.open();

    ASSERT_EQ (pool.getNumRows(), 3) << "two clips of one file make one row";
    const auto& entries = pool.getEntries();
    EXPECT_EQ (entries[0].asset, dialogue);
    // The ids come in the order of the walk, track 0 before track 1, although the missing clip was
    // added between the two.
    EXPECT_EQ (entries[0].clipIds, (std::vector<juce::int64> { first, second }));
    EXPECT_EQ (entries[1].clipIds, std::vector<juce::int64> { missingClip });
    EXPECT_EQ (entries[2].asset, frozen);

    // Columns are numbered from 1, hence the column - 1 below: name, clips, length, channels,
    // state and path.
    const juce::StringArray expected[] = {
        { "Dialogo", "2", "0:12.00", "2", "ok", folder.getChildFile ("Dialogo.wav").getFullPathName() },
        { "Vecchio", "1", "0:12.00", "1", "MANCANTE", "/gone/Vecchio.wav" },
        { "Dialogo_freeze", "0", "0:06.00", "1", "ok", folder.getChildFile ("Dialogo_freeze.wav").getFullPathName() },
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column <= 6; ++column)
            EXPECT_EQ (pool.cellText (row, column), expected[row][column - 1]) << row << " " << column;
    // The total counts a file once, however many clips use it: 12 + 12 + 6 = 30 s, which is 0.5
    // minutes. Counting Dialogo per clip would give 42 s and read 0.7.
    EXPECT_EQ (pool.summary.getText(), "3 file, 0.5 minuti in tutto, 1 mancante");

    // "MANCANTE" is painted in the accent colour, "ok" is not.
    const auto& c = theme::colourTable;
    for (const auto& [shownRow, accentShown] : { std::pair (1, true), std::pair (0, false) })
    {
        // A lambda cannot capture a structured binding before C++20, so the row is copied to a
        // plain variable first.
        const int row = shownRow;
        const auto cell = paintedImage (110, 22, c.lane, [&] (juce::Graphics& g) { pool.paintCell (g, row, 5, 110, 22, false); });
        // A handful of pixels near the accent is tolerated, so the check does not hang on the
        // edges of the antialiased text.
        EXPECT_EQ (areaPixelsNear (cell, cell.getBounds(), c.accent) > 5, accentShown) << row;
    }

    // A change of the project rescans it: an asset held only in memory.
    p.addClip (1, makeAsset ("Generato", 48000));
    // An empty file is what makes the asset count as held in memory: the state reads "in memoria"
    // and the path column stays blank.
    fieldsOf (p.project).session.tracks[1].clips.back().asset->file = juce::File();
    p.project.commit();
    // The commit does not have to rescan the pool before it returns; the new row is awaited
    // through the message loop.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return pool.getNumRows() == 4; }, 30000));
    EXPECT_EQ (pool.cellText (2, 1), "Generato") << "after the clips of its track, before the track's frozen render";
    EXPECT_EQ (pool.cellText (2, 5), "in memoria");
    EXPECT_EQ (pool.cellText (2, 6), "");
    EXPECT_EQ (pool.cellText (3, 1), "Dialogo_freeze");
}

// The length is rounded to hundredths before it is split into minutes and seconds, so a carry
// reaches the minutes.
TEST (PoolComponent, DurationsReadMinutesSecondsAndHundredths)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // 59.999 s are 2879952 samples, or 5999.9 hundredths; rounded to 6000 they read 1:00.00, not
    // 0:60.00. 0.004 s are 0.4 hundredths and round down to nothing. Minutes do not roll over into
    // hours, so 3600 s read 60:00.00.
    for (const auto& c : { Case { 65.2, "1:05.20" }, Case { 0.0, "0:00.00" }, Case { 9.999, "0:10.00" }, Case { 59.999, "1:00.00" },
                           Case { 3600.0, "60:00.00" }, Case { 0.004, "0:00.00" } })
        EXPECT_EQ (PoolComponent::formatDuration ((juce::int64) std::llround (c.seconds * rate), rate), c.text) << c.seconds;
}

// Rows map to clips through the ids stored in their entries, so one row selects clips on both
// tracks.
TEST (PoolComponent, SelectClipsSelectsEveryClipOfTheChosenFiles)
{
    Pool p;
    const auto a = makeAsset ("A", 4800);
    const auto b = makeAsset ("B", 4800);
    const auto a1 = p.addClip (0, a);
    const auto b1 = p.addClip (0, b);
    const auto a2 = p.addClip (1, a);
    auto& pool = p.open();
    // Starts from a clip of the other file, to show that the command replaces the selection
    // instead of adding to it.
    p.project.selector().setSelectedClips ({ b1 });
    ChangeCounter changes (p.project);

    pool.table.selectRow (0);
    pool.selectButton.triggerClick();
    // triggerClick posts its click as a message, so nothing has happened until the loop has run.
    // The direct call to selectClips further down needs no such wait.
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (p.project.selection().clips, (std::set<juce::int64> { a1, a2 }));
    EXPECT_GT (changes.count, 0) << "the timeline hears of it";

    pool.table.selectRangeOfRows (0, 1);
    pool.selectClips();
    EXPECT_EQ (p.project.selection().clips, (std::set<juce::int64> { a1, a2, b1 }));

    pool.relinkButton.triggerClick();
    // The result of the wait is left unchecked because the count below fails anyway if no call
    // came. Running the posted messages afterwards gives a second, unwanted call the chance to
    // show up.
    runMessageLoopUntil ([&] { return p.relinks > 0; }, 10000);
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (p.relinks, 1) << "RICOLLEGA... asks for the relink command";
}

// The conversion writes a new file in the media folder, then swaps the asset in the clips; the
// source file and its asset stay, which is what undo returns to.
TEST (PoolComponent, AConvertedCopyTakesTheFilesPlaceInEveryClipUntilUndone)
{
    Pool p;
    const auto take = fileAsset (p.formats, scratchFolder().getChildFile ("Take.wav"), 1.0, 2);
    ASSERT_NE (take, nullptr);
    ASSERT_TRUE (p.media.createDirectory());
    // Occupies the first name the copy would take, so the conversion has to move on to
    // Take_24bit2.wav and leave this file's text alone.
    ASSERT_TRUE (p.media.getChildFile ("Take_24bit.wav").replaceWithText ("an earlier copy"));
    p.addClip (0, take);
    p.addClip (1, take);
    auto& pool = p.open();

    pool.table.selectRow (0);
    pool.convertButton.triggerClick();
    const auto copy = p.media.getChildFile ("Take_24bit2.wav");
    // The swapped asset is the sign that the work is done: the copy is read only after this, when
    // it has to be complete.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.project.session().tracks[0].clips[0].asset != take; }, 30000));
    EXPECT_TRUE (p.messages.isEmpty()) << p.messages.joinIntoString ("|");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_EQ (p.media.getChildFile ("Take_24bit.wav").loadFileAsString(), "an earlier copy");

    std::unique_ptr<juce::AudioFormatReader> reader (p.formats.createReaderFor (copy));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, rate);
    ASSERT_EQ (reader->numChannels, 2u);
    ASSERT_EQ (reader->lengthInSamples, take->getLength());
    juce::AudioBuffer<float> written (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&written, 0, written.getNumSamples(), 0, true, true));
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < written.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (written.getSample (ch, i) - take->buffer.getSample (ch, i)));
    // 8388608 is 2 to the power 23, so the bound is one step of a signed 24-bit sample at full
    // scale 1.0.
    EXPECT_LE (worst, 1.0f / 8388608.0f) << "within 24-bit quantisation";

    const auto& tracks = p.project.session().tracks;
    const auto converted = tracks[0].clips[0].asset;
    EXPECT_EQ (converted->file, copy);
    EXPECT_EQ (converted->name, "Take") << "the old display name";
    EXPECT_EQ (tracks[1].clips[0].asset, converted) << "every clip uses it";
    EXPECT_EQ (tracks[0].clips[0].length, take->getLength());

    // A single undo must bring back the old asset on both tracks, so the replacement has to be one
    // step however many clips it touches.
    p.project.undo();
    EXPECT_EQ (p.project.session().tracks[0].clips[0].asset, take);
    EXPECT_EQ (p.project.session().tracks[1].clips[0].asset, take);
}

// Both cases call convertSelected directly and look at the messages without running the loop, so
// these failures have to be reported before the call returns. An empty undo list shows that no
// edit was recorded.
TEST (PoolComponent, EveryConversionFailureIsReportedAndReplacesNothing)
{
    {
        Pool p;
        p.addClip (0, missingAsset ("Perso", 48000, 1));
        auto& pool = p.open();
        pool.table.selectRow (0);
        pool.convertSelected();
        EXPECT_EQ (p.messages, juce::StringArray { "Il file non e' disponibile." });
        EXPECT_TRUE (p.project.undoSteps().empty());
        // The listing is empty both when the folder was never created and when it was created but
        // holds nothing, so either passes.
        EXPECT_TRUE (p.media.findChildFiles (juce::File::findFiles, false).isEmpty());
    }
    {
        // A missing file, and a media folder that cannot exist (a file stands in its place).
        Pool p;
        // A regular file as parent makes creating the folder fail for every user, root included,
        // which removing write permission would not do.
        const auto blocker = scratchFolder().getChildFile ("blocker");
        ASSERT_TRUE (blocker.replaceWithText ("x"));
        p.media = blocker.getChildFile ("Registrazioni");
        const auto good = makeAsset ("Buono", 4800);
        p.addClip (0, missingAsset ("Perso", 48000, 1));
        p.addClip (1, good);
        auto& pool = p.open();
        pool.table.selectRangeOfRows (0, 1);
        pool.convertSelected();
        // The failures of one run are gathered into a single message with a line per file, in row
        // order, instead of one message per file.
        ASSERT_EQ (p.messages.size(), 1);
        const auto lines = juce::StringArray::fromLines (p.messages[0]);
        ASSERT_EQ (lines.size(), 2) << p.messages[0];
        EXPECT_EQ (lines[0], "Il file non e' disponibile.");
        EXPECT_EQ (lines[1], "Impossibile scrivere " + p.media.getChildFile ("Buono_24bit.wav").getFullPathName());
        EXPECT_EQ (p.project.session().tracks[1].clips[0].asset, good);
        EXPECT_TRUE (p.project.undoSteps().empty());
    }
}

// Unused means an audio file directly in the media folder that neither a clip nor a stored track
// version refers to. The test follows such files from the question through the answer to the
// trash, then asks again with none left.
TEST (PoolComponent, UnusedFilesOfTheMediaFolderGoToTheTrash)
{
    const auto data = scratchFolder().getChildFile ("data");
    const DataHome home (data.getFullPathName().toRawUTF8());
    const auto trash = data.getChildFile ("Trash");
    Pool p;
    ASSERT_TRUE (p.media.getChildFile ("sub").createDirectory());
    for (int i = 1; i <= 19; ++i)
        ASSERT_TRUE (p.media.getChildFile ("Scarto_" + juce::String (i).paddedLeft ('0', 2) + ".wav").replaceWithText ("take"));
    // The first is offered because the extension is matched without regard to case. The other
    // three are left out: one lies in a subfolder, one is hidden, one is not audio.
    for (const char* name : { "Ripresa.FLAC", "sub/Nel_sottocartella.wav", ".nascosto.wav", "note.txt" })
        ASSERT_TRUE (p.media.getChildFile (name).replaceWithText ("x"));
    // One file a clip uses, one a stored version of a track uses.
    p.addClip (0, fileAsset (p.formats, p.media.getChildFile ("Usato.wav"), 0.1, 1));
    TrackVersion version;
    version.clips.push_back (makeClip (99, fileAsset (p.formats, p.media.getChildFile ("Versione.aiff"), 0.1, 1), 0, 4800));
    // The version's clip is not among the track's current clips, yet its file must count as used,
    // or going back to that version would find its audio in the trash.
    fieldsOf (p.project).session.tracks[1].versions.push_back (version);
    auto& pool = p.open();

    dialogs::TestSeam seam;
    seam.answer = [&] (const dialogs::Question&) {
        // A file that goes missing before the answer cannot be trashed.
        p.media.getChildFile ("Scarto_19.wav").deleteFile();
        // The answer is the index of the button, so 0 is "Metti nel cestino" and 1 is "Annulla".
        return 0;
    };
    pool.unusedButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.messages.isEmpty(); }, 30000));

    ASSERT_EQ (seam.questions.size(), 1u);
    const auto& question = seam.questions[0];
    EXPECT_EQ (question.title, "File non usati");
    EXPECT_EQ (question.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (question.buttons, (juce::StringArray { "Metti nel cestino", "Annulla" }));
    // The question names at most 15 files: Ripresa.FLAC and the first 14 Scarto files. Of the 20
    // found, 20 - 15 = 5 remain, shown as "... (5)".
    juce::String listed;
    listed << "Ripresa.FLAC\n";
    for (int i = 1; i <= 14; ++i)
        listed << "Scarto_" << juce::String (i).paddedLeft ('0', 2) << ".wav\n";
    EXPECT_EQ (question.message, "20 file nella cartella dei media non sono usati da nessun clip (per esempio take scartati):\n\n"
                                     + listed + "... (5)\n\nMetterli nel cestino?");

    // One file that cannot be trashed does not stop the others: 18 Scarto files and Ripresa.FLAC
    // still go, and the message names just the one that failed.
    EXPECT_EQ (p.messages, juce::StringArray { "Non e' stato possibile mettere nel cestino: Scarto_19.wav" });
    for (int i = 1; i <= 18; ++i)
    {
        const auto name = "Scarto_" + juce::String (i).paddedLeft ('0', 2) + ".wav";
        EXPECT_FALSE (p.media.getChildFile (name).exists()) << name;
        EXPECT_TRUE (trash.getChildFile ("files/" + name).existsAsFile()) << name;
        // The freedesktop trash keeps a file under files and a record of where it came from under
        // info. Without the record a file manager could not restore it.
        EXPECT_TRUE (trash.getChildFile ("info/" + name + ".trashinfo").loadFileAsString().startsWith ("[Trash Info]\nPath=")) << name;
    }
    EXPECT_TRUE (trash.getChildFile ("files/Ripresa.FLAC").existsAsFile());
    for (const char* kept : { "Usato.wav", "Versione.aiff", "sub/Nel_sottocartella.wav", ".nascosto.wav", "note.txt" })
        EXPECT_TRUE (p.media.getChildFile (kept).existsAsFile()) << kept;

    // Nothing left to offer.
    p.messages.clear();
    pool.offerUnusedFiles();
    EXPECT_EQ (p.messages, juce::StringArray { "Nella cartella dei media non ci sono file inutilizzati." });
    // The count is still that of the first round: with nothing to offer, a message takes the place
    // of the question.
    EXPECT_EQ (seam.questions.size(), 1u);
}

// The files may be moved only on the first button and only while the pool still exists; in both
// rounds here the file has to stay.
TEST (PoolComponent, UnusedFilesStayWhenRefusedOrWhenThePoolIsGone)
{
    const DataHome home (scratchFolder().getChildFile ("data").getFullPathName().toRawUTF8());
    Pool p;
    const auto left = p.media.getChildFile ("Scartato.wav");
    ASSERT_TRUE (p.media.createDirectory());
    ASSERT_TRUE (left.replaceWithText ("take"));
    p.open();

    dialogs::TestSeam seam;
    seam.answer = [] (const dialogs::Question&) { return 1; };   // "Annulla"
    p.pool->offerUnusedFiles();
    runMessageLoopUntil ([&] { return ! seam.questions.empty(); }, 10000);
    ASSERT_TRUE (runPostedMessageChain());
    ASSERT_EQ (seam.questions.size(), 1u);
    EXPECT_TRUE (left.existsAsFile());

    // "Metti nel cestino" answered after the pool was closed.
    seam.answer = [] (const dialogs::Question&) { return 0; };
    p.pool->offerUnusedFiles();
    // The pool is destroyed before the loop runs again, so the answer arrives for a component that
    // is gone. It must then neither move the file nor send a message; messages belongs to the
    // fixture and would still record one.
    p.pool.reset();
    runMessageLoopUntil ([&] { return seam.questions.size() > 1; }, 10000);
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (seam.questions.size(), 2u);
    EXPECT_TRUE (left.existsAsFile());
    EXPECT_TRUE (p.messages.isEmpty());
}

TEST (PoolComponent, ShowInFolderHandsTheFolderToTheOpenerAsItIs)
{
    Pool p;
    // A folder whose name a shell would run.
    const auto folder = scratchFolder().getChildFile ("Media $(touch pwned) `touch pwned2` \"q\"");
    ASSERT_TRUE (folder.createDirectory());
    p.addClip (0, makeAsset ("In memoria", 4800));
    fieldsOf (p.project).session.tracks[0].clips[0].asset->file = juce::File();
    p.addClip (1, fileAsset (p.formats, folder.getChildFile ("Take.wav"), 0.1, 1));
    auto& pool = p.open();

    const auto bin = scratchFolder();
    const auto record = bin.getChildFile ("xdg-open.log");
    const auto opener = bin.getChildFile ("xdg-open");
    // Writes the first argument without a newline, so the log can be compared with the path
    // exactly. The script does not depend on the PATH: /bin/sh is named in full and printf is
    // built into the shell.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const PathOf path (bin);

    pool.table.selectRow (0);
    pool.showInExplorer();
    runMessageLoopFor (300);   // time for an opener that must not start
    EXPECT_FALSE (record.exists()) << "an entry without a file shows nothing";

    // The first selected entry with a file: its folder, as one argument.
    pool.table.selectRangeOfRows (0, 1);
    pool.revealButton.triggerClick();
    // The redirection creates the log before printf fills it, so existence alone could let the
    // test read an empty file.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return record.existsAsFile() && record.getSize() > 0; }, 30000));
    EXPECT_EQ (record.loadFileAsString(), folder.getFullPathName());
    // A relative touch would leave its file in the directory the command ran in; these are the
    // likely ones.
    for (const auto& where : { juce::File::getCurrentWorkingDirectory(), folder, bin })
    {
        EXPECT_FALSE (where.getChildFile ("pwned").exists());
        EXPECT_FALSE (where.getChildFile ("pwned2").exists());
    }
}

// The path sits on a line of its own with nothing a message box wraps at (JUCE breaks lines
// only at whitespace): its spaces are no-break spaces.
TEST (PoolComponent, ShowInFolderWithoutAnOpenerSaysWhereTheFileIsOnOneLine)
{
    Pool p;
    // The spaces and the dash are the places where a long path could be broken across lines.
    const auto folder = scratchFolder().getChildFile ("Scena 12 - doppiaggio finale");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Take 3.wav");
    p.addClip (0, fileAsset (p.formats, file, 0.1, 1));
    auto& pool = p.open();

    // No opener on the PATH: no xdg-open, no browser.
    const PathOf noOpener (scratchFolder());
    pool.table.selectRow (0);
    pool.revealButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.messages.isEmpty(); }, 30000))
        << "no message came after the folder could not be shown";
    ASSERT_EQ (p.messages.size(), 1);

    const auto lines = juce::StringArray::fromLines (p.messages[0]);
    ASSERT_EQ (lines.size(), 2) << p.messages[0];
    EXPECT_EQ (lines[0], "Impossibile aprire la cartella: il file e' in");
    // Turning the no-break spaces (0xa0) back into plain ones must give the real path, so nothing
    // else in it was altered.
    EXPECT_EQ (lines[1].replaceCharacter ((juce::juce_wchar) 0xa0, ' '), file.getFullPathName());
    int breaks = 0;
    // Counts the characters a line could be wrapped at. A no-break space is not whitespace to this
    // check, while a plain space would be counted.
    for (auto c = lines[1].getCharPointer(); ! c.isEmpty(); ++c)
        breaks += juce::CharacterFunctions::isWhitespace (*c) ? 1 : 0;
    EXPECT_EQ (breaks, 0) << lines[1];
}

// The files a clip uses are never offered, whatever path reaches them: the media folder
// through a link, a clip's path through a link to the folder, a link inside the folder to a
// used file. Only the file no clip uses is offered.
TEST (PoolComponent, UsedFilesReachedThroughLinksAreNotOffered)
{
    // findUnusedFiles is static and needs just a session and a folder, so no project or component
    // is built here.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto place = scratchFolder();
    const auto real = place.getChildFile ("Registrazioni"), linked = place.getChildFile ("Collegamento");
    ASSERT_TRUE (real.createDirectory());
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);

    Session session;
    session.tracks.resize (1);
    const auto byReal = fileAsset (formats, real.getChildFile ("Usato.wav"), 0.1, 1);
    const auto byLink = fileAsset (formats, real.getChildFile ("Anche.wav"), 0.1, 1);
    // The file was written under the real folder; from here on the clip knows it by the path
    // through the link, so comparing path texts would miss it.
    byLink->file = linked.getChildFile ("Anche.wav");
    session.tracks[0].clips.push_back (makeClip (1, byReal, 0, 4800));
    session.tracks[0].clips.push_back (makeClip (2, byLink, 9600, 4800));
    ASSERT_TRUE (real.getChildFile ("Scarto.wav").replaceWithText ("take"));
    ASSERT_EQ (::symlink (real.getChildFile ("Usato.wav").getFullPathName().toRawUTF8(),
                          real.getChildFile ("Alias.wav").getFullPathName().toRawUTF8()), 0);

    // Each way into the folder makes a different clip's path differ from the listed one: Anche.wav
    // through the real folder, Usato.wav through the link. Alias.wav differs in name both times.
    // Matching has to be on the file a path leads to.
    for (const auto& folder : { real, linked })
    {
        const auto unused = PoolComponent::findUnusedFiles (session, folder);
        ASSERT_EQ (unused.size(), 1) << folder.getFullPathName();
        EXPECT_EQ (unused[0].getFileName(), "Scarto.wav");
    }
}
