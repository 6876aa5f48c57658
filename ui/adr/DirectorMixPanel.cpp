/*
 * Lists the session's tracks with one headphone level each, under a switch that replaces the
 * master by this mix. Each row's slider writes its track's cueDb through setTrackLevel, and the
 * switch writes the project's settings and tells the engine. The panel listens to the project and
 * calls rebuild only when the track ids or the session generation differ from what the rows were
 * made for. Rows hold track ids rather than references, so a changed track list does not leave
 * them pointing at old tracks.
 */
#include "ui/adr/DirectorMixPanel.h"

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "model/StripControl.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
std::vector<int> trackIds (const Project& project)
{
    std::vector<int> ids;
    for (const auto& track : project.session().tracks)
        ids.push_back (track.id);
    return ids;
}
} // namespace

DirectorMixPanel::Row::Row (int id, const juce::String& trackName, double levelDb)
    : trackId (id)
{
    name.setText (trackName, juce::dontSendNotification);
    name.setColour (juce::Label::textColourId, theme::colourTable.text);

    level.setSliderStyle (juce::Slider::LinearHorizontal);
    level.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 20);
    // The range comes first, because the skew is worked out from it and the value is limited to
    // it.
    level.setRange (-80.0, 6.0, 0.5);
    // Puts -18 dB at the middle of the travel, where an even scale would have -37 dB, giving the
    // useful levels more room.
    level.setSkewFactorFromMidPoint (-18.0);
    level.setTextValueSuffix (" dB");
    level.setValue (levelDb, juce::dontSendNotification);

    addAndMakeVisible (name);
    addAndMakeVisible (level);
}

void DirectorMixPanel::Row::resized()
{
    auto area = getLocalBounds();
    name.setBounds (area.removeFromLeft (150));
    level.setBounds (area);
}

//==============================================================================
DirectorMixPanel::DirectorMixPanel (Project& p, AudioEngine& e)
    : project (p), engine (e),
      mixSwitch (TRANS ("Mix personalizzato per le cuffie dell'attore (invece del master)"))
{
    mixSwitch.setToggleState (project.settings().directorMix, juce::dontSendNotification);
    mixSwitch.onClick = [this] {
        const bool on = mixSwitch.getToggleState();
        // The settings are copied, changed and set as a whole, so the other fields keep their
        // values.
        auto settings = project.settings();
        settings.directorMix = on;
        project.setSettings (settings);
        engine.cue.setSeparateMix (on);
        project.markModified();   // marks the session and sends the change message
    };

    explanation.setText (TRANS ("Livelli di ogni traccia nelle cuffie, dopo il fader. -80 = la traccia non si sente. Servono le cuffie dell'attore attive (Sala > Cuffie dell'attore)."),
                         juce::dontSendNotification);
    explanation.setFont (juce::Font (11.0f));
    explanation.setColour (juce::Label::textColourId, theme::colourTable.dim);

    // The false leaves ownership with the panel: content is a member and must not be deleted by
    // the viewport.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    // The rows' area takes no keys: Home, End and the arrows stay the window's commands.
    viewport.setWantsKeyboardFocus (false);

    addAndMakeVisible (mixSwitch);
    addAndMakeVisible (explanation);
    addAndMakeVisible (viewport);

    rebuild();
    project.addChangeListener (this);
}

DirectorMixPanel::~DirectorMixPanel()
{
    // Stops listening before the rows go, so no change message can rebuild them during
    // destruction.
    project.removeChangeListener (this);
    rows.clear();
}

void DirectorMixPanel::rebuild()
{
    // Remembers which session the rows stand for; changeListenerCallback compares against it.
    shownGeneration = project.getGeneration();
    rows.clear();
    for (const auto& track : project.session().tracks)
    {
        auto row = std::make_unique<Row> (track.id, track.name, (double) track.live->cueDb.load());
        const int id = track.id;
        auto* slider = &row->level;
        // The slider pointer stays valid when the vector grows, since each row lives on the heap,
        // and the callback belongs to that slider and goes with it.
        slider->onValueChange = [this, id, slider] { setTrackLevel (id, slider->getValue()); };
        content.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }
    layoutRows();
}

void DirectorMixPanel::setTrackLevel (int trackId, double levelDb)
{
    StripControl (project).set (trackId, stripRow ("cueDb"), levelDb);
}

void DirectorMixPanel::layoutRows()
{
    // The scroll bar's width is always left free, so rows do not slide under it when it appears.
    // Three rows give a height of 94, with rows at 2, 32 and 62.
    const int width = std::max (200, viewport.getWidth() - viewport.getScrollBarThickness());
    content.setSize (width, 30 * (int) rows.size() + 4);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, 30 * (int) i + 2, width, 28);
}

void DirectorMixPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The rows follow the track list itself: the same number of tracks can be other tracks
    // (one deleted and one added, or another session loaded, whose tracks are numbered
    // afresh). A rename or a level changed elsewhere leaves them as they are.
    const auto ids = trackIds (project);
    // The generation catches a new session whose tracks happen to have the same ids. Unequal sizes
    // end the loop before it starts, so rows[i] stays in range.
    bool same = project.getGeneration() == shownGeneration && ids.size() == rows.size();
    for (size_t i = 0; same && i < ids.size(); ++i)
        same = rows[i]->trackId == ids[i];
    // Leaving the rows alone also keeps a slider alive while it is being dragged, as its own
    // changes may bring a message here.
    if (same)
        return;

    // Has to come before rebuild, which overwrites shownGeneration and would make the two equal.
    if (project.getGeneration() != shownGeneration)
        mixSwitch.setToggleState (project.settings().directorMix, juce::dontSendNotification);
    rebuild();
}

void DirectorMixPanel::resized()
{
    auto area = getLocalBounds().reduced (10);
    mixSwitch.setBounds (area.removeFromTop (26));
    explanation.setBounds (area.removeFromTop (34));
    area.removeFromTop (6);
    viewport.setBounds (area);
    layoutRows();
}

} // namespace vesk
