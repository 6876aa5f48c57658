// The script reader: where the play position stands among the cues, what it paints there
// (probed by pixel), its repaint rule, and the text size kept in the settings.

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/adr/ScriptComponent.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr juce::int64 sec = 48000;

AdrCue cueAt (double in, double out, int number, const juce::String& character = "Anna")
{
    AdrCue c;
    c.in = (juce::int64) (in * sec);
    c.out = (juce::int64) (out * sec);
    c.number = number;
    c.character = character;
    c.dialogue = "Non e' cosi' che si fa.";
    return c;
}

/** A reader 900 x 520 on a project with the cues 10-12 s and 20-23 s (added out of order). */
struct ReaderFixture
{
    ReaderFixture()
    {
        getSettings()->clear();
        f.project->cues().addCue (cueAt (20, 23, 2, "Marco"));
        f.project->cues().addCue (cueAt (10, 12, 1, "Anna"));
        reader = std::make_unique<ScriptComponent> (*f.project, engine);
        reader->setSize (900, 520);
    }

    juce::Image paintedAt (double seconds)
    {
        AudioEngine::TestSeam::setPlayPosition (engine, (juce::int64) (seconds * sec));
        return paintedComponent (*reader, juce::Colours::black);
    }

    PublishingProject f;
    AudioEngine engine;
    std::unique_ptr<ScriptComponent> reader;
};

/** The colour at the middle of the progress bar's row, x pixels into the inner area. */
juce::Colour barPixel (const juce::Image& image, int x)
{
    return image.getPixelAt (22 + x, image.getHeight() - 14 - 7);
}
} // namespace

TEST (ScriptReader, PositionStatusAndBarAcrossTwoCues)
{
    QUILLORY_REQUIRE_DISPLAY()
    ReaderFixture fx;
    const auto& colours = theme::colourTable;
    const int innerWidth = 900 - 44;

    struct Case
    {
        double seconds;
        int cueIndex;
        bool ready;
        double progress, secondsToIn;
        const char* status;
        juce::Colour statusColour;
        int fillWidth;        // of the bar, in pixels
        juce::Colour fillColour;
    };
    const Case cases[] = {
        { 5.0, 0, false, 0.0, 5.0, "tra 5.0 s", colours.dim, 0, colours.yellow },
        { 7.5, 0, true, 0.0, 2.5, "PRONTO... 2.5 s", colours.yellow, innerWidth * 5 / 6, colours.yellow },
        { 11.0, 0, true, 0.5, -1.0, "ORA", colours.green, innerWidth / 2, colours.blue },
        { 15.0, 1, false, 0.0, 5.0, "tra 5.0 s", colours.dim, 0, colours.yellow },
        { 30.0, 1, false, 1.0, 0.0, "", juce::Colour(), innerWidth, colours.green },
    };

    const auto sorted = cuesByTime (fx.f.project->session().adrCues);
    ASSERT_EQ (sorted.size(), 2u);
    EXPECT_EQ (sorted[0].number, 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("at " + std::to_string (c.seconds) + " s");
        const auto pos = scriptPosition (sorted, (juce::int64) (c.seconds * sec), 48000.0, 3.0);
        EXPECT_TRUE (pos.found);
        EXPECT_EQ (pos.cueIndex, c.cueIndex);
        EXPECT_EQ (pos.ready, c.ready);
        EXPECT_DOUBLE_EQ (pos.progress, c.progress);
        EXPECT_DOUBLE_EQ (pos.secondsToIn, c.secondsToIn);

        const auto status = ScriptComponent::statusLine (pos);
        EXPECT_EQ (status.text, c.status);
        if (status.text.isNotEmpty())
            EXPECT_EQ (status.colour, c.statusColour);

        // The bar on screen: filled up to its width in its colour, the track beyond.
        const auto image = fx.paintedAt (c.seconds);
        if (c.fillWidth > 20)
            EXPECT_EQ (argb (barPixel (image, c.fillWidth - 10)), argb (c.fillColour));
        if (c.fillWidth < innerWidth - 20)
            EXPECT_EQ (argb (barPixel (image, c.fillWidth + 10)), argb (colours.panelHi));
    }

    // After the last cue the dialogue is dim; inside a cue it is in the text colour.
    const auto countColour = [] (const juce::Image& image, juce::Colour colour) {
        int n = 0;
        for (int y = 40; y < image.getHeight() - 60; ++y)   // below the buttons
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    };
    EXPECT_GT (countColour (fx.paintedAt (11.0), colours.text), 100);
    EXPECT_EQ (countColour (fx.paintedAt (30.0), colours.text), 0);
}

TEST (ScriptReader, OrderOfEqualInPointsAndEmptyCues)
{
    std::vector<AdrCue> cues { cueAt (5, 6, 3), cueAt (2, 4, 1), cueAt (5, 9, 2) };
    const auto sorted = cuesByTime (cues);
    ASSERT_EQ (sorted.size(), 3u);
    EXPECT_EQ (sorted[0].number, 1);
    EXPECT_EQ (sorted[1].number, 3) << "equal in points keep the session's order";
    EXPECT_EQ (sorted[2].number, 2);

    // A cue whose out equals its in counts one sample long.
    AdrCue point = cueAt (1, 1, 9);
    const auto before = scriptPosition ({ point }, point.in - 1, 48000.0, 3.0);
    EXPECT_EQ (before.cueIndex, 0);
    EXPECT_DOUBLE_EQ (before.progress, 0.0);
    EXPECT_DOUBLE_EQ (before.secondsToOut, 1.0 / 48000.0);
    const auto after = scriptPosition ({ point }, point.in, 48000.0, 3.0);
    EXPECT_EQ (after.cueIndex, 0);
    EXPECT_DOUBLE_EQ (after.progress, 1.0);

    const auto none = scriptPosition ({}, 0, 48000.0, 3.0);
    EXPECT_FALSE (none.found);
    EXPECT_EQ (none.cueIndex, -1);
}

TEST (ScriptReader, NoCuesShowOnlyTheHint)
{
    QUILLORY_REQUIRE_DISPLAY()
    getSettings()->clear();
    PublishingProject f;
    AudioEngine engine;
    ScriptComponent reader (*f.project, engine);
    reader.setSize (900, 520);

    const auto image = paintedComponent (reader, juce::Colours::black);
    EXPECT_EQ (argb (barPixel (image, 100)), argb (theme::colourTable.bg)) << "no progress bar";

    // The hint is drawn in dim in the middle of the reader; nothing is drawn in another colour there.
    int dim = 0;
    for (int y = 200; y < 320; ++y)
        for (int x = 60; x < 840; ++x)
            dim += image.getPixelAt (x, y) == theme::colourTable.dim ? 1 : 0;
    EXPECT_GT (dim, 50);
}

TEST (ScriptReader, FollowsAPendingLocateAndRepaintsOnlyOnChange)
{
    QUILLORY_REQUIRE_DISPLAY()

    struct CountingReader : ScriptComponent
    {
        using ScriptComponent::ScriptComponent;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            ScriptComponent::paint (g);
        }
        int paints = 0;
    };

    getSettings()->clear();
    PublishingProject f;
    f.project->cues().addCue (cueAt (10, 12, 1));
    f.project->cues().addCue (cueAt (20, 23, 2));
    AudioEngine engine;
    CountingReader reader (*f.project, engine);
    reader.setBounds (100, 100, 600, 400);
    reader.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    reader.setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return reader.paints > 0; }, 30000));

    AudioEngine::TestSeam::setPlayPosition (engine, 5 * sec);
    engine.transport.locate (21 * sec);
    reader.timerCallback();
    EXPECT_EQ (reader.shownPosition, 21 * sec) << "a pending locate is shown at once";
    EXPECT_EQ (reader.shownCueIndex, 1);
    EXPECT_TRUE (reader.shownReady);

    // Nothing moved: no repaint. The position moved: a repaint.
    runMessageLoopFor (150);   // the earlier repaints are over
    reader.paints = 0;
    reader.timerCallback();
    runMessageLoopFor (150);   // time in which a repaint would come
    EXPECT_EQ (reader.paints, 0);

    engine.transport.locate (21 * sec + 480);
    reader.timerCallback();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return reader.paints > 0; }, 30000));
    reader.removeFromDesktop();
}

TEST (ScriptReader, CharacterColourIsTheNamesFnv1aHash)
{
    // Indices from an independent FNV-1a 64 of the UTF-8 bytes, modulo 8 ("Zoe" with a
    // diaeresis gives 7 when hashed as Latin-1).
    const std::pair<const char*, int> names[] = {
        { "ANNA", 3 }, { "anna", 3 }, { "Marco", 5 }, { "Bruno", 7 }, { "Carla", 2 }, { "", 5 }, { "Zo\xc3\xab", 4 },
    };
    for (const auto& [name, index] : names)
        EXPECT_EQ (argb (ScriptComponent::characterColour (juce::String::fromUTF8 (name))),
                   argb (theme::trackColours[(size_t) index]))
            << name;
}

TEST (ScriptReader, CharacterNameIsPaintedInItsColour)
{
    QUILLORY_REQUIRE_DISPLAY()
    ReaderFixture fx;
    const auto image = fx.paintedAt (21.0);   // Marco's cue
    const auto marco = ScriptComponent::characterColour ("Marco");
    int hits = 0;
    for (int y = 62; y < 62 + 56; ++y)   // the character line: 14 px below the 34 px header
        for (int x = 22; x < 22 + 570; ++x)
            hits += image.getPixelAt (x, y) == marco ? 1 : 0;
    EXPECT_GT (hits, 100);
}

TEST (ScriptReader, TextSizeStepsAndIsSavedAtOnce)
{
    QUILLORY_REQUIRE_DISPLAY()
    ReaderFixture fx;
    auto& reader = *fx.reader;
    EXPECT_EQ (reader.getTextSize(), 56);

    const auto settingsFile = getSettings()->getFile();
    const auto wheel = [&] (float deltaY, juce::ModifierKeys mods) {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &reader, &reader, juce::Time::getCurrentTime(), {},
                                      juce::Time::getCurrentTime(), 0, false);
        reader.mouseWheelMove (event, details);
    };

    struct Case
    {
        int from;
        std::function<void()> action;
        int expected;
        const char* what;
    };
    const Case cases[] = {
        { 198, [&] { wheel (0.1f, juce::ModifierKeys::ctrlModifier); }, 200, "Ctrl + wheel up at 198" },
        { 100, [&] { wheel (-0.1f, juce::ModifierKeys::ctrlModifier); }, 96, "Ctrl + wheel down" },
        { 100, [&] { wheel (0.1f, {}); }, 100, "the wheel without Ctrl" },
        { 24, [&] { reader.smallerButton.onClick(); }, 20, "A- at 24" },
        { 60, [&] { reader.largerButton.onClick(); }, 66, "A+" },
    };
    for (const auto& c : cases)
    {
        reader.setTextSize (c.from);
        c.action();
        EXPECT_EQ (reader.getTextSize(), c.expected) << c.what;
        const auto saved = juce::parseXML (settingsFile);
        ASSERT_NE (saved, nullptr);
        juce::String stored;
        for (auto* value : saved->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "script.size")
                stored = value->getStringAttribute ("val");
        EXPECT_EQ (stored, juce::String (c.expected)) << c.what << ": the file holds the size at once";
    }

    // A stored size out of range is held to the bounds by the next reader.
    getSettings()->setValue ("script.size", 500);
    ScriptComponent next (*fx.f.project, fx.engine);
    EXPECT_EQ (next.getTextSize(), 200);
}
