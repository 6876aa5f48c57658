// The terms of use and the third-party notices: the acceptance flag, the two texts and
// their layout, the notices against the installed packages' copyright files, and the
// panel that shows them (its buttons, answers and layout down to a narrow width).

#include "base/Settings.h"
#include "support/MessageLoop.h"
#include "ui/dialogs/EulaPanel.h"
#include "ui/dialogs/TermsOfUse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace vesk;
using namespace vesk::test;

TEST (TermsOfUse, AcceptedOnlyByExactlyOne)
{
    const struct { const char* stored; bool accepted; } cases[] = {
        { "1", true }, { "", false }, { "true", false }, { "yes", false }, { " 1", false }, { "1 ", false }, { "0", false },
    };
    for (const auto& c : cases)
    {
        settings::write (settings::eulaAccepted, c.stored);
        EXPECT_EQ (isEulaAccepted(), c.accepted) << "'" << c.stored << "'";
    }

    getSettings()->removeValue (settings::eulaAccepted.name);
    EXPECT_FALSE (isEulaAccepted());

    // Stored and saved at once.
    setEulaAccepted();
    EXPECT_TRUE (isEulaAccepted());
    EXPECT_TRUE (getSettings()->getFile().loadFileAsString().contains ("name=\"eula.accepted\" val=\"1\""));
}

TEST (TermsOfUse, TextsFollowTheLanguageInTheirLayout)
{
    const auto english = termsOfUseText ("en");
    const auto italian = termsOfUseText ("it");
    EXPECT_EQ (termsOfUseText ("de"), italian);
    EXPECT_EQ (termsOfUseText ({}), italian);
    EXPECT_EQ (termsOfUseText ("EN"), italian);

    for (const auto& [text, title, closing] : { std::tuple { english, "QUILLORY - TERMS OF USE", "\"Accetto\" (I accept)" },
                                               std::tuple { italian, "QUILLORY - CONDIZIONI D'USO", "Scegliendo \"Accetto\"" } })
    {
        SCOPED_TRACE (title);
        // CR LF and nothing else ends a line.
        EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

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

TEST (TermsOfUse, NoticesReproduceTheInstalledCopyrightFilesUnchanged)
{
    const auto notices = thirdPartyNotices();
    const juce::String rule = juce::String::repeatedString ("=", 78);

    // Sections: a rule, "N. name", "(Debian package P)", a rule, then the notice.
    auto sections = juce::StringArray::fromTokens (notices, "\n", {});
    std::vector<std::pair<juce::String, juce::String>> found;   // package, notice
    {
        juce::String package, body;
        bool inHeading = false;
        for (const auto& line : sections)
        {
            if (line == rule)
            {
                if (! inHeading && package.isNotEmpty())
                    found.emplace_back (package, body.trim());
                inHeading = ! inHeading;
                if (inHeading)
                    package = {}, body = {};
                continue;
            }
            if (inHeading && line.startsWith ("(Debian package "))
                package = line.fromFirstOccurrenceOf ("package ", false, false).upToLastOccurrenceOf (")", false, false);
            else if (! inHeading)
                body << line << "\n";
        }
    }

    juce::StringArray packages;
    for (const auto& [package, body] : found)
        packages.add (package);
    for (const auto* needed : { "juce-modules-source", "ffmpeg", "lame", "libjack-jackd2-0", "libgtk-3-0",
                                "libwebkit2gtk-4.0-37", "libflac12", "libpng16-16", "libjpeg62-turbo", "libfreetype6" })
        EXPECT_TRUE (packages.contains (needed)) << needed;

    // Every paragraph of every notice stands, as it is, in its package's copyright file.
    for (const auto& [package, body] : found)
    {
        const juce::File copyright ("/usr/share/doc/" + package + "/copyright");
        if (! copyright.existsAsFile())
        {
            ADD_FAILURE() << "not installed: " << package;
            continue;
        }
        const auto original = copyright.loadFileAsString();
        for (const auto& paragraph : juce::StringArray::fromTokens (body.replace ("\n\n", "\x01"), "\x01", {}))
            if (paragraph.trim().isNotEmpty())
                EXPECT_TRUE (original.contains (paragraph.trimCharactersAtEnd ("\n"))) << package << ": " << paragraph.substring (0, 200);
    }

    // The index lists each section once, and the section count matches it.
    EXPECT_TRUE (notices.contains ("Components / Componenti"));
    EXPECT_TRUE (notices.contains ((juce::String (packages.size() + 1) + ". Other notes / Altre note")));
}

//==============================================================================
namespace
{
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

    mustAccept.acceptButton.triggerClick();
    mustAccept.declineButton.triggerClick();
    mustAccept.acceptButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return answers.given.size() == 3; }, 3000));
    EXPECT_EQ (answers.given, (std::vector<bool> { true, false, true }));

    Answers plainAnswers;
    license::EulaPanel plain (false, plainAnswers.callback(), "Testo");
    EXPECT_FALSE (plain.acceptButton.isVisible());
    EXPECT_FALSE (plain.declineButton.isVisible());
    EXPECT_TRUE (plain.closeButton.isVisible());
    plain.closeButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return plainAnswers.given.size() == 1; }, 3000));
    EXPECT_TRUE (plainAnswers.given.front());
}

TEST (EulaPanel, AnEmptyTextShowsTheTermsOfTheInterfaceLanguage)
{
    unsetenv ("ADR_LANG");
    for (const auto* language : { "en", "it", "fr" })
    {
        settings::write (settings::language, language);
        license::EulaPanel panel (false, {}, {});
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
                EXPECT_EQ (panel.acceptButton.getBounds(), row.withLeft (row.getRight() - juce::jmin (130, room)));
                const int left = juce::jmax (0, room - 130 - 8);
                EXPECT_EQ (panel.declineButton.getWidth(), juce::jmin (130, left));
                EXPECT_LE (panel.declineButton.getRight(), panel.acceptButton.getX());
            }
            else
            {
                EXPECT_EQ (panel.closeButton.getBounds(), row.withLeft (row.getRight() - juce::jmin (110, room)));
            }
            EXPECT_EQ (panel.textView.getBottom(), juce::jmax (inner.getY(), row.getY() - 10));
        }
}
