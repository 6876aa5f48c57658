/*
 * Builds the audio export form, keeps its controls consistent with each other and turns them into
 * an ExportOptions. Combo box ids carry the choices: they are what the settings store holds, and
 * getOptions translates them into values, so the order of the items matters. Any change by the
 * user marks the preset as custom and, where other controls depend on it, goes through
 * refreshControls. While code fills the controls, the flag updating keeps the preset handlers
 * quiet. On closing, settings are saved and options copied before the window goes, and the export
 * callback runs from a later message.
 */
#include "ui/export/ExportDialog.h"

#include "base/Settings.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
// Rates in the order of rateBox's items: the item with id n stands at index n - 1. The 0 belongs
// to the first item, which follows the session's rate.
constexpr std::array<double, 5> rateOfItem { 0.0, 44100.0, 48000.0, 88200.0, 96000.0 };

// The id in formatBox for a format name; a name not listed here gives 1, WAV. getOptions does the
// reverse, so both change together with the item list.
int formatItem (const juce::String& format)
{
    return format == "aiff" ? 2 : format == "flac" ? 3 : format == "mp3" ? 4 : 1;
}

// The id in rateBox for a rate: 48000 is at index 2 and gives 3. The comparison is exact, and a
// rate outside the table gives 5, the 96 kHz item.
int rateItem (double rate)
{
    for (size_t i = 0; i < rateOfItem.size(); ++i)
        if (rate == rateOfItem[i])
            return (int) i + 1;
    return 5;
}

/** The field's text as a number: "," reads as ".", text that is no number as 0. */
double fieldValue (const juce::TextEditor& field)
{
    return field.getText().replaceCharacter (',', '.').getDoubleValue();
}

// Selects a stored id without notifying, limited to the box's items. With lastId 4, a stored 0
// selects item 1 and a stored 9 selects item 4.
void select (juce::ComboBox& box, int id, int lastId)
{
    box.setSelectedId (juce::jlimit (1, lastId, id), juce::dontSendNotification);
}
} // namespace

// Items and handlers are set up first, then loadSettings selects among them. The final
// refreshControls is needed because restoring stored settings does not itself enable, disable or
// describe anything.
ExportDialog::ExportDialog (bool loop, juce::int64 loopFrom, juce::int64 loopTo,
                            bool range, juce::int64 rangeFrom, juce::int64 rangeTo,
                            const juce::String& rangeTimes, std::function<void (const ExportOptions&)> exportCallback)
    : hasLoop (loop), loopStart (loopFrom), loopEnd (loopTo),
      hasRange (range), rangeStart (rangeFrom), rangeEnd (rangeTo),
      rangeText (rangeTimes), onExport (std::move (exportCallback))
{
    const juce::String captionTexts[] = { TRANS ("PRESET"), TRANS ("FORMATO"), TRANS ("PROFONDITA'"),
                                          TRANS ("FREQUENZA"), TRANS ("INTERVALLO"), TRANS ("NORMALIZZAZIONE"),
                                          TRANS ("VALORE"), TRANS ("TETTO TRUE-PEAK") };
    // captionTexts, captions and the controls array in resized share one order; a new row has to
    // go to the same place in all three.
    for (size_t i = 0; i < captions.size(); ++i)
    {
        captions[i].setText (captionTexts[i], juce::dontSendNotification);
        captions[i].setFont (juce::Font (12.0f, juce::Font::bold));
        captions[i].setColour (juce::Label::textColourId, theme::colourTable.dim);
        addAndMakeVisible (captions[i]);
    }

    // The presets show in the interface language; the options carry their stored names.
    for (int i = 0; i < (int) exportPresets.size(); ++i)
        presetBox.addItem (i + 1 == customPresetId ? TRANS ("Personalizzato") : exportPresetShownName (i), i + 1);
    formatBox.addItemList ({ "WAV", "AIFF", "FLAC", "MP3 (320 kbps)" }, 1);
    depthBox.addItemList ({ "16 bit", "24 bit", "32 bit" }, 1);
    rateBox.addItemList ({ TRANS ("Come la sessione"), TRANS ("44,1 kHz"), TRANS ("48 kHz"), TRANS ("88,2 kHz"),
                           TRANS ("96 kHz") }, 1);
    rangeBox.addItem (TRANS ("Tutta la sessione"), 1);
    rangeBox.addItem (TRANS ("Regione di loop"), 2);
    rangeBox.addItem (hasRange ? TRANS ("Intervallo scelto: ") + rangeText
                               : TRANS ("Intervallo scelto (barra sopra il righello)"), 3);
    // A range the session does not have stays listed but cannot be picked.
    rangeBox.setItemEnabled (2, hasLoop);
    rangeBox.setItemEnabled (3, hasRange);
    normBox.addItemList ({ TRANS ("Nessuna"), TRANS ("Picco a..."), TRANS ("Loudness a...") }, 1);

    for (auto* field : { &valueField, &ceilingField })
    {
        // Comma and point are both let in, since fieldValue reads either as the decimal sign. The
        // filter looks at characters only, so text such as "--" can still be typed and is dealt
        // with in getOptions.
        field->setInputRestrictions (8, "-0123456789.,");
        field->setJustification (juce::Justification::centred);
    }

    ditherToggle.setButtonText (TRANS ("Dither a 16 bit"));
    monoToggle.setButtonText (TRANS ("Esporta in mono (somma dei canali sinistro e destro)"));
    stemsToggle.setButtonText (TRANS ("Un file per traccia (stem, senza bus master)"));
    deliveryToggle.setButtonText (TRANS ("Pacchetto di consegna: MIX + stem Dialoghi / M&E / Effetti + rapporto"));
    guideToggle.setButtonText (TRANS ("Escludi la traccia Guida (dialogo originale)"));
    // The guide is left out by default; stored settings, if there are any, replace this in
    // loadSettings.
    guideToggle.setToggleState (true, juce::dontSendNotification);

    description.setFont (juce::Font (11.5f));
    description.setColour (juce::Label::textColourId, theme::colourTable.dim);
    description.setJustificationType (juce::Justification::topLeft);

    exportButton.setButtonText (TRANS ("Esporta..."));
    cancelButton.setButtonText (TRANS ("Annulla"));

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &presetBox, &formatBox, &depthBox, &rateBox, &rangeBox, &normBox, &valueField, &ceilingField,
             &ditherToggle, &monoToggle, &stemsToggle, &deliveryToggle, &guideToggle, &description,
             &exportButton, &cancelButton })
        addAndMakeVisible (c);

    presetBox.onChange = [this] {
        // Preset ids start at 1 and table rows at 0. The custom entry, id 10, becomes index 9,
        // which applyPreset ignores, so picking it leaves the controls as they are.
        if (! updating)
            applyPreset (presetBox.getSelectedId() - 1);
    };
    // These handlers run for the user's changes only: code sets the boxes with
    // dontSendNotification, so refreshControls can correct a selection without calling itself
    // again.
    for (auto* box : { &formatBox, &depthBox, &rateBox, &rangeBox, &normBox })
        box->onChange = [this] {
            markCustom();
            refreshControls();
        };
    valueField.onTextChange = [this] {
        markCustom();
        refreshControls();
    };
    // No other control depends on the ceiling or on the three switches below, so marking the
    // preset is enough.
    ceilingField.onTextChange = [this] { markCustom(); };
    for (auto* toggle : { &ditherToggle, &monoToggle, &guideToggle })
        toggle->onClick = [this] { markCustom(); };
    // Stems and delivery package exclude each other: turning one on turns the other off silently.
    // Turning one off leaves the other alone, so both may be off.
    stemsToggle.onClick = [this] {
        if (stemsToggle.getToggleState())
            deliveryToggle.setToggleState (false, juce::dontSendNotification);
        markCustom();
        refreshControls();
    };
    deliveryToggle.onClick = [this] {
        if (deliveryToggle.getToggleState())
            stemsToggle.setToggleState (false, juce::dontSendNotification);
        markCustom();
        refreshControls();
    };
    exportButton.onClick = [this] { close (true); };
    cancelButton.onClick = [this] { close (false); };

    // Comes after the handlers are installed; updating and the silent setters keep the loading
    // from counting as a change by the user.
    loadSettings();
    refreshControls();
}

void ExportDialog::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void ExportDialog::resized()
{
    auto area = getLocalBounds().reduced (18);

    std::array<juce::Component*, 8> controls { &presetBox, &formatBox, &depthBox, &rateBox,
                                               &rangeBox, &normBox, &valueField, &ceilingField };
    // Each row takes 28 pixels plus a gap of 8, with 6 more after the preset to set it apart. The
    // eight rows use 8 * 36 + 6 = 294 pixels.
    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto row = area.removeFromTop (28);
        captions[i].setBounds (row.removeFromLeft (150));
        controls[i]->setBounds (row);
        area.removeFromTop (8);
        if (i == 0)
            area.removeFromTop (6);
    }

    for (auto* toggle : { &ditherToggle, &monoToggle, &stemsToggle, &deliveryToggle, &guideToggle })
        toggle->setBounds (area.removeFromTop (24));
    area.removeFromTop (6);

    // The button strip is cut from the bottom first, so the description gets just the space
    // between switches and buttons.
    auto strip = area.removeFromBottom (34);
    description.setBounds (area);
    cancelButton.setBounds (strip.removeFromRight (100));
    strip.removeFromRight (8);
    exportButton.setBounds (strip.removeFromRight (170));
}

void ExportDialog::markCustom()
{
    if (updating)
        return;
    updating = true;
    presetBox.setSelectedId (customPresetId, juce::dontSendNotification);
    updating = false;
}

void ExportDialog::applyPreset (int index)
{
    // Also turns away -1, from an empty selection, and 9, from the custom entry.
    if (index < 0 || index > 8)
        return;

    const auto& row = exportPresets[(size_t) index];
    updating = true;
    formatBox.setSelectedId (formatItem (row.format), juce::dontSendNotification);
    // A depth other than 16 or 24 selects the 32 bit item.
    depthBox.setSelectedId (row.depth == 16 ? 1 : row.depth == 24 ? 2 : 3, juce::dontSendNotification);
    rateBox.setSelectedId (rateItem (row.rate), juce::dontSendNotification);
    // The table counts normalisation from 0 (none, peak, loudness) and the box from 1; getOptions
    // maps the ids back.
    normBox.setSelectedId (row.norm + 1, juce::dontSendNotification);
    valueField.setText (juce::String (row.value, 1), false);
    ceilingField.setText (juce::String (row.ceiling, 1), false);
    ditherToggle.setToggleState (row.dither, juce::dontSendNotification);
    stemsToggle.setToggleState (row.stems, juce::dontSendNotification);
    deliveryToggle.setToggleState (row.delivery, juce::dontSendNotification);
    updating = false;
    // The preset may have changed format, normalisation or stems, on which the enabled state, the
    // caption and the description depend.
    refreshControls();
}

// Derives everything dependent from the current selections, so it can be called at any time and
// repeatedly. Disabling a control keeps its content: the normalisation chosen before stems were
// ticked is there again when they are unticked.
void ExportDialog::refreshControls()
{
    const int norm = normBox.getSelectedId();
    const int format = formatBox.getSelectedId();
    const bool stems = stemsToggle.getToggleState();
    const bool delivery = deliveryToggle.getToggleState();
    const bool mp3 = format == 4;

    normBox.setEnabled (! stems);
    valueField.setEnabled ((norm == 2 || norm == 3) && ! stems);
    ceilingField.setEnabled (norm == 3 && ! stems);
    rangeBox.setEnabled (true);

    // Caption 6 is the one beside valueField; its unit follows the kind of normalisation.
    captions[6].setText (norm == 2 ? TRANS ("PICCO (dBFS)") : norm == 3 ? TRANS ("OBIETTIVO (LUFS)") : TRANS ("VALORE"),
                         juce::dontSendNotification);

    // FLAC is not offered at 32 bit. A selection of 32 bit moves to 24 bit, since disabling an
    // item does not deselect it.
    depthBox.setItemEnabled (3, format != 3);
    if (format == 3 && depthBox.getSelectedId() == 3)
        depthBox.setSelectedId (2, juce::dontSendNotification);
    // MP3 has no bit depth to choose and its sample rates end at 48 kHz. Items 4 and 5, 88.2 and
    // 96 kHz, are therefore disabled, and a selection of either moves to item 3, 48 kHz.
    depthBox.setEnabled (! mp3);
    rateBox.setItemEnabled (4, ! mp3);
    rateBox.setItemEnabled (5, ! mp3);
    if (mp3 && rateBox.getSelectedId() >= 4)
        rateBox.setSelectedId (3, juce::dontSendNotification);

    // One main sentence is chosen, delivery before stems before normalisation; a note on the file
    // format may follow it.
    juce::String text;
    if (delivery)
        text = TRANS ("In una sola esportazione: il MIX (con il bus master) e uno stem per ogni bus di ruolo (Dialoghi, "
                      "M&E, Effetti), tutti con lo stesso guadagno, piu' un rapporto HTML con picco, true-peak e "
                      "loudness di ogni file. Scegli la cartella di destinazione.");
    else if (stems)
        text = TRANS ("Ogni traccia con clip viene esportata in un file separato, dopo fader e inserti ma senza limiter e "
                      "plug-in del master. I file sono allineati tra loro.");
    else if (norm == 3)
        text = TRANS ("Il programma viene misurato e riportato all'obiettivo. Se questo fa superare il tetto di "
                      "true-peak interviene un limiter trasparente.");
    else if (norm == 2)
        text = TRANS ("Il guadagno viene regolato in modo che il picco massimo arrivi al valore indicato.");
    else
        text = TRANS ("Nessuna modifica di livello: il file e' il mix cosi' come lo senti.");

    // MP3 is tested before the depth because the disabled depth box may still hold 16 bit, whose
    // note would not apply.
    if (mp3)
        text += TRANS (" MP3 a 320 kbps (compresso, per ascolto e revisione; non per la consegna). Oltre 48 kHz si "
                       "esporta a 48 kHz.");
    else if (depthBox.getSelectedId() == 1)
        text += TRANS (" A 16 bit viene aggiunto un leggero dither per evitare la distorsione di quantizzazione.");
    description.setText (text, juce::dontSendNotification);

    exportButton.setButtonText (stems || delivery ? TRANS ("Scegli cartella...") : TRANS ("Esporta..."));
}

// Reads the controls without changing them. Numbers are limited here and not while typing, so the
// fields may hold text outside the range that is passed on.
ExportOptions ExportDialog::getOptions() const
{
    ExportOptions o;
    const int format = formatBox.getSelectedId();
    o.format = format == 2 ? "aiff" : format == 3 ? "flac" : format == 4 ? "mp3" : "wav";
    o.depth = depthBox.getSelectedId() == 1 ? 16 : depthBox.getSelectedId() == 2 ? 24 : 32;
    // The limit covers an empty selection, id 0, which would otherwise index before the table. Id
    // 4 reads index 3, 88200.
    o.rate = rateOfItem[(size_t) juce::jlimit (1, 5, rateBox.getSelectedId()) - 1];

    // The range or loop counts only if the dialog was given one. In the other cases useRange and
    // the bounds keep the defaults of ExportOptions.
    if (rangeBox.getSelectedId() == 3 && hasRange)
    {
        o.useRange = true;
        o.rangeStart = rangeStart;
        o.rangeEnd = rangeEnd;
    }
    else if (rangeBox.getSelectedId() == 2 && hasLoop)
    {
        o.useRange = true;
        o.rangeStart = loopStart;
        o.rangeEnd = loopEnd;
    }

    const int norm = normBox.getSelectedId();
    o.norm = norm == 2 ? 1 : norm == 3 ? 2 : 0;
    // The value is limited by its meaning: a peak of "3" becomes 0 dBFS, a loudness of "-50"
    // becomes -40 LUFS. Without normalisation it passes as typed.
    o.value = fieldValue (valueField);
    if (o.norm == 1)
        o.value = juce::jmin (o.value, 0.0);
    else if (o.norm == 2)
        o.value = juce::jlimit (-40.0, 0.0, o.value);
    // "-1,5" gives -1.5. Empty or unreadable text counts as 0 and so ends at -0.1, the highest
    // ceiling allowed.
    o.ceiling = juce::jlimit (-12.0, -0.1, fieldValue (ceilingField));

    o.dither = ditherToggle.getToggleState();
    o.mono = monoToggle.getToggleState();
    o.stems = stemsToggle.getToggleState();
    o.delivery = deliveryToggle.getToggleState();
    o.excludeGuide = guideToggle.getToggleState();
    const int preset = presetBox.getSelectedId() - 1;
    o.presetName = preset >= 0 && preset < exportPresetCount() ? exportPresetName (preset) : juce::String();
    return o;
}

// The range is not part of the stored settings, as it belongs to the session at hand: the chosen
// range is preselected if there is one, else the whole session. The loop is never preselected.
void ExportDialog::loadSettings()
{
    updating = true;
    const int rangeChoice = hasRange ? 3 : 1;

    // No stored preset means that nothing was saved yet: the form starts from the first preset.
    // updating is cleared before applyPreset, which sets and clears it itself.
    if (! getSettings()->containsKey (settings::exportPreset.name))
    {
        presetBox.setSelectedId (1, juce::dontSendNotification);
        updating = false;
        applyPreset (0);
        rangeBox.setSelectedId (rangeChoice, juce::dontSendNotification);
        return;
    }

    // Selected silently, so the preset's row is not applied; the stored values below are restored
    // one by one, including those of a custom setup.
    select (presetBox, settings::read (settings::exportPreset), customPresetId);
    select (formatBox, settings::read (settings::exportFormat), 4);
    select (depthBox, settings::read (settings::exportDepth), 3);
    select (rateBox, settings::read (settings::exportRate), 5);
    select (normBox, settings::read (settings::exportNorm), 3);
    valueField.setText (settings::read (settings::exportValue), false);
    ceilingField.setText (settings::read (settings::exportCeiling), false);
    ditherToggle.setToggleState (settings::read (settings::exportDither), juce::dontSendNotification);
    monoToggle.setToggleState (settings::read (settings::exportMono), juce::dontSendNotification);
    stemsToggle.setToggleState (settings::read (settings::exportStems), juce::dontSendNotification);
    deliveryToggle.setToggleState (settings::read (settings::exportDelivery), juce::dontSendNotification);
    guideToggle.setToggleState (settings::read (settings::exportExcludeGuide), juce::dontSendNotification);
    rangeBox.setSelectedId (rangeChoice, juce::dontSendNotification);
    updating = false;
}

// Stores item ids and the raw text of the fields, not the options derived from them. Reordering
// the items of a box would therefore change what already stored settings mean.
void ExportDialog::saveSettings()
{
    auto* store = getSettings();
    store->setValue (settings::exportPreset.name, presetBox.getSelectedId());
    store->setValue (settings::exportFormat.name, formatBox.getSelectedId());
    store->setValue (settings::exportDepth.name, depthBox.getSelectedId());
    store->setValue (settings::exportRate.name, rateBox.getSelectedId());
    store->setValue (settings::exportNorm.name, normBox.getSelectedId());
    store->setValue (settings::exportValue.name, valueField.getText());
    store->setValue (settings::exportCeiling.name, ceilingField.getText());
    store->setValue (settings::exportDither.name, ditherToggle.getToggleState());
    store->setValue (settings::exportMono.name, monoToggle.getToggleState());
    store->setValue (settings::exportStems.name, stemsToggle.getToggleState());
    store->setValue (settings::exportDelivery.name, deliveryToggle.getToggleState());
    store->setValue (settings::exportExcludeGuide.name, guideToggle.getToggleState());
    store->saveIfNeeded();
}

// Cancelling stores nothing, so the next dialog starts from the last confirmed export.
void ExportDialog::close (bool doExport)
{
    if (doExport)
        saveSettings();

    // Options and callback are copied to locals because no member may be touched once the window
    // has ended its modal state.
    const auto options = getOptions();
    auto callback = onExport;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (doExport ? 1 : 0);   // deletes this dialog

    // The lambda holds its own copies and not this, which is gone by the time the message is
    // delivered.
    if (doExport && callback != nullptr)
        juce::MessageManager::callAsync ([callback, options] { callback (options); });
}

} // namespace vesk
