/*
 * Builds the tabbed settings panel, where a change takes effect as it is made and there is nothing
 * to confirm. An editable row gets its juce::Value from bind, which pairs it with a callback; the
 * control edits the Value, and the callback passes the result to the engine, the project, an
 * action or a shared function. The recording page's callbacks also store the value in the settings
 * file. The pages are built inside the constructor, so the engine, project and actions must be
 * ready before the first tab is added.
 */
#include "ui/dialogs/SettingsPanel.h"
#include "ui/dialogs/ComponentPicture.h"

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/dialogs/AudioDeviceSelector.h"
#include "ui/dialogs/Language.h"
#include "ui/dialogs/SecondCardPanel.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeList.h"

namespace vesk
{

SettingsPanel::WideLabels::WideLabels()
    : QuilloryLookAndFeel (Unregistered {})
{
}

juce::Font SettingsPanel::WideLabels::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (12.5f, juce::Font::bold);
}

juce::Rectangle<int> SettingsPanel::WideLabels::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    const auto width = component.getWidth();
    // The label gets 45 percent of the row, up to 330 pixels: a row of 700 gives 315, a row of 800
    // would give 360 and is held at 330. Multiplying before dividing matters, since 9 / 20 alone
    // is 0 in integers.
    const auto labelWidth = juce::jmin (width * 9 / 20, 330);
    return { labelWidth, 1, width - labelWidth - 1, component.getHeight() - 3 };
}

// The room left of the control, less the indent and a gap of 5 pixels. For a row 700 wide that is
// 315 - 5 - 10 = 300. Both labelFont and the drawing use this rectangle, so a name is measured
// against the width it is drawn in. The width never goes below 0 in a very narrow row.
juce::Rectangle<int> SettingsPanel::WideLabels::labelArea (juce::PropertyComponent& component)
{
    const auto content = getPropertyComponentContentPosition (component);
    const auto indent = juce::jmin (10, component.getWidth() / 10);   // JUCE's indent
    return { indent, content.getY(), juce::jmax (0, content.getX() - 5 - indent), content.getHeight() };
}

juce::Font SettingsPanel::WideLabels::labelFont (juce::PropertyComponent& component)
{
    juce::Font font ((float) juce::jmin (component.getHeight(), 24) * 0.65f);
    const auto width = (float) labelArea (component).getWidth();
    while (font.getHeight() > 10.0f && font.getStringWidthFloat (component.getName()) > width)
        font.setHeight (font.getHeight() - 0.5f);
    return font;
}

void SettingsPanel::WideLabels::drawPropertyComponentLabel (juce::Graphics& g, int, int, juce::PropertyComponent& component)
{
    g.setColour (component.findColour (juce::PropertyComponent::labelTextColourId)
                     .withMultipliedAlpha (component.isEnabled() ? 1.0f : 0.6f));
    g.setFont (labelFont (component));
    // One line at a scale of 1.0 means the text is not squeezed sideways; labelFont has already
    // made it smaller, and what still does not fit is cut short.
    g.drawFittedText (component.getName(), labelArea (component), juce::Justification::centredLeft, 1, 1.0f);
}

//==============================================================================
namespace
{
/** A settings value written as the control gives it (a slider's double stays a double)
    and saved at once. */
void store (const char* key, const juce::var& value)
{
    auto* file = getSettings();
    file->setValue (key, value);
    file->saveIfNeeded();
}

// A row with a push button that runs a stored function. The function is called without a check, so
// it must not be empty.
struct ActionButton : juce::ButtonPropertyComponent
{
    ActionButton (const juce::String& name, juce::String textToShow, std::function<void()> actionToRun)
        : juce::ButtonPropertyComponent (name, false), text (std::move (textToShow)), action (std::move (actionToRun))
    {
        // The caption can be set only now, since getButtonText returns a member that does not
        // exist yet while the base class is being constructed.
        refresh();
    }

    void buttonClicked() override { action(); }
    juce::String getButtonText() const override { return text; }

    juce::String text;
    std::function<void()> action;
};

// Splits the pairs into the two parallel lists that ChoicePropertyComponent expects, names to show
// and values to write. A bound value that equals none of the items leaves the row without a
// selection. The caller must give the returned row to a page, which then owns it.
juce::PropertyComponent* choice (juce::Value& value, const juce::String& name,
                                 const std::vector<std::pair<juce::String, juce::var>>& items)
{
    juce::StringArray names;
    juce::Array<juce::var> values;
    for (const auto& [itemName, itemValue] : items)
    {
        names.add (itemName);
        values.add (itemValue);
    }
    return new juce::ChoicePropertyComponent (value, name, names, values);
}

/** A page of rows whose scrolling area is no Tab stop of its own: Tab goes through its rows'
    controls as through the dialog's others. */
juce::PropertyPanel* newPage()
{
    auto* page = new juce::PropertyPanel();
    page->getViewport().setWantsKeyboardFocus (false);
    page->getViewport().setFocusContainerType (juce::Component::FocusContainerType::none);
    return page;
}

void addSection (juce::PropertyPanel& page, const juce::String& title, const juce::Array<juce::PropertyComponent*>& rows)
{
    // The page takes ownership of the rows. The section starts open, goes after the existing ones
    // and gets no extra padding.
    page.addSection (title, rows, true, -1, 0);
}
} // namespace

// One bit for each control in the track header, together 255, which is the mask appearancePage
// applies; a ninth entry would need a wider mask there. The labels stay in the source language
// because this table is built before a catalogue is installed, and they are translated when the
// rows are made.
const std::vector<std::pair<int, const char*>> SettingsPanel::headerControls {
    { 1, "Lock / Freeze (L)" },
    { 2, "Registra (R)" },
    { 4, "Mute (M)" },
    { 8, "Solo (S)" },
    { 16, "Manopola del guadagno in ingresso" },
    { 32, "Misuratore di livello" },
    { 64, "Automazione (parametro e modo)" },
    { 128, "Ingresso di registrazione (IN)" },
};

// Lists the inputs with their codes: 10 + i for a single input and 50 + first for a stereo pair.
// Four inputs give 10 to 13, then 50 for 1+2 and 52 for 3+4; with three, the last has no partner
// and the single pair is 50. At least two inputs are offered, even when the device reports fewer.
std::vector<std::pair<juce::String, int>> SettingsPanel::defaultInputItems (int numInputs)
{
    const int n = juce::jmax (2, numInputs);
    std::vector<std::pair<juce::String, int>> items;
    for (int i = 0; i < n; ++i)
        items.emplace_back ("IN " + juce::String (i + 1), 10 + i);
    for (int first = 0; first + 1 < n; first += 2)
        items.emplace_back ("IN " + juce::String (first + 1) + "+" + juce::String (first + 2) + " " + TRANS ("(stereo)"),
                            50 + first);
    return items;
}

// Translates a stored code into one that defaultInputItems uses, so that the row can find its
// item. 1 becomes 11 (the second input), 2 becomes 50 (the first pair), and codes from 10 up pass
// unchanged. Everything else, negative codes included, becomes 10, the first input.
int SettingsPanel::defaultInputItemFor (int storedCode)
{
    const int code = juce::jmax (0, storedCode);
    if (code == 1)
        return 11;
    if (code == 2)
        return 50;
    if (code >= 10)
        return code;
    return 10;
}

//==============================================================================
SettingsPanel::SettingsPanel (AudioEngine& engineToUse, Project& projectToUse, Actions actionsToUse)
    : engine (engineToUse), project (projectToUse), actions (std::move (actionsToUse))
{
    const auto background = theme::colourTable.panel;
    // The final true hands each page to the tabs, which delete it.
    tabs.addTab (TRANS ("Audio"), background, audioPage(), true);
    tabs.addTab (TRANS ("Scheda del direttore"), background, new SecondCardPanel (engine.secondCard), true);
    tabs.addTab (TRANS ("Registrazione ed editing"), background, recordingPage(), true);
    tabs.addTab (TRANS ("Aspetto"), background, appearancePage(), true);
    tabs.addTab (TRANS ("Tastiera"), background, keyboardPage(), true);

    // Starts at 1 because the device selector in tab 0 keeps the look-and-feel it inherits. The
    // destructor must cover the same tabs, so that no page still refers to this look-and-feel when
    // it is destroyed.
    for (int i = 1; i < tabs.getNumTabs(); ++i)
        tabs.getTabContentComponent (i)->setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (tabs);
    // Comes last because it triggers resized, which lays out the finished tabs.
    setSize (760, 560);
}

SettingsPanel::~SettingsPanel()
{
    for (int i = 1; i < tabs.getNumTabs(); ++i)
        if (auto* page = tabs.getTabContentComponent (i))
            page->setLookAndFeel (nullptr);
    // The members go in reverse: the tabs with their pages, then the bound values, then
    // the look-and-feel the pages used.
}

// Creates a Value with its callback and keeps both for the life of the panel. Each pair has its
// own heap allocation, so the returned reference and the registered listener stay valid when
// bindings grows. The callback must not be empty.
juce::Value& SettingsPanel::bind (const juce::var& initial, std::function<void (const juce::var&)> onChange)
{
    jassert (onChange != nullptr);
    auto bound = std::make_unique<Bound> (std::move (onChange));
    // Set before the listener is added. The other way round, the starting value would count as a
    // change, and merely opening the panel would apply and store each setting.
    bound->value = initial;
    bound->value.addListener (bound.get());
    bindings.push_back (std::move (bound));
    return bindings.back()->value;
}

juce::PropertyComponent* SettingsPanel::button (const juce::String& propertyName, const juce::String& buttonText,
                                                std::function<void()> action)
{
    return new ActionButton (propertyName, buttonText, std::move (action));
}

// Shows each tab in turn and writes its picture as settings_0, settings_1 and so on. The folder
// must already exist, otherwise nothing is written and the result is false. The last tab stays
// selected afterwards.
bool SettingsPanel::saveTabSnapshots (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    bool allWritten = true;
    for (int i = 0; i < tabs.getNumTabs(); ++i)
    {
        tabs.setCurrentTabIndex (i, true);
        // The write stands before &&, so one failure does not skip the remaining tabs; the result
        // still ends up false.
        allWritten = writeComponentPicture (*this, folder, "settings_" + juce::String (i), 1.0f) && allWritten;
    }
    return allWritten;
}

void SettingsPanel::resized()
{
    tabs.setBounds (getLocalBounds().reduced (8));
}

void SettingsPanel::lookAndFeelChanged()
{
    // Called before the children hear of the change, so the pages repaint with these.
    lookAndFeel.applyColourScheme();
    // Each tab keeps the background colour given to addTab, so a new theme reaches it only by
    // being set again here.
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        tabs.setTabBackgroundColour (i, theme::colourTable.panel);
    tabs.repaint();
}

//==============================================================================
juce::Component* SettingsPanel::audioPage()
{
    return new AudioDeviceSelector (engine.deviceManager, 0, 8, 0, 2, false, false, true, false);
}

juce::Component* SettingsPanel::recordingPage()
{
    auto* page = newPage();

    // Comes before activeInputs is read, so that the list is built from the inputs as they are
    // after this call.
    engine.ensureInputOpen();
    std::vector<std::pair<juce::String, juce::var>> inputs;
    for (const auto& [name, value] : defaultInputItems (engine.activeInputs()))
        inputs.emplace_back (name, value);
    // The engine's code passes through defaultInputItemFor for display, so a code of 2 shows as
    // the pair 50. The converted code is written back only when the user changes the row.
    auto* defaultInput = choice (bind (defaultInputItemFor (engine.defaultInput()), [this] (const juce::var& v) {
                                     engine.setDefaultInput ((int) v);
                                     store (settings::defaultInput.name, (int) v);
                                     // This action may be left empty, unlike those that are called
                                     // without a test.
                                     if (actions.repaintTimeline)
                                         actions.repaintTimeline();
                                 }),
                                 TRANS ("Ingresso predefinito"), inputs);
    defaultInput->setTooltip (TRANS ("Le tracce impostate su \"Predefinito\" registrano da qui. Ogni traccia puo' scegliere "
                                     "il suo ingresso con il pulsante IN nell'intestazione."));

    auto* bits = choice (bind (engine.recording.bits(), [this] (const juce::var& v) {
                             engine.recording.setBits ((int) v);
                             store (settings::recBits.name, (int) v);
                         }),
                         TRANS ("Profondita' dei file registrati"), { { "16 bit", 16 }, { "24 bit", 24 }, { "32 bit (float)", 32 } });

    // The value 0 is the item "Come la scheda audio", not a rate in hertz, so code that uses this
    // setting must treat it separately.
    auto* rate = choice (bind (engine.recording.rate(), [this] (const juce::var& v) {
                             engine.recording.setRate ((int) v);
                             store (settings::recRate.name, (int) v);
                         }),
                         TRANS ("Frequenza dei file registrati"),
                         { { TRANS ("Come la scheda audio"), 0 }, { "44,1 kHz", 44100 }, { "48 kHz", 48000 },
                           { "88,2 kHz", 88200 }, { "96 kHz", 96000 } });
    rate->setTooltip (TRANS ("Il microfono si registra sempre in mono. Se scegli una frequenza diversa da quella della scheda "
                             "audio, il file viene convertito a fine registrazione."));

    addSection (*page, TRANS ("Ingresso di registrazione"), { defaultInput, bits, rate });

    const auto takeFadeTip = TRANS ("Applicato a ogni take registrata o importata. 0 = come le dissolvenze automatiche.");
    // The setter takes both fades, so each slider passes the other one's present value. Moving
    // fade-in to 40 while fade-out is 15 calls setTakeFades (40, 15). The other value is read when
    // the callback runs, not when the page is built, so one slider does not undo the other.
    auto* fadeIn = new juce::SliderPropertyComponent (bind (project.selection().takeFadeInMs, [this] (const juce::var& v) {
                                                          project.selector().setTakeFades ((int) (double) v, project.selection().takeFadeOutMs);
                                                          store (settings::takeFadeInMs.name, v);
                                                      }),
                                                      TRANS ("Fade-in (ms)"), 0.0, 2000.0, 5.0);
    fadeIn->setTooltip (takeFadeTip);
    auto* fadeOut = new juce::SliderPropertyComponent (bind (project.selection().takeFadeOutMs, [this] (const juce::var& v) {
                                                           project.selector().setTakeFades (project.selection().takeFadeInMs, (int) (double) v);
                                                           store (settings::takeFadeOutMs.name, v);
                                                       }),
                                                       TRANS ("Fade-out (ms)"), 0.0, 2000.0, 5.0);
    fadeOut->setTooltip (takeFadeTip);
    addSection (*page, TRANS ("Dissolvenze delle take registrate o importate (0 = come le automatiche)"), { fadeIn, fadeOut });

    auto* autoFade = new juce::SliderPropertyComponent (bind (project.selection().autoFadeMs, [this] (const juce::var& v) {
                                                            project.selector().setAutoFadeMs ((int) (double) v);
                                                            store (settings::autoFadeMs.name, v);
                                                        }),
                                                        TRANS ("Dissolvenze automatiche (ms, 0 = spente)"), 0.0, 100.0, 1.0);
    autoFade->setTooltip (TRANS ("Ai bordi dei clip nuovi e dei tagli. 0 = spente."));
    auto* snapZero = new juce::BooleanPropertyComponent (bind (project.selection().snapZero, [this] (const juce::var& v) {
                                                             project.selector().setSnapZero ((bool) v);
                                                             store (settings::snapZero.name, (bool) v);
                                                         }),
                                                         TRANS ("Tagli sul passaggio per lo zero"), TRANS ("Attivo"));
    addSection (*page, TRANS ("Editing"), { autoFade, snapZero });

    juce::Array<juce::PropertyComponent*> transport;
    // The getter is called while the page is being built, so this action must be set before the
    // panel is constructed; the same holds for layoutPreset and headerControls on the appearance
    // page.
    transport.add (new juce::BooleanPropertyComponent (bind (actions.returnToStart(), [this] (const juce::var& v) {
                                                           actions.setReturnToStart ((bool) v);
                                                           store (settings::returnToStart.name, (bool) v);
                                                       }),
                                                       TRANS ("Allo stop la testina torna al punto di partenza"), TRANS ("Attivo")));
    transport.add (button (TRANS ("Sincronia esterna (MTC)"), TRANS ("Apri..."), actions.openMtcWindow));
    addSection (*page, TRANS ("Trasporto"), transport);

    addSection (*page, TRANS ("Sessione aperta"),
                { button (TRANS ("Timecode, pre-roll e ZEV"), TRANS ("Impostazioni sessione..."), actions.showSessionSettings),
                  button (TRANS ("Cuffie dell'attore e talkback"), TRANS ("Apri..."), actions.openHeadphonesWindow) });

    return page;
}

juce::Component* SettingsPanel::appearancePage()
{
    auto* page = newPage();

    std::vector<std::pair<juce::String, juce::var>> languages;
    for (const auto& language : availableLanguages())
        languages.emplace_back (juce::String::fromUTF8 (language.name), juce::String (language.code));
    // Shows the chosen language, which may still be waiting for a restart, rather than the one on
    // screen. An ADR_LANG value that is not in the list leaves the row without a selection; just
    // an empty code falls back to "it".
    const auto language = getLanguage();
    auto* languageRow = choice (bind (language.isNotEmpty() ? language : juce::String ("it"),
                                      [] (const juce::var& v) { changeLanguage (v.toString()); }),
                                TRANS ("Lingua"), languages);

    std::vector<std::pair<juce::String, juce::var>> themes;
    for (const auto& entry : theme::listThemes())
        themes.emplace_back (entry.name, entry.id);
    auto* themeRow = choice (bind (theme::currentThemeId(), [] (const juce::var& v) { theme::applyTheme (v.toString()); }),
                             TRANS ("Tema"), themes);

    // The numbers 0, 1 and 2 are what setLayout receives, so they must match the presets that
    // layoutPreset returns.
    auto* layoutRow = choice (bind (actions.layoutPreset(), [this] (const juce::var& v) { actions.setLayout ((int) v); }),
                              TRANS ("Dimensioni (layout)"),
                              { { TRANS ("Compatto"), 0 }, { TRANS ("Standard"), 1 }, { TRANS ("Ampio"), 2 } });
    addSection (*page, TRANS ("Interfaccia"), { languageRow, themeRow, layoutRow });

    juce::Array<juce::PropertyComponent*> rows;
    // This snapshot serves only for the starting state of the rows; the callbacks read the mask
    // again.
    const int mask = actions.headerControls();
    for (const auto& [bit, label] : headerControls)
        rows.add (new juce::BooleanPropertyComponent (bind ((mask & bit) != 0, [this, bit = bit] (const juce::var& v) {
                                                          // The mask is shared by all the rows, so it is read
                                                          // afresh to keep changes made through the others.
                                                          // Switching bit 4 off in 255 gives 251, and
                                                          // switching it on in 3 gives 7. The capture bit =
                                                          // bit is needed because C++17 does not let a lambda
                                                          // capture a structured binding directly.
                                                          const int now = actions.headerControls();
                                                          actions.setHeaderControls (((bool) v ? (now | bit) : (now & ~bit)) & 255);
                                                      }),
                                                      TRANS (label), TRANS ("Visibile")));
    addSection (*page, TRANS ("Controlli nell'intestazione delle tracce"), rows);

    return page;
}

juce::Component* SettingsPanel::keyboardPage()
{
    auto* page = newPage();
    addSection (*page, TRANS ("Tastiera"),
                { button (TRANS ("Scorciatoie da tastiera"), TRANS ("Personalizza..."), actions.showKeyEditor) });
    return page;
}

} // namespace vesk
