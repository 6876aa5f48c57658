// The ZEV export commands of a real main component (no JACK server): the chooser answered
// through the dialogs' seam, the files written into test folders and read back by bytes.

#include "adr/AdrExports.h"
#include "base/Settings.h"
#include "model/Project.h"
#include "support/ChildProcesses.h"
#include "support/GapWatch.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vesk;
using namespace vesk::test;

namespace
{
struct AdrExports : ::testing::Test
{
    AdrExports()
    {
        getSettings()->clear();
        acceptTerms();
        main = std::make_unique<MainComponent>();
        main->getAdr().openInBrowser = [this] (const juce::File& file) { opened.add (file); };
    }

    /** Runs command with the chooser answering chosen; returns once its callback has run. */
    void run (int command, const juce::File& chosen)
    {
        seam.choose = [chosen] (const dialogs::FileRequest&) { return juce::Array<juce::File> { chosen }; };
        const auto asked = seam.requests.size();
        ASSERT_TRUE (main->getCommandManager().invokeDirectly (command, false));
        ASSERT_EQ (seam.requests.size(), asked + 1);
        ASSERT_TRUE (runPostedMessages()) << "the chooser's answer was never handled";
    }

    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
        return block;
    }

    const JackServerSwitch noServer { "quillory-no-server" };
    dialogs::TestSeam seam;
    std::unique_ptr<MainComponent> main;
    juce::Array<juce::File> opened;
    juce::File folder = scratchFolder();
};

/** A folder in memory (/dev/shm) where the system has one, else a scratch folder, removed
    with the object: minutes of takes need not fill a shared disk. */
struct TakesFolder
{
    TakesFolder()
    {
        const juce::File shm ("/dev/shm");
        folder = (shm.isDirectory() ? shm : scratchFolder()).getNonexistentChildFile ("quillory-take-export", "", false);
        folder.createDirectory();
    }

    ~TakesFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

/** A Broadcast-WAV file's bytes with the origination date and time of its bext chunk
    blanked: the only bytes that tell when it was written. */
juce::MemoryBlock withoutTimeOfWriting (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    auto* data = static_cast<char*> (bytes.getData());
    constexpr size_t dateAt = 8 + 256 + 32 + 32, stampLength = 10 + 8;   // after the id, size, description, originator and its ref
    for (size_t i = 12; i + dateAt + stampLength <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, "bext", 4) == 0)
        {
            std::memset (data + i + dateAt, 0, stampLength);
            return bytes;
        }
    ADD_FAILURE() << "no bext chunk in " << file.getFileName();
    return bytes;
}
} // namespace

TEST_F (AdrExports, CommandsNeedACueAndNameTheirFilesAfterTheSession)
{
    QUILLORY_REQUIRE_DISPLAY()
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    ASSERT_TRUE (desktop.createDirectory());   // choosers start there when it exists
    const int commands[] = { CommandIds::exportCueSheetCsv, CommandIds::exportCuesProTools, CommandIds::exportActiveTakes,
                             CommandIds::printCueSheetByCharacter };
    juce::ApplicationCommandInfo info (0);
    for (int id : commands)
    {
        static_cast<juce::ApplicationCommandTarget&> (*main).getCommandInfo (id, info);
        EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0) << id << " without cues";
    }
    main->getProject().cues().addCue ({});
    for (int id : commands)
    {
        static_cast<juce::ApplicationCommandTarget&> (*main).getCommandInfo (id, info);
        EXPECT_FALSE ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0) << id << " with a cue";
    }

    // Every chooser cancelled: the requests say what was offered.
    using Command = void (AdrActions::*)();
    for (Command call : { &AdrActions::exportAdrCsv, &AdrActions::exportAdrProTools, &AdrActions::exportCueSheet,
                        &AdrActions::exportAdrBwf })
        (main->getAdr().*call)();
    fieldsOf (main->getProject()).currentFile = folder.getChildFile ("Il film.qly");
    main->getAdr().exportAdrCsv();
    ASSERT_TRUE (runPostedMessages()) << "the cancelled choosers' answers were never handled";

    ASSERT_EQ (seam.requests.size(), 5u);
    struct Expected { const char* title; juce::File initial; const char* patterns; bool save; };
    const Expected expected[] = {
        { "Esporta cue sheet ZEV", desktop.getChildFile ("ZEV_cue_sheet.csv"), "*.csv", true },
        { "Esporta cue come testo Pro Tools", desktop.getChildFile ("ZEV_ADR_markers.txt"), "*.txt", true },
        { "Salva il foglio cue (si apre nel browser: stampa o salva come PDF)", desktop.getChildFile ("ZEV_foglio_cue.html"),
          "*.html", true },
        { "Cartella di destinazione dei take ZEV", desktop, "", false },
        { "Esporta cue sheet ZEV", desktop.getChildFile ("Il film_cue_sheet.csv"), "*.csv", true },
    };
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& r = seam.requests[i];
        EXPECT_EQ (r.title, expected[i].title);
        EXPECT_EQ (r.initial, expected[i].initial);
        EXPECT_EQ (r.patterns, expected[i].patterns);
        const bool save = (r.flags & juce::FileBrowserComponent::saveMode) != 0;
        EXPECT_EQ (save, expected[i].save) << r.title;
        EXPECT_EQ ((r.flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0, expected[i].save) << r.title;
        EXPECT_EQ ((r.flags & juce::FileBrowserComponent::canSelectDirectories) != 0, ! expected[i].save) << r.title;
    }
    EXPECT_TRUE (seam.boxes.empty());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, true).isEmpty()) << "cancelled: nothing written";
}

TEST_F (AdrExports, TextFilesGetTheirExtensionUtf8AndCrLf)
{
    QUILLORY_REQUIRE_DISPLAY()
    AdrCue cue;
    cue.character = juce::CharPointer_UTF8 ("Nicol\xc3\xb2");
    cue.dialogue = "riga uno\nriga due";
    cue.in = 48000;
    cue.out = 96000;

    // With no cue the CSV is the header alone (the command is off; the method still writes).
    seam.choose = [this] (const dialogs::FileRequest&) { return juce::Array<juce::File> { folder.getChildFile ("vuoto") }; };
    main->getAdr().exportAdrCsv();
    ASSERT_TRUE (runPostedMessages()) << "the chooser's answer was never handled";
    const auto empty = folder.getChildFile ("vuoto.csv");
    ASSERT_TRUE (empty.existsAsFile());
    EXPECT_EQ (empty.loadFileAsString(), "Cue;Stato;Personaggio;Scena;Rullo;TC In;TC Out;Durata (s);Take attivo;Valutazione;"
                                         "Take totali;Take scartati;Dialogo;Note\r\n");

    main->getProject().cues().addCue (cue);
    run (CommandIds::exportCueSheetCsv, folder.getChildFile ("x.txt"));
    EXPECT_FALSE (folder.getChildFile ("x.txt").exists());
    const auto csv = bytesOf (folder.getChildFile ("x.csv"));
    const auto text = juce::String::fromUTF8 ((const char*) csv.getData(), (int) csv.getSize());
    EXPECT_NE ((juce::uint8) csv[0], 0xef) << "no byte-order mark";
    EXPECT_TRUE (text.contains (juce::CharPointer_UTF8 ("\"Nicol\xc3\xb2\"")));
    EXPECT_TRUE (text.contains ("\"riga uno riga due\""));
    EXPECT_EQ (text.upToFirstOccurrenceOf ("\n", true, false).getLastCharacters (2), "\r\n");
    EXPECT_EQ (text.removeCharacters ("\r").length() + 2, text.length()) << "two lines, each ending in CR LF";

    // Pro Tools text of an unsaved session: named "Sessione" inside.
    run (CommandIds::exportCuesProTools, folder.getChildFile ("marker.csv"));
    const auto markers = folder.getChildFile ("marker.txt").loadFileAsString();
    EXPECT_TRUE (markers.contains ("Sessione")) << markers;
    EXPECT_TRUE (markers.contains ("\r\n"));
    EXPECT_FALSE (markers.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    // The cue whose line holds a line break is named as changed.
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_TRUE (seam.boxes[0].message.startsWith ("Nel testo Pro Tools ogni campo sta su una riga")) << seam.boxes[0].message;
    seam.boxes.clear();

    // An unwritable file: the warning, and no page opened.
    // (Its folder is a plain file, which no user can write into.)
    const auto locked = folder.getChildFile ("chiusa");
    ASSERT_TRUE (locked.replaceWithText ("un file"));
    run (CommandIds::exportCueSheetCsv, locked.getChildFile ("foglio.csv"));
    run (CommandIds::printCueSheetByCharacter, locked.getChildFile ("foglio"));
    ASSERT_EQ (seam.boxes.size(), 2u);
    for (auto& box : seam.boxes)
    {
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (box.message, "Impossibile scrivere il file.");
    }
    EXPECT_TRUE (opened.isEmpty());

    // The page is written, then opened; its title names the session.
    run (CommandIds::printCueSheetByCharacter, folder.getChildFile ("foglio.htm"));
    const auto page = folder.getChildFile ("foglio.html");
    ASSERT_EQ (opened, juce::Array<juce::File> { page });
    EXPECT_TRUE (page.loadFileAsString().contains ("<title>Foglio cue - ZEV</title>"));
    EXPECT_EQ (seam.boxes.size(), 2u);
}

TEST_F (AdrExports, ActiveTakesReportTheirCount)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = main->getProject();
    p.tracks().addTrack();
    AdrCue cue;
    cue.character = "Anna";
    cue.in = 48000;
    cue.out = 96000;
    const int cueId = p.cues().addCue (cue);
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (writeAudioFile (take, 48000.0, 1, 48000, sine (440.0, 48000.0)));
    auto clip = makeClip (fieldsOf (p).nextClipId++, loadTestAsset (main->getFormatManager(), take), 48000, 48000);
    clip.cueId = cueId;
    clip.takeNo = 1;
    fieldsOf (p).session.tracks[0].clips.push_back (clip);

    const auto out = folder.getChildFile ("bwf");
    run (CommandIds::exportActiveTakes, out);
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].title, "Esporta take ZEV");
    EXPECT_EQ (seam.boxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (seam.boxes[0].message, "Nessun take attivo da esportare.");
    EXPECT_TRUE (out.findChildFiles (juce::File::findFiles, false).isEmpty());

    p.cues().setActiveTake (cueId, 1);
    run (CommandIds::exportActiveTakes, out);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() == 2; }, 30000));
    EXPECT_EQ (seam.boxes[1].message, "Esportato 1 file BWF (24 bit) in " + out.getFullPathName()
                                          + ".\n\nOgni file porta il timecode della posizione sulla timeline: in Pro Tools "
                                            "si importano con Spot e \"Timecode\" oppure \"Original Time Stamp\".");
    EXPECT_EQ (out.findChildFiles (juce::File::findFiles, false).size(), 1);
}

// Forty takes of a minute: the files are written by a job behind a progress window while
// the message thread goes on; a cancel leaves whole files only; a finished export gives the
// files that writing them on the message thread gives, byte for byte but for the time of
// writing. The message thread's work between two turns of its loop, in its own CPU time,
// stays far above what the job costs it and far below the seconds the writing takes.
TEST_F (AdrExports, ActiveTakesAreWrittenBehindAProgressWindow)
{
    QUILLORY_REQUIRE_DISPLAY()
    auto& p = main->getProject();
    p.tracks().addTrack();
    p.tracks().addTrack();
    constexpr juce::int64 minute = 60 * 48000;
    const auto mono = makeAsset ("mono", minute), stereo = makeAsset ("stereo", minute, 2);
    for (int n = 1; n <= 40; ++n)
    {
        AdrCue cue;
        cue.number = n;
        cue.character = n % 3 == 0 ? "" : "Anna";
        cue.scene = juce::String (n % 5);
        cue.in = n * minute;
        cue.out = cue.in + minute;
        const int id = p.cues().addCue (cue);
        auto clip = makeClip (fieldsOf (p).nextClipId++, n % 4 == 0 ? stereo : mono, cue.in, minute);
        clip.cueId = id;
        clip.takeNo = 1;
        clip.gainDb = (float) (n % 7) - 3.0f;
        fieldsOf (p).session.tracks[(size_t) (n % 2)].clips.push_back (clip);
        p.cues().setActiveTake (id, 1);
    }

    // Cancelled once the first file is there: what stays is whole and reported.
    const TakesFolder memory;
    const auto cancelled = memory.folder.getChildFile ("annullata");
    run (CommandIds::exportActiveTakes, cancelled);
    auto* job = main->getAdr().runningTakeExport();
    ASSERT_NE (job, nullptr) << "a job writes the takes";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return cancelled.getNumberOfChildFiles (juce::File::findFiles) > 0; }, 60000));
    job->pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() == 1; }, 60000));
    EXPECT_EQ (main->getAdr().runningTakeExport(), nullptr);
    const auto report = seam.boxes[0].message;
    EXPECT_TRUE (report.endsWith ("\n\nEsportazione annullata.")) << report;
    const auto left = cancelled.findChildFiles (juce::File::findFiles, false);
    EXPECT_LT (left.size(), 40);
    if (left.isEmpty())
        EXPECT_TRUE (report.startsWith ("Nessun take attivo da esportare.")) << report;
    else
        EXPECT_TRUE (report.startsWith ((left.size() == 1 ? "Esportato " : "Esportati ") + juce::String (left.size()) + " file BWF")) << report;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (auto& file : left)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << file.getFileName();
        EXPECT_EQ (reader->lengthInSamples, minute) << file.getFileName();
    }
    cancelled.deleteRecursively();

    // The whole export, the message thread watched meanwhile.
    const auto whole = memory.folder.getChildFile ("intera");
    double longestGap = 0.0;
    {
        GapWatch watch;
        run (CommandIds::exportActiveTakes, whole);
        ASSERT_NE (main->getAdr().runningTakeExport(), nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return seam.boxes.size() == 2; }, 120000));
        longestGap = watch.longest;
    }
    EXPECT_LT (longestGap, 250.0) << "most CPU time of the message thread between two turns, ms";
    EXPECT_TRUE (seam.boxes[1].message.startsWith ("Esportati 40 file BWF (24 bit) in " + whole.getFullPathName() + "."))
        << seam.boxes[1].message;

    // Each file as writing it on the message thread gives it (what exportAdrTakes does),
    // one at a time.
    const auto takes = activeTakesToExport (p);
    ASSERT_EQ (takes.size(), 40u);
    EXPECT_EQ (whole.getNumberOfChildFiles (juce::File::findFiles), 40);
    const auto onTheMessageThread = memory.folder.getChildFile ("prima");
    for (const auto& take : takes)
    {
        juce::StringArray errors;
        ASSERT_EQ (writeTakes ({ take }, onTheMessageThread, errors, {}), 1) << errors.joinIntoString ("; ");
        const auto file = onTheMessageThread.findChildFiles (juce::File::findFiles, false)[0];
        const auto jobs = whole.getChildFile (file.getFileName());
        EXPECT_TRUE (withoutTimeOfWriting (file) == withoutTimeOfWriting (jobs)) << file.getFileName();
        file.deleteFile();
        jobs.deleteFile();
    }
}

// With no program on the PATH that can open it, the written cue sheet is not lost in
// silence: the box says where it is.
TEST (AdrCueSheet, WithoutABrowserTheBoxSaysWhereTheFileIs)
{
    getSettings()->clear();
    acceptTerms();
    const JackServerSwitch noServer { "quillory-no-server" };
    dialogs::TestSeam seam;
    MainComponent main;
    main.getProject().cues().addCue ({});
    const auto page = scratchFolder().getChildFile ("foglio.html");
    seam.choose = [page] (const dialogs::FileRequest&) { return juce::Array<juce::File> { page }; };
    {
        const PathOf noOpeners (scratchFolder());
        main.getAdr().exportCueSheet();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 30000));
    }
    EXPECT_TRUE (page.existsAsFile());
    EXPECT_EQ (seam.boxes.back().message, "Impossibile aprire il browser: il file e' in\n" + page.getFullPathName());
}
