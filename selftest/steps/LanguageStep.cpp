// The step that checks the built-in English catalogue and the translation of interface
// texts: common entries, texts without an entry, keys with apostrophes and line feeds, and
// a catalogue whose keys occur once.

#include "selftest/SelfTest.h"

#include "ui/dialogs/Language.h"

#include <set>

using namespace vesk;

namespace
{
/** The keys of a catalogue's entries, in their order (duplicates kept). */
juce::StringArray catalogueKeys (const juce::String& catalogue)
{
    static const juce::String separator ("\" = \"");
    juce::StringArray keys;
    for (auto& line : juce::StringArray::fromLines (catalogue))
    {
        if (! line.startsWithChar ('"'))
            continue;
        const auto body = line.substring (1);
        const auto end = body.indexOf (separator);
        keys.add (end >= 0 ? body.substring (0, end) : body);
    }
    return keys;
}
} // namespace

void SelfTest::stepLanguage()
{
    const auto english = translationText ("en");
    const auto keys = catalogueKeys (english);

    // The Italian side holds at most JUCE's own texts: none of the program's Italian texts
    // (the English catalogue's keys) is changed by it.
    bool italianUntouched = true;
    if (const auto italian = translationText ("it"); italian.isNotEmpty())
    {
        const juce::LocalisedStrings mapping (italian, false);
        const juce::LocalisedStrings englishMapping (english, false);
        for (auto& key : englishMapping.getMappings().getAllKeys())
            if (mapping.translate (key) != key)
                italianUntouched = false;
    }
    expect (english.isNotEmpty() && italianUntouched, "Lingua: catalogo inglese incorporato, italiano = testi nel codice");

    expect (translateTo ("en", "Annulla") != "Annulla", "Lingua: una voce comune e' tradotta");
    const juce::String missing ("Testo che non esiste nel catalogo xyz");
    expect (translateTo ("en", missing) == missing, "Lingua: senza traduzione resta l'italiano");
    expect (translateTo ("it", "Salva") == "Salva", "Lingua: l'italiano non cambia nulla");
    expect (translateTo ("en", "Nessun cue").isNotEmpty(), "Lingua: chiave non vuota");

    std::set<juce::String> seen;
    int duplicates = 0;
    for (auto& key : keys)
        if (! seen.insert (key).second)
            ++duplicates;
    expect (keys.size() >= 501 && duplicates == 0,
            "Lingua: " + juce::String (keys.size()) + " voci, " + juce::String (duplicates) + " duplicate");

    expect (translateTo ("en", "Non ho trovato tagli. Prova ad aumentare la sensibilita'.").startsWith ("I found no cuts"),
            "Lingua: voce con apostrofo tradotta");
    expect (translateTo ("en", "Vuoi salvare le modifiche alla sessione?").startsWith ("Do you want"),
            "Lingua: domanda di salvataggio tradotta");
    expect (translateTo ("en", "SCORCIATOIE DA TASTIERA\n\n") == "KEYBOARD SHORTCUTS\n\n", "Lingua: a capo nel testo chiave e traduzione");
}
