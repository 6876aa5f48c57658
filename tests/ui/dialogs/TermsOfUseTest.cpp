// The terms of use and the third-party notices: the acceptance flag, the two texts and
// their layout, the notices against the installed packages' copyright files, and the
// panel that shows them (its buttons, answers and layout down to a narrow width).

#include "base/Settings.h"
#include "processing/stems/EngineFiles.h"
#include "support/MessageLoop.h"
#include "ui/dialogs/EulaPanel.h"
#include "ui/dialogs/TermsOfUse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace vesk;
using namespace vesk::test;

TEST (TermsOfUse, AcceptedOnlyByExactlyOne)
{
    // The comparison is with the exact string "1". The padded cases show that nothing is trimmed,
    // and "true" and "yes" that no other spelling of a yes counts.
    const struct { const char* stored; bool accepted; } cases[] = {
        { "1", true }, { "", false }, { "true", false }, { "yes", false }, { " 1", false }, { "1 ", false }, { "0", false },
    };
    for (const auto& c : cases)
    {
        settings::write (settings::eulaAccepted, c.stored);
        EXPECT_EQ (isEulaAccepted(), c.accepted) << "'" << c.stored << "'";
    }

    // A missing key must read as not accepted, just like the empty value above.
    getSettings()->removeValue (settings::eulaAccepted.name);
    EXPECT_FALSE (isEulaAccepted());

    // Stored and saved at once.
    setEulaAccepted();
    EXPECT_TRUE (isEulaAccepted());
    // Reading the file itself, not the value in memory, catches a flag that is set but still
    // waiting to be saved.
    EXPECT_TRUE (getSettings()->getFile().loadFileAsString().contains ("name=\"eula.accepted\" val=\"1\""));
}

TEST (TermsOfUse, TextsFollowTheLanguageInTheirLayout)
{
    const auto english = termsOfUseText ("en");
    const auto italian = termsOfUseText ("it");
    // Italian is the fallback for an unknown and for an empty code. The match is case-sensitive,
    // so "EN" falls back as well.
    EXPECT_EQ (termsOfUseText ("de"), italian);
    EXPECT_EQ (termsOfUseText ({}), italian);
    EXPECT_EQ (termsOfUseText ("EN"), italian);

    for (const auto& [text, title, closing] : { std::tuple { english, "QUILLORY - TERMS OF USE", "\"Accetto\" (I accept)" },
                                               std::tuple { italian, "QUILLORY - CONDIZIONI D'USO", "Scegliendo \"Accetto\"" } })
    {
        SCOPED_TRACE (title);
        // CR LF and nothing else ends a line.
        EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

        // Blank lines between the paragraphs are dropped, which leaves one title, seven sections
        // and one closing line, 9 in all. Each section therefore has to stay on a single unwrapped
        // line, or the count and the indices below shift.
        auto lines = juce::StringArray::fromLines (text);
        lines.removeEmptyStrings();
        ASSERT_EQ (lines.size(), 9);
        EXPECT_TRUE (lines[0].startsWith (title));
        for (int section = 1; section <= 7; ++section)
            EXPECT_TRUE (lines[section].startsWith (juce::String (section) + ". ")) << lines[section];
        EXPECT_TRUE (lines[8].contains (closing));
        EXPECT_TRUE (text.contains ("GNU General Public License"));
    }
}

namespace
{
/** One section of the notices: "N. name" and its origin ("(Debian package P)", ...) between
    two rules, then its notice. */
struct NoticeSection
{
    int number = 0;
    juce::String name, origin, body;
};

// Walks the lines with a small state machine: a rule opens a heading (0), the number and name
// follow (1), then the origin, and a second rule closes the heading (-1). Lines after that belong
// to the body until the next rule. Text before the first rule, such as the index, is skipped
// because there is no section to hold it yet.
std::vector<NoticeSection> sectionsOf (const juce::String& notices)
{
    // The match is exact, so a rule of another length counts as body text. A licence text with a
    // line of exactly 78 equals signs would be read as the start of a new heading.
    const juce::String rule = juce::String::repeatedString ("=", 78);
    std::vector<NoticeSection> sections;
    int headingLine = -1;   // lines into the heading, -1 outside one
    for (const auto& line : juce::StringArray::fromLines (notices))
    {
        if (line == rule)
        {
            // A rule met outside a heading starts a section, while the one that closes a heading
            // must not add another.
            if (headingLine < 0)
                sections.emplace_back();
            headingLine = headingLine < 0 ? 0 : -1;
        }
        else if (headingLine == 0)
        {
            // The number ends at the first dot and the name starts after the first dot followed by
            // a space. Dots inside a version therefore survive: "4. ONNX Runtime 1.23.2" gives 4
            // and "ONNX Runtime 1.23.2".
            sections.back().number = line.upToFirstOccurrenceOf (".", false, false).getIntValue();
            sections.back().name = line.fromFirstOccurrenceOf (". ", false, false);
            headingLine = 1;
        }
        else if (headingLine == 1)
            sections.back().origin = line;
        else if (! sections.empty())
            sections.back().body << line << "\n";
    }
    // Trimming drops the blank lines around a notice and the newline added after its last line, so
    // tests can compare a body exactly.
    for (auto& section : sections)
        section.body = section.body.trim();
    return sections;
}

// The index lists every section as "N. name - licence", numbered 1.. in order, and the last
// section is the closing "Other notes".
void expectIndexMatchesSections (const juce::String& notices)
{
    const auto sections = sectionsOf (notices);
    // A failed assertion returns from this helper alone and the calling test goes on. The check
    // also guards the access to the last section below.
    ASSERT_FALSE (sections.empty());
    // The index runs from its title to the first blank line, so a blank line between entries would
    // cut it short and fail the count below.
    const auto index = notices.fromFirstOccurrenceOf ("Components / Componenti\n", false, false)
                           .upToFirstOccurrenceOf ("\n\n", false, false);
    auto lines = juce::StringArray::fromLines (index);
    lines.remove (0);   // the underline
    ASSERT_EQ ((size_t) lines.size(), sections.size());
    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ (sections[i].number, (int) i + 1) << sections[i].name;
        // A bilingual name is compared by the part before " / ", so "Other notes / Altre note" is
        // looked for as "Other notes". A name without that separator is compared whole.
        EXPECT_TRUE (lines[(int) i].trim().startsWith (juce::String ((int) i + 1) + ". " + sections[i].name.upToFirstOccurrenceOf (" / ", false, false)))
            << lines[(int) i];
    }
    EXPECT_EQ (sections.back().name, "Other notes / Altre note");
}
} // namespace

TEST (TermsOfUse, NoticesReproduceTheInstalledCopyrightFilesUnchanged)
{
    const auto notices = thirdPartyNotices();
    const auto sections = sectionsOf (notices);

    juce::StringArray packages;
    // Takes the package name from the origin line: "(Debian package lame)" gives "lame". Sections
    // of other origins are passed over.
    for (const auto& section : sections)
        if (section.origin.startsWith ("(Debian package "))
            packages.add (section.origin.fromFirstOccurrenceOf ("package ", false, false).upToLastOccurrenceOf (")", false, false));
    // These names are a minimum. Further packages may appear in the notices, and the loop below
    // checks them as well.
    for (const auto* needed : { "juce-modules-source", "ffmpeg", "lame", "libjack-jackd2-0", "libgtk-3-0",
                                "libwebkit2gtk-4.0-37", "libflac12", "libpng16-16", "libjpeg62-turbo", "libfreetype6" })
        EXPECT_TRUE (packages.contains (needed)) << needed;

    // Every paragraph of every Debian notice stands, as it is, in its package's copyright file.
    for (const auto& section : sections)
    {
        if (! section.origin.startsWith ("(Debian package "))
            continue;
        const auto package = section.origin.fromFirstOccurrenceOf ("package ", false, false).upToLastOccurrenceOf (")", false, false);
        const juce::File copyright ("/usr/share/doc/" + package + "/copyright");
        // A package that is not installed fails the test, but the loop goes on, so one run names
        // all the missing ones.
        if (! copyright.existsAsFile())
        {
            ADD_FAILURE() << "not installed: " << package;
            continue;
        }
        const auto original = copyright.loadFileAsString();
        // The tokenizer splits at single characters, so each blank line first becomes one \x01 to
        // keep the single line breaks inside a paragraph. The empty quote set stops quotation
        // marks in a licence from joining paragraphs. Newlines are trimmed at the end only, so
        // indentation has to match the installed file. Paragraphs are looked up one by one, so
        // neither their order nor an omitted one is checked.
        for (const auto& paragraph : juce::StringArray::fromTokens (section.body.replace ("\n\n", "\x01"), "\x01", {}))
            if (paragraph.trim().isNotEmpty())
                EXPECT_TRUE (original.contains (paragraph.trimCharactersAtEnd ("\n"))) << package << ": " << paragraph.substring (0, 200);
    }

    // ONNX Runtime, installed from npm, with its MIT licence.
    const auto runtime = std::find_if (sections.begin(), sections.end(),
                                       [] (const auto& s) { return s.name.startsWith ("ONNX Runtime 1.23.2"); });
    // The iterator is dereferenced from here on, so a missing section has to end the test.
    ASSERT_NE (runtime, sections.end());
    EXPECT_EQ (runtime->origin, "(npm package onnxruntime-node 1.23.2)");
    EXPECT_TRUE (runtime->body.startsWith ("MIT License\n\nCopyright (c) 2018 - present Microsoft Corporation\n"));
    EXPECT_TRUE (runtime->body.contains ("Permission is hereby granted, free of charge"));
    EXPECT_TRUE (runtime->body.endsWith ("DEALINGS IN THE\nSOFTWARE."));
    // The number comes from the parsed section, which ties the index line to the heading it refers
    // to.
    EXPECT_TRUE (notices.contains (juce::String (runtime->number) + ". ONNX Runtime 1.23.2 (libonnxruntime.so.1: the stem separation's inference) - MIT\n"));

    expectIndexMatchesSections (notices);
}

TEST (TermsOfUse, NoticesShowTheEngineLicencesOnceTheyAreThere)
{
    const auto builtIn = thirdPartyNotices();
    // Counts the sections without the closing one. It doubles as the zero-based index where the
    // first added section must appear, and it holds only while the engine folder has no licence
    // files.
    const auto components = (int) sectionsOf (builtIn).size() - 1;
    const auto folder = stems::engineFolder();
    ASSERT_TRUE (folder.createDirectory());

    folder.getChildFile ("MODEL-LICENSE.txt").replaceWithText ("Attribution-ShareAlike 4.0 International\n\nThe model's terms.\n");
    auto notices = thirdPartyNotices();
    auto sections = sectionsOf (notices);
    // The model's section is added and the closing one stays, hence plus 2. With 12 components the
    // model would be at index 12 with the number 13, and the closing section would become 14.
    ASSERT_EQ ((int) sections.size(), components + 2);
    EXPECT_EQ (sections[(size_t) components].name, "Bandit v2 (the stem separation's model)");
    EXPECT_EQ (sections[(size_t) components].origin, "(engine folder: MODEL-LICENSE.txt)");
    EXPECT_EQ (sections[(size_t) components].body, "Attribution-ShareAlike 4.0 International\n\nThe model's terms.");
    EXPECT_TRUE (notices.contains (juce::String (components + 1) + ". Bandit v2 (the stem separation's model) - CC BY-SA 4.0\n"));
    expectIndexMatchesSections (notices);
    // The closing section's number moves up by one, so the comparison starts at the dot after it.
    // From there to the end the text must equal the built-in one.
    EXPECT_TRUE (notices.endsWith (builtIn.fromLastOccurrenceOf (". Other notes / Altre note", true, false)));

    folder.getChildFile ("onnxruntime-LICENSE-and-NOTICES.txt").replaceWithText ("Third-party notices of the runtime.");
    notices = thirdPartyNotices();
    sections = sectionsOf (notices);
    // The runtime's notices come after the model's and still before the closing section, so its
    // index is one higher.
    ASSERT_EQ ((int) sections.size(), components + 3);
    EXPECT_EQ (sections[(size_t) components + 1].body, "Third-party notices of the runtime.");
    expectIndexMatchesSections (notices);

    // With the folder gone the text must be the built-in one again, which shows that the notices
    // follow the folder's present state and not an earlier result.
    folder.deleteRecursively();
    EXPECT_EQ (thirdPartyNotices(), builtIn);
}

//==============================================================================
namespace
{
// The callback keeps a pointer to this object, so the object must stay in place and outlive the
// panel. The tests declare it before the panel, which is then destroyed first.
struct Answers
{
    std::vector<bool> given;
    std::function<void (bool)> callback() { return [this] (bool a) { given.push_back (a); }; }
};
} // namespace

TEST (EulaPanel, EachModeShowsItsButtonsAndAnswersAtEveryClick)
{
    Answers answers;
    license::EulaPanel mustAccept (true, answers.callback(), "Testo");
    EXPECT_TRUE (mustAccept.acceptButton.isVisible());
    EXPECT_TRUE (mustAccept.declineButton.isVisible());
    EXPECT_FALSE (mustAccept.closeButton.isVisible());
    EXPECT_EQ (mustAccept.getBounds(), juce::Rectangle<int> (0, 0, 640, 520));
    EXPECT_EQ (mustAccept.textView.getText(), "Testo");
    EXPECT_TRUE (mustAccept.textView.isReadOnly());

    // triggerClick posts its click to the message queue, so nothing is answered until the loop
    // below runs. Three clicks must give three answers in order: the panel does not fall silent
    // after the first.
    mustAccept.acceptButton.triggerClick();
    mustAccept.declineButton.triggerClick();
    mustAccept.acceptButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return answers.given.size() == 3; }, 30000));
    EXPECT_EQ (answers.given, (std::vector<bool> { true, false, true }));

    Answers plainAnswers;
    license::EulaPanel plain (false, plainAnswers.callback(), "Testo");
    EXPECT_FALSE (plain.acceptButton.isVisible());
    EXPECT_FALSE (plain.declineButton.isVisible());
    EXPECT_TRUE (plain.closeButton.isVisible());
    plain.closeButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return plainAnswers.given.size() == 1; }, 30000));
    // Closing the plain panel reports true, the same answer as accepting.
    EXPECT_TRUE (plainAnswers.given.front());
}

TEST (EulaPanel, AnEmptyTextShowsTheTermsOfTheInterfaceLanguage)
{
    // Without this variable the result depends on the language stored below and not on the
    // environment the tests are started from.
    unsetenv ("ADR_LANG");
    for (const auto* language : { "en", "it", "fr" })
    {
        settings::write (settings::language, language);
        license::EulaPanel panel (false, {}, {});
        // Both sides are brought to bare line feeds, because only the wording matters here and the
        // text view may hold its line ends differently.
        EXPECT_EQ (panel.textView.getText().replace ("\r\n", "\n"), termsOfUseText (language).replace ("\r\n", "\n")) << language;
    }
    getSettings()->removeValue (settings::language.name);
}

TEST (EulaPanel, ButtonsShrinkToANarrowPanelAndNeverGoNegative)
{
    for (const bool mustAccept : { true, false })
        for (const int width : { 640, 300, 200, 120, 40, 10, 0 })
        {
            SCOPED_TRACE (juce::String (mustAccept ? "accept " : "close ") + juce::String (width));
            license::EulaPanel panel (mustAccept, {}, "Testo");
            panel.setSize (width, 100);
            // The expected layout is worked out again from a margin of 16 and a button row of up
            // to 32. At height 100 the inner area runs from 16 to 84 and the row from 52 to 84. A
            // reduced rectangle stops at width 0, so panel widths of 10 and 0 both leave no room.
            const auto inner = panel.getLocalBounds().reduced (16);
            const auto row = inner.withTop (inner.getBottom() - juce::jmin (32, inner.getHeight()));

            for (auto* c : std::initializer_list<juce::Component*> { &panel.acceptButton, &panel.declineButton,
                                                                    &panel.closeButton, &panel.textView })
            {
                EXPECT_GE (c->getWidth(), 0);
                EXPECT_GE (c->getHeight(), 0);
            }

            const int room = inner.getWidth();
            if (mustAccept)
            {
                // The accept button is served first, flush right, and takes up to 130. At panel
                // width 120 the room is 88 and it fills all of it.
                EXPECT_EQ (panel.acceptButton.getBounds(), row.withLeft (row.getRight() - juce::jmin (130, room)));
                // The decline button gets what remains after the other button and a gap of 8.
                // Panel width 300 leaves 268 - 138 = 130, its full width; 200 leaves 168 - 138 =
                // 30; at 120 the difference is negative and is held at 0.
                const int left = juce::jmax (0, room - 130 - 8);
                EXPECT_EQ (panel.declineButton.getWidth(), juce::jmin (130, left));
                EXPECT_LE (panel.declineButton.getRight(), panel.acceptButton.getX());
            }
            else
            {
                EXPECT_EQ (panel.closeButton.getBounds(), row.withLeft (row.getRight() - juce::jmin (110, room)));
            }
            // The text ends 10 above the row, at 42 for this height. The lower bound keeps its
            // bottom from rising above the inner area when the row starts near the top.
            EXPECT_EQ (panel.textView.getBottom(), juce::jmax (inner.getY(), row.getY() - 10));
        }
}
