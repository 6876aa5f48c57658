// The autosave's writer on a real project: the copy is taken on the message thread and
// written by a job while the test goes on editing, so the session is large enough that
// the job is still running when the edits are made.

#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/main/AutosaveWriter.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
struct LargeSession
{
    LargeSession()
    {
        formats.registerBasicFormats();
        project.newSession (false);
        const auto asset = makeAsset ("voce", 48000);
        for (int t = 0; t < 80; ++t)
        {
            project.tracks().createTrack();
            auto& track = fieldsOf (project).session.tracks.back();
            track.name = "Traccia " + juce::String (t);
            for (int c = 0; c < 150; ++c)
            {
                auto clip = makeClip (fieldsOf (project).nextClipId++, asset, (juce::int64) c * 60000, 24000);
                clip.name = "Take " + juce::String (c);
                clip.env = { { 100, -3.0f }, { 2000, 1.5f } };
                track.clips.push_back (clip);
            }
            for (int k = 0; k < 400; ++k)
                track.volAuto.push_back ({ fieldsOf (project).nextPointId++, (juce::int64) k * 12000, -6.0f });
        }
        project.commit();
        fieldsOf (project).currentFile = folder.getChildFile ("Film/Film.qly");
    }

    /** What a save of the session as it is now writes. */
    juce::MemoryBlock saved (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        juce::String error;
        EXPECT_TRUE (project.files().saveCopy (file, error)) << error;
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    juce::MemoryBlock copyBytes() const
    {
        juce::MemoryBlock bytes;
        copyFile.loadFileAsData (bytes);
        return bytes;
    }

    /** Hidden temporary files that a write left beside the copy. */
    int leftovers() const
    {
        int count = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (copyFile.getParentDirectory(), false, ".*", juce::File::findFiles))
            count += entry.getFile().exists() ? 1 : 0;
        return count;
    }

    bool settle (AutosaveWriter& writer) const
    {
        return runMessageLoopUntil ([&] { return writer.running() == 0; }, 30000);
    }

    juce::AudioFormatManager formats;
    Project project { formats, 48000.0 };
    const juce::File folder = scratchFolder();
    const juce::File copyFile = folder.getChildFile ("recovery/autosave.qlyx");
    const juce::File noteFile = folder.getChildFile ("recovery/autosave.info");
};
} // namespace

TEST (AutosaveWriter, WritesTheSessionOfItsMomentWhileEditsGoOn)
{
    LargeSession s;
    auto& p = s.project;
    AutosaveWriter writer (p);

    const auto expected = s.saved ("expected.qlyx");
    writer.write (s.copyFile, s.noteFile);

    // Edits of every kind the file holds, made while the job runs.
    const int first = fieldsOf (p).session.tracks.front().id;
    p.tracks().renameTrack (first, "Rinominata dopo");
    fieldsOf (p).session.tracks.front().live->volumeDb = -12.0f;
    p.markers().addMarker (48000, "Segno dopo");
    fieldsOf (p).currentFile = s.folder.getChildFile ("Altro/Altro.qly");
    ASSERT_GT (writer.running(), 0) << "the edits came after the job";

    ASSERT_TRUE (s.settle (writer));
    EXPECT_TRUE (s.copyBytes() == expected) << "the copy is not what a save of its moment writes";
    EXPECT_EQ (s.noteFile.loadFileAsString(), s.folder.getChildFile ("Film/Film.qly").getFullPathName());
    EXPECT_EQ (s.leftovers(), 0);

    // The edits stay in the session, and the next copy holds them.
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (fieldsOf (p).session.tracks.front().name, "Rinominata dopo");
    const auto later = s.saved ("later.qlyx");
    EXPECT_FALSE (later == expected);
    writer.write (s.copyFile, s.noteFile);
    ASSERT_TRUE (s.settle (writer));
    EXPECT_TRUE (s.copyBytes() == later);
    EXPECT_EQ (s.noteFile.loadFileAsString(), p.file().getFullPathName());
}

TEST (AutosaveWriter, NothingStaleOrForeignLands)
{
    struct Case
    {
        const char* name;
        std::function<void (LargeSession&, AutosaveWriter&)> whileRunning;
        bool lands;   // the second session's or the newer copy lands; else no file at all
    };
    const Case cases[] = {
        { "a newer copy", [] (LargeSession& s, AutosaveWriter& w) {
              s.project.tracks().renameTrack (fieldsOf (s.project).session.tracks.back().id, "Piu' nuova");
              w.write (s.copyFile, s.noteFile);
          }, true },
        { "a new session", [] (LargeSession& s, AutosaveWriter&) {
              s.project.newSession (true);
              fieldsOf (s.project).currentFile = s.folder.getChildFile ("Nuova/Nuova.qly");
          }, false },
        { "stopped", [] (LargeSession&, AutosaveWriter& w) { w.stop(); }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LargeSession s;
        s.copyFile.getParentDirectory().deleteRecursively();
        AutosaveWriter writer (s.project);

        writer.write (s.copyFile, s.noteFile);
        c.whileRunning (s, writer);
        ASSERT_GT (writer.running(), 0);
        const auto now = s.saved ("now.qlyx");
        ASSERT_TRUE (s.settle (writer));

        EXPECT_EQ (s.leftovers(), 0);
        if (c.lands)
        {
            EXPECT_TRUE (s.copyBytes() == now);
            continue;
        }
        EXPECT_FALSE (s.copyFile.exists());
        EXPECT_FALSE (s.noteFile.exists());

        // A copy of what is there now is written as usual afterwards, unless stopped.
        writer.write (s.copyFile, s.noteFile);
        ASSERT_TRUE (s.settle (writer));
        if (juce::String (c.name) == "stopped")
        {
            EXPECT_FALSE (s.copyFile.exists());
            continue;
        }
        EXPECT_TRUE (s.copyBytes() == now);
        EXPECT_EQ (s.noteFile.loadFileAsString(), s.project.file().getFullPathName());
    }
}
