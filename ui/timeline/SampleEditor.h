#pragma once

#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace vesk
{

class AudioEngine;
struct Clip;

/** The sample editor's gain field. It takes only the characters of a number, so Space is
    never text here: it goes on to the window's keys (play / stop) instead of being swallowed
    while the field holds the keyboard focus. */
class GainField : public juce::TextEditor
{
public:
    bool keyPressed (const juce::KeyPress& key) override;
};

/** The floating editor of one clip's audio: the part of its file that the clip plays, as
    a waveform (a lane a channel) or a spectrogram, with a time ruler, the play head, a
    selection made with the mouse, a loop audition of it, the range operations of the
    project on it (each a new file in "Elaborati" and one undo step), and the clip's attack
    points with the cut at them.

    It keeps no audio: it finds its clip by id in the project whenever it needs it, shows
    "Il clip non c'e' piu'." while the clip is gone and comes back when an undo restores
    it. Positions are clip-relative samples (0 is the first sample the clip plays). Every
    message goes to the status callback. Message thread; the engine's transport is
    written and read through its atomics only. */
class SampleEditor : public juce::Component,
                     public juce::ChangeListener,
                     private juce::Timer,
                     private juce::ScrollBar::Listener
{
public:
    /** The buttons, in the order of their table. */
    enum ButtonId
    {
        spectrogramButton, allButton, listenButton, fitButton, gainButton, normaliseButton, fadeInButton,
        fadeOutButton, attacksButton, splitButton, silenceButton, reverseButton, invertButton, removeDcButton,
        numButtons
    };

    SampleEditor (Project& project, AudioEngine& engine, juce::int64 clipId,
                  std::function<void (const juce::String&)> status);
    ~SampleEditor() override;

    /** Applies one range operation to the selection: true when it went to the project (its
        outcome arrives later), false (with a message) when there is no usable selection. */
    bool applyRange (ProjectClipRenders::RangeOp operation, double value);

    /** The display area in local coordinates. */
    juce::Rectangle<int> displayArea() const;
    /** Zooms around local x by factor, within 0.02 samples a pixel and 1.5 times the fit. */
    void zoomAround (float x, double factor);

    juce::int64 getClipId() const noexcept { return clipId; }

    /** Called (once) when the project takes another session: the clip id means nothing there. */
    std::function<void()> sessionGone;
    /** Called after "ASCOLTA" has set the engine's loop and after its end gave the loop
        back, so that the main window's LOOP button shows it. */
    std::function<void()> loopChanged;
    double getSamplesPerPixel() const noexcept { return samplesPerPixel; }
    double getViewStart() const noexcept { return viewStart; }
    juce::int64 getSelectionStart() const noexcept { return selectionStart; }
    juce::int64 getSelectionEnd() const noexcept { return selectionEnd; }
    /** Selects start..end of the clip (clip-relative samples, kept inside the clip) and
        repaints, as a drag across them would. */
    void setSelection (juce::int64 start, juce::int64 end);
    const std::vector<juce::int64>& getAttackPoints() const noexcept { return attackPoints; }
    juce::TextButton& button (ButtonId id) noexcept { return buttons[(size_t) id]; }
    juce::TextEditor& gainField() noexcept { return gainEditor; }
    juce::Slider& sensitivitySlider() noexcept { return sensitivity; }
    juce::ScrollBar& scrollBar() noexcept { return scroller; }
    juce::Label& hintLabel() noexcept { return hint; }

    /** The ruler's label of a time: seconds with the decimals a mark step needs (3 below
        10 ms, 2 below 1 s, else 1) and " s"; a time that rounds to zero reads as zero. */
    static juce::String rulerLabel (double seconds, double step);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void timerCallback() override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    void setUpControls();
    void buttonClicked (ButtonId id);
    /** Loops the selection (or the whole clip) and plays; while that loop plays, stops it. */
    void listen();
    /** True while the audition's loop plays: the transport plays over the loop it set. */
    bool auditionPlays() const;
    /** Ends the audition (nothing when none runs): the transport gets back the loop it had
        before, unless a loop was set meanwhile; the button reads "ASCOLTA" again. */
    void endAudition();
    void splitAtAttacks();
    void recomputeAttacks();
    void updateScrollBar();
    /** samples a pixel that shows the whole clip in the display's width. */
    double fitSamplesPerPixel (const Clip& clip) const;
    juce::int64 sampleAt (float x) const;
    float xOf (double sample) const;
    /** The edited clip, or nullptr once it is gone or the project holds another session. */
    const Clip* editedClip() const;

    /** overPicture: drawn over the spectrogram, in a band along its top. */
    void paintRuler (juce::Graphics& g, juce::Rectangle<int> area, double rate, bool overPicture) const;
    void paintSpectrogram (juce::Graphics& g, juce::Rectangle<int> area, const Clip& clip);
    void paintWaveform (juce::Graphics& g, juce::Rectangle<int> area, const Clip& clip) const;
    void paintOverlays (juce::Graphics& g, juce::Rectangle<int> area, const Clip& clip, double rate) const;

    Project& project;
    AudioEngine& engine;
    const juce::int64 clipId;
    const juce::uint64 generation;
    std::function<void (const juce::String&)> status;

    double samplesPerPixel = 100.0;
    double viewStart = 0.0;
    juce::int64 selectionStart = -1, selectionEnd = -1;
    juce::int64 anchor = 0;
    bool pressInArea = false;
    bool spectrogram = false, fittedOnce = false;

    juce::Image spectrogramImage;
    double imageSamplesPerPixel = 0.0, imageViewStart = -1.0;
    int imageHeight = 0;

    juce::ScrollBar scroller { false };
    std::array<juce::TextButton, numButtons> buttons;
    GainField gainEditor;
    juce::Slider sensitivity;
    std::vector<juce::int64> attackPoints;
    juce::Label hint;

    struct LoopState
    {
        juce::int64 start = 0, end = 0;
        bool on = false;
    };
    LoopState loopNow() const;
    bool auditioning = false;
    LoopState loopBeforeAudition, auditionLoop;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleEditor)
};

} // namespace vesk
