// The interface language: the stored choice, ADR_LANG, the compiled-in English
// catalogue installed as JUCE's mapping, and the notice shown on a change.

#include "base/Settings.h"
#include "support/MessageLoop.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/Language.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vesk;

namespace
{
// Every test starts with no ADR_LANG, no stored language and no mapping, and leaves it so.
class LanguageTest : public ::testing::Test
{
protected:
    // The reset runs on both sides of a test, so neither a variable inherited from the shell nor a
    // language stored earlier can decide a result, and nothing is carried into the next test.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        unsetenv ("ADR_LANG");
        settings::remove (settings::language.name);
        // JUCE owns the installed mapping and deletes it when another one, or null, is set. A
        // pointer obtained earlier from getCurrentMappings() must not be dereferenced after this.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // Null and "" are different inputs: null removes the variable, while "" leaves it set with an
    // empty value. The final 1 makes setenv replace a value that is already there.
    static void setEnvironment (const char* value)
    {
        if (value == nullptr)
            unsetenv ("ADR_LANG");
        else
            setenv ("ADR_LANG", value, 1);
    }
};

// These texts serve as lookup keys, so they must match the catalogue's source text character for
// character; a text that is not found comes back unchanged.
const juce::String saveQuestion ("Vuoi salvare le modifiche alla sessione?");
const juce::String restartNotice ("Il cambio di lingua si applica al riavvio dell'app.");
const juce::String notInCatalogue ("Questo testo non ha una traduzione.");
} // namespace

TEST_F (LanguageTest, TheList)
{
    const auto& list = availableLanguages();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_STREQ (list[0].code, "it");
    EXPECT_STREQ (list[0].name, "Italiano");
    EXPECT_STREQ (list[1].code, "en");
    EXPECT_STREQ (list[1].name, "English");
    // Addresses are compared here, not contents: both calls must hand out the same list object.
    EXPECT_EQ (&availableLanguages(), &list);
}

// Each row sets both sources and reads back the winner. With "en" in the environment and "it"
// stored the result is "en"; with neither present it is "it".
TEST_F (LanguageTest, EnvironmentComesFirst)
{
    struct Case { const char* environment; const char* stored; const char* expected; };
    const Case cases[] = {
        { nullptr, nullptr, "it" },
        { nullptr, "en",    "en" },
        { "",      "en",    "en" },   // set but empty: the setting counts
        { "en",    "it",    "en" },
        { "en",    nullptr, "en" },
        { "it",    "en",    "it" },
        { "fr",    "en",    "fr" },   // not checked against the list
    };
    for (const auto& c : cases)
    {
        setEnvironment (c.environment);
        // A null must remove the setting, because the previous row's value would otherwise remain:
        // the row with "en" and nothing stored follows one that stored "it".
        if (c.stored != nullptr)
            setLanguage (c.stored);
        else
            settings::remove (settings::language.name);
        EXPECT_EQ (getLanguage(), c.expected) << (c.environment ? c.environment : "(unset)") << " / "
                                              << (c.stored ? c.stored : "(none)");
    }
}

TEST_F (LanguageTest, SetLanguageSavesAndLeavesTheMapping)
{
    installTranslations ("en");
    const auto* mapping = juce::LocalisedStrings::getCurrentMappings();

    setLanguage ("it");
    // Parsing the file from disk, rather than asking the settings object, proves that
    // setLanguage() has already written the value out.
    auto file = juce::parseXML (getSettings()->getFile());
    ASSERT_NE (file, nullptr);
    ASSERT_NE (file->getChildByAttribute ("name", "language"), nullptr);
    EXPECT_EQ (file->getChildByAttribute ("name", "language")->getStringAttribute ("val"), "it");

    // The pointer is only compared. Together with the text check below it shows that "it" is
    // stored while "Annulla" still turns into "Cancel".
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), mapping);
    EXPECT_EQ (TRANS ("Annulla"), "Cancel") << "the change applies at the next start";
}

// Chains getLanguage() into installTranslations(). With "fr" in the environment and "en" stored,
// getLanguage() gives "fr", which has no catalogue, so the texts are Italian: the stored "en" is
// not used as a second choice.
TEST_F (LanguageTest, StartUpInstallsTheChosenCatalogue)
{
    struct Case { const char* environment; const char* stored; const char* cancel; const char* question; };
    const Case cases[] = {
        { nullptr, nullptr, "Annulla", "Vuoi salvare le modifiche alla sessione?" },
        { "en",    nullptr, "Cancel",  "Do you want to save the changes to the session?" },
        { "en",    "it",    "Cancel",  "Do you want to save the changes to the session?" },
        { "en",    "fr",    "Cancel",  "Do you want to save the changes to the session?" },
        { nullptr, "en",    "Cancel",  "Do you want to save the changes to the session?" },
        { "it",    "en",    "Annulla", "Vuoi salvare le modifiche alla sessione?" },
        { "fr",    "en",    "Annulla", "Vuoi salvare le modifiche alla sessione?" },
    };
    for (const auto& c : cases)
    {
        const juce::String name = juce::String (c.environment ? c.environment : "(unset)") + " / " + (c.stored ? c.stored : "(none)");
        // With English in place first, the rows that expect Italian pass only if the later install
        // really replaces the mapping.
        installTranslations ("en");   // whatever was there before
        setEnvironment (c.environment);
        if (c.stored != nullptr)
            setLanguage (c.stored);
        else
            settings::remove (settings::language.name);

        installTranslations (getLanguage());
        EXPECT_EQ (TRANS ("Annulla"), c.cancel) << name;
        EXPECT_EQ (juce::translate (saveQuestion), c.question) << name;
        // Italian also gets a mapping of its own rather than none. The assertion stops the test
        // before the next line would dereference a null.
        ASSERT_NE (juce::LocalisedStrings::getCurrentMappings(), nullptr) << name;
        // The expected word for "Annulla" doubles as the row's language marker: "Cancel" means
        // English, anything else Italian.
        EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(),
                   juce::String (c.cancel) == "Cancel" ? "English" : "Italiano") << name;
        EXPECT_EQ (juce::translate (juce::String ("Open")), juce::String (c.cancel) == "Cancel" ? "Open" : "Apri")
            << name << ": JUCE's own texts follow the interface";
        EXPECT_EQ (juce::translate (notInCatalogue), notInCatalogue) << name;
    }
}

TEST_F (LanguageTest, EnglishEntries)
{
    installTranslations ("en");
    ASSERT_NE (juce::LocalisedStrings::getCurrentMappings(), nullptr);
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "English");

    // Apostrophes in the source text, and texts that begin or end with a blank.
    EXPECT_EQ (TRANS ("Apro l'archivio"), "Opening the archive");
    EXPECT_EQ (TRANS ("Il cue registrato non c'e' piu': la registrazione e' stata inserita come clip normale: "),
               "The recorded cue no longer exists: the recording was inserted as a normal clip: ");
    EXPECT_EQ (TRANS (" non caricato: "), " not loaded: ");
    EXPECT_EQ (juce::translate (juce::String ("annulla")), "annulla") << "keys are case-sensitive";
}

// The fixture starts without a mapping, so the English text in the first check can only come from
// the catalogue that translateTo() looks up by code. The null check after these calls shows that
// none was installed on the way.
TEST_F (LanguageTest, TranslateToLeavesTheMappingAlone)
{
    EXPECT_EQ (translateTo ("en", restartNotice), "The language change takes effect when the app is restarted.");
    EXPECT_EQ (translateTo ("en", notInCatalogue), notInCatalogue);
    EXPECT_EQ (translateTo ("it", "Annulla"), "Annulla");
    EXPECT_EQ (translateTo ("fr", "Annulla"), "Annulla");
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), nullptr);

    installTranslations ("en");
    const auto* mapping = juce::LocalisedStrings::getCurrentMappings();
    EXPECT_EQ (translateTo ("it", "Annulla"), "Annulla");
    // The language asked for counts, not the installed one: English is active here, yet JUCE's
    // "Cancel" becomes "Annulla".
    EXPECT_EQ (translateTo ("it", "Cancel"), "Annulla") << "JUCE's own English text";
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), mapping);
}

TEST_F (LanguageTest, CataloguesByCode)
{
    EXPECT_TRUE (translationText ("en").startsWith ("language: English\r\n"));
    EXPECT_TRUE (translationText ("it").startsWith ("language: Italiano\r\n"));
    // Codes must match exactly, so the upper-case "EN" yields an empty text just like an unknown
    // code.
    for (const char* code : { "fr", "", "EN" })
        EXPECT_TRUE (translationText (code).isEmpty()) << code;

    installTranslations ("en");
    // Installing an unknown code is not a no-op: the English mapping from the line before has to
    // give way to the Italian one.
    installTranslations ("fr");
    ASSERT_NE (juce::LocalisedStrings::getCurrentMappings(), nullptr);
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "Italiano") << "\"fr\" shows the Italian interface";
    EXPECT_EQ (TRANS ("Annulla"), "Annulla");
    EXPECT_EQ (juce::translate (juce::String ("Cancel")), "Annulla");
}

namespace
{
// Records the message of every alert box that JUCE builds.
struct RecordingLookAndFeel : juce::LookAndFeel_V4
{
    // JUCE asks the current look-and-feel to build its alert boxes. The texts are noted and the
    // call is passed on to the base class, so a real box still opens and has to be closed by the
    // test.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType icon,
                                          int numButtons, juce::Component* associated) override
    {
        titles.add (title);
        messages.add (message);
        return LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, icon, numButtons, associated);
    }

    // Both arrays grow by one entry per box, so equal indexes belong to the same box.
    juce::StringArray titles, messages;
};

// Ends the boxes one at a time, until the current modal component is no alert box or there is
// none. JUCE finishes a modal state through posted messages, so these are run before the next
// look.
void closeAlertBoxes()
{
    while (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
    {
        box->exitModalState (0);
        test::runPostedMessageChain();
    }
}
} // namespace

TEST_F (LanguageTest, ChangingTellsTheRestartInTheNewLanguage)
{
    QUILLORY_REQUIRE_DISPLAY()

    RecordingLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    struct Case { const char* installed; const char* chosen; const char* notice; };
    const Case cases[] = {
        { "it", "en", "The language change takes effect when the app is restarted." },
        { "en", "it", "The language change takes effect when the app is restarted." },   // no Italian catalogue
        { "it", "it", "Il cambio di lingua si applica al riavvio dell'app." },
        { "en", "en", "The language change takes effect when the app is restarted." },
    };
    for (const auto& c : cases)
    {
        installTranslations (c.installed);
        // Emptied for each row, so that the joined strings below hold this row's boxes only. A
        // second box would add a "|" and fail the comparison.
        lookAndFeel.messages.clear();
        lookAndFeel.titles.clear();
        changeLanguage (c.chosen);

        EXPECT_EQ (settings::read (settings::language), c.chosen);
        EXPECT_EQ (getSettings()->needsToBeSaved(), false) << "stored at once";
        // The box may appear only once messages are dispatched, hence the wait. After a timeout
        // the arrays are empty and the comparisons below fail too.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return lookAndFeel.messages.size() > 0; }, 30000));
        EXPECT_EQ (lookAndFeel.messages.joinIntoString ("|"), c.notice) << c.installed << " -> " << c.chosen;
        EXPECT_EQ (lookAndFeel.titles.joinIntoString ("|"), "Quillory");
        closeAlertBoxes();
    }

    // The look-and-feel lives on this test's stack, so JUCE must stop using it before the function
    // returns. The checks above are all EXPECT, so a failed row cannot skip this line.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
