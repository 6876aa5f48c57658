/*
 * Shows one selected clip as editable text. Values go from the project through shownClip and
 * fieldText into the controls by way of fill, and come back through commit, which turns one
 * control into a ClipEdit with a single changed value and hands it to applyClipEdit. Both
 * directions convert between samples and time at the session's sample rate. The refreshing flag
 * keeps a fill from starting a commit, and commit ends an attempted edit with a fill, so the field
 * shows what the clip really holds.
 */
#include "ui/timeline/InfoLinePanel.h"
#include "base/Plural.h"

#include "model/Project.h"
#include "ui/look/Theme.h"

#include <cmath>

namespace vesk
{

namespace
{
const char* const fieldNames[InfoLinePanel::numFields] = {
    "INIZIO (TC)", "FINE (TC)", "LUNGHEZZA (S)", "OFFSET NEL FILE (S)", "GUADAGNO (DB)", "FADE IN (MS)", "FADE OUT (MS)",
};

/** The number the text begins with, either ',' or '.' as the decimal point; 0 when none. */
double numberIn (const juce::String& text)
{
    return text.replaceCharacter (',', '.').getDoubleValue();
}
} // namespace

InfoLinePanel::InfoLinePanel (Project& p) : project (p)
{
    title.setFont (juce::Font (13.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, theme::colourTable.text);
    addAndMakeVisible (title);

    const juce::Font editorFont (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::bold);
    for (int i = 0; i < numFields; ++i)
    {
        auto& label = labels[(size_t) i];
        label.setText (TRANS (fieldNames[i]), juce::dontSendNotification);
        label.setFont (juce::Font (10.5f, juce::Font::bold));
        label.setColour (juce::Label::textColourId, theme::colourTable.dim);
        addAndMakeVisible (label);

        auto& field = editors[(size_t) i];
        field.setColour (juce::TextEditor::backgroundColourId, theme::colourTable.bg);
        field.setJustification (juce::Justification::centred);
        field.setFont (editorFont);
        // Return and loss of focus both commit. After Return the field has been rewritten from the
        // clip, so the later focus loss finds its text unchanged and sends no second edit.
        field.onReturnKey = [this, i] { commit (i); };
        field.onFocusLost = [this, i] { commit (i); };
        addAndMakeVisible (field);
    }

    invert.setButtonText (TRANS ("FASE INVERTITA"));
    mute.onClick = [this] { commit (muteToggle); };
    invert.onClick = [this] { commit (invertToggle); };
    addAndMakeVisible (mute);
    addAndMakeVisible (invert);

    project.addChangeListener (this);
    refresh();
}

InfoLinePanel::~InfoLinePanel()
{
    // The project keeps a plain pointer to its listener, so the panel must take itself off before
    // it goes.
    project.removeChangeListener (this);
}

const Clip* InfoLinePanel::shownClip() const
{
    if (project.selection().clips.empty())
        return nullptr;
    return project.findClip (*project.selection().clips.begin());
}

// commit compares an editor's text with this result, so the format here also decides what counts
// as unchanged. At 48000 Hz a length of 72000 samples reads "1.500" and a fade of 480 samples
// "10.0".
juce::String InfoLinePanel::fieldText (int field, const Clip& clip) const
{
    const auto rate = project.session().sampleRate;
    switch (field)
    {
        case startTc:       return project.formatTimecode ((double) clip.start / rate);
        case endTc:         return project.formatTimecode ((double) clip.end() / rate);
        case lengthSeconds: return juce::String ((double) clip.length / rate, 3);
        case offsetSeconds: return juce::String ((double) clip.offset / rate, 3);
        case gain:          return juce::String (clip.gainDb, 1);
        case fadeInMs:      return juce::String ((double) clip.fadeIn * 1000.0 / rate, 1);
        case fadeOutMs:     return juce::String ((double) clip.fadeOut * 1000.0 / rate, 1);
        default:            return {};
    }
}

void InfoLinePanel::refresh()
{
    fill (-1);
}

void InfoLinePanel::fill (int forced)
{
    // While this is set commit returns at once, so a focus loss during the fill cannot send
    // half-written fields to the clip. The setter restores the old value on both ways out.
    const juce::ScopedValueSetter<bool> writing (refreshing, true);
    const auto* clip = shownClip();

    for (auto& field : editors)
        field.setEnabled (clip != nullptr);
    mute.setEnabled (clip != nullptr);
    invert.setEnabled (clip != nullptr);

    if (clip == nullptr)
    {
        title.setText (TRANS ("Nessun clip selezionato"), juce::dontSendNotification);
        for (auto& field : editors)
            field.clear();
        return;
    }

    auto heading = clip->asset != nullptr ? clip->asset->name : juce::String();
    const auto selected = (int) project.selection().clips.size();
    // The shown clip is named and the others are counted: three selected clips pass 2 here.
    if (selected >= 2)
        heading << "   (+" << counted (selected - 1, TRANS (" clip selezionato)"), TRANS (" clip selezionati)"));
    title.setText (heading, juce::dontSendNotification);

    for (int i = 0; i < numFields; ++i)
    {
        // An editor being typed in keeps its text unless it is the forced one; the true argument
        // also counts focus held by a child of the editor.
        auto& field = editors[(size_t) i];
        const auto text = fieldText (i, *clip);
        if (field.getText() != text && (i == forced || ! field.hasKeyboardFocus (true)))
            field.setText (text, false);
    }
    mute.setToggleState (clip->muted, juce::dontSendNotification);
    invert.setToggleState (clip->invert, juce::dontSendNotification);
}

void InfoLinePanel::commit (int field)
{
    const auto* clip = refreshing ? nullptr : shownClip();
    if (clip == nullptr)
        return;

    const auto id = clip->id;
    const auto rate = project.session().sampleRate;
    // The shown text is rounded, so sending back an untouched field would change the clip: 48001
    // samples at 48000 Hz read "1.000", which parses to 48000. The two switches have no editor and
    // skip the comparison below.
    const auto text = field < numFields ? editors[(size_t) field].getText() : juce::String();
    // Leaving a field without changing it is no edit.
    if (field < numFields && text == fieldText (field, *clip))
        return;

    ProjectClips::ClipEdit edit;
    bool parsed = true;
    double seconds = 0.0;
    switch (field)
    {
        case startTc:
            if ((parsed = project.parseTimecode (text, seconds)))
                edit.start = (juce::int64) std::llround (seconds * rate);
            break;
        // The end is edited through the length, with the start left alone: an end at 10 s and
        // 48000 Hz is sample 480000, so a clip starting at 96000 gets a length of 384000.
        case endTc:
            if ((parsed = project.parseTimecode (text, seconds)))
                edit.length = (juce::int64) std::llround (seconds * rate) - clip->start;
            break;
        case lengthSeconds: edit.length = (juce::int64) std::llround (numberIn (text) * rate); break;
        case offsetSeconds: edit.offset = (juce::int64) std::llround (numberIn (text) * rate); break;
        case gain:          edit.gainDb = (float) numberIn (text); break;
        case fadeInMs:      edit.fadeIn = (juce::int64) std::llround (numberIn (text) * rate / 1000.0); break;
        case fadeOutMs:     edit.fadeOut = (juce::int64) std::llround (numberIn (text) * rate / 1000.0); break;
        // JUCE flips a toggle button before it calls onClick, so this already is the new state.
        case muteToggle:    edit.muted = mute.getToggleState(); break;
        case invertToggle:  edit.invert = invert.getToggleState(); break;
        default:            return;
    }

    // Refused or not, the field shows what the clip holds now, even while it has the focus.
    if (! parsed || ! project.clips().applyClipEdit (id, edit))
        return fill (field);
    // An accepted entry is rewritten in the standard form: a length typed as "1,5" becomes "1.500"
    // once the clip holds it.
    fill (field);
}

void InfoLinePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void InfoLinePanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void InfoLinePanel::resized()
{
    auto area = getLocalBounds().reduced (12, 8);
    const auto w = area.getWidth();

    title.setBounds (area.removeFromTop (std::min (area.getHeight(), 22)));
    area.removeFromTop (std::min (area.getHeight(), 4));

    auto row = area.removeFromTop (std::min (area.getHeight(), 50));
    // 72 is the two 12 px side margins plus six 8 px gaps between the columns: a width of 800
    // gives 728 / 7 = 104 px each. Below 632 px the 80 px minimum applies and the last columns are
    // cut: at 500 px five are whole, the sixth gets 36 px and the seventh none.
    const auto columnWidth = std::max ((getWidth() - 72) / numFields, 80);
    for (int i = 0; i < numFields; ++i)
    {
        auto column = row.removeFromLeft (std::min (columnWidth, row.getWidth()));
        row.removeFromLeft (std::min (8, row.getWidth()));
        const auto labelHeight = std::min (column.getHeight(), 16);
        labels[(size_t) i].setBounds (column.withHeight (labelHeight));
        editors[(size_t) i].setBounds (column.getX(), column.getY() + labelHeight + 2, column.getWidth(),
                                       std::max (0, column.getHeight() - labelHeight - 4));
    }

    area.removeFromTop (std::min (area.getHeight(), 6));
    auto toggles = area.removeFromTop (std::min (area.getHeight(), 24));
    const auto muteWidth = std::min (w, 100);
    mute.setBounds (toggles.removeFromLeft (muteWidth));
    invert.setBounds (toggles.withWidth (std::min (w - muteWidth, 180)));
}

} // namespace vesk
