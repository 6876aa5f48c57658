// Every reader of stored JSON text given one object of very many keys: the session file, a
// track preset file chosen from the menu and the stored custom theme. Each takes an object
// at the bound and refuses a larger one at once with its own words.

#include "base/BoundedJson.h"
#include "base/Settings.h"
#include "model/Project.h"
#include "model/TrackPresetFiles.h"
#include "support/LogLines.h"
#include "support/MainOnScreen.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/ThemeList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vesk;
using namespace vesk::test;

namespace
{
// The menu's place in the menu bar. The same index builds the menu and reports the choice, so both
// have to agree.
constexpr int trackMenu = 2;

// One object: the reader's own keys, then made-up ones up to count keys in all.
juce::String objectOfKeys (const std::string& own, int ownKeys, int count)
{
    // The made-up keys continue the numbering after the reader's own: two own keys and a count of
    // 5 add k2, k3 and k4. No name repeats, so the count is also the number of distinct keys. own
    // must not be empty, since each added key begins with a comma.
    std::string text = "{" + own;
    for (int i = ownKeys; i < count; ++i)
        text += ",\"k" + std::to_string (i) + "\":" + std::to_string (i);
    text += "}";
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace

TEST (JsonReaders, AnObjectOfVeryManyKeysIsRefusedInEachReadersOwnWords)
{
    // Declared before the screen, so it is still there when the main window is destroyed.
    dialogs::TestSeam seam;
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& p = main.getProject();

    const auto sessionFile = scratchFolder().getChildFile ("chiavi.qly");
    const auto presetFile = trackpresets::fileFor ("Chiavi");
    // An emptied folder leaves this test's preset as the only stored one. It has to exist again
    // before the reader writes its file into it.
    trackpresets::folder().deleteRecursively();
    ASSERT_TRUE (trackpresets::folder().createDirectory());

    struct Reader
    {
        const char* name;
        std::string own;   // the keys that show the text was taken
        int ownKeys;
        // What the reader says and what it did are asked separately: a reader that complains and
        // still takes the text fails on took.
        std::function<juce::String (const juce::String& text)> read;   // what it says; empty when it took the text
        std::function<bool()> took;
        juce::String refusal;
    };

    const Reader readers[] = {
        { "session file", "\"tracks\": [{\"name\": \"Lunga\"}]", 1,
          [&] (const juce::String& text) {
              EXPECT_TRUE (sessionFile.replaceWithText (text));
              // Starts from a new session, because a refused load leaves the session as it is: the
              // track Lunga from an accepted size before would otherwise look like a success.
              p.newSession (false);
              int calls = 0;
              juce::String said;
              p.files().loadSession (sessionFile, [&] (juce::String s) { ++calls; said = s; });
              // Waits for the callback and for the pending jobs, since the callback writes to
              // locals of this function and must not come after it returns.
              EXPECT_TRUE (runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 120000));
              return said;
          },
          [&] { return p.session().tracks.size() == 1 && p.session().tracks[0].name == "Lunga"; },
          "File di sessione non valido.\nUn oggetto del testo ha piu' di 1000 chiavi." },

        { "track preset", "\"name\": \"Chiavi\", \"volumeDb\": -3", 2,
          [&] (const juce::String& text) {
              EXPECT_TRUE (presetFile.replaceWithText (text));
              // The preset is applied to a selected track, so there has to be one, whatever the
              // reader before left in the session.
              if (p.session().tracks.empty())
                  p.tracks().addTrack();
              const auto track = p.session().tracks[0].id;
              p.selector().selectTrack (track);
              // Puts the volume back to 0 and drops old boxes, so that -3 dB or a message found
              // afterwards can come only from this run.
              p.findTrack (track)->live->volumeDb.store (0.0f);
              seam.boxes.clear();

              const auto presets = submenuOf (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (trackMenu, {}), "Preset di traccia");
              // The menu is built after the file was written, so it lists the preset. Without the
              // item the text returned matches neither an empty answer nor the refusal, and the
              // case fails without a null access.
              const auto* item = findItem (presets, "Chiavi");
              if (item == nullptr)
                  return juce::String ("<no menu item>");
              static_cast<juce::MenuBarModel&> (main).menuItemSelected (item->itemID, trackMenu);
              // Three waits in this order: the posted choice starts the job, a progress below 0
              // means that no job runs, and the last one handles what the job posted at its end,
              // such as the box.
              EXPECT_TRUE (runPostedMessageChain());
              EXPECT_TRUE (runMessageLoopUntil ([&] { return p.getJobProgress() < 0.0f; }, 120000));
              EXPECT_TRUE (runPostedMessageChain());
              return seam.boxes.empty() ? juce::String() : seam.boxes.back().message;
          },
          [&] { return p.findTrack (p.session().tracks[0].id)->live->volumeDb.load() == -3.0f; },
          "Impossibile leggere il preset di traccia \"Chiavi\": un oggetto del testo ha piu' di 1000 chiavi." },

        { "custom theme", "\"name\": \"Mio\", \"text\": \"FF123456\"", 2,
          [&] (const juce::String& text) {
              LogLines log;
              settings::write (settings::themeCustom, text);
              // Called only to make it read the stored text; a refusal goes to the log and not to
              // a box, so the first captured line is the answer.
              const auto themes = theme::builtinThemes();
              const auto lines = log.take();
              return lines.isEmpty() ? juce::String() : lines[0];
          },
          [&] { return theme::builtinThemes()[4].palette.text == juce::Colour (0xff123456); },
          "Tema personalizzato illeggibile (theme.custom): uso i colori predefiniti" },
    };

    struct Size { int keys; bool taken; };
    // The accepted size comes first, so each refusal after it starts from a state where leftovers
    // of a success would show. One key over the bound is the smallest refusal; the larger sizes
    // show that the words stay the same.
    const Size sizes[] = { { maxJsonKeys, true }, { maxJsonKeys + 1, false }, { 100000, false }, { 1000000, false } };

    for (const auto& reader : readers)
        for (const auto& size : sizes)
        {
            const auto said = reader.read (objectOfKeys (reader.own, reader.ownKeys, size.keys));
            EXPECT_EQ (said, size.taken ? juce::String() : reader.refusal) << reader.name << ", " << size.keys << " keys";
            EXPECT_EQ (reader.took(), size.taken) << reader.name << ", " << size.keys << " keys";
        }
    // Settings outlive the test, so the last text of a million keys must not stay stored for the
    // next reader of the theme.
    settings::write (settings::themeCustom, "");
}
