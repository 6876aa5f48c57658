#pragma once

// The timeline fixture with mouse events from the desktop's mouse source, WAV clips of a
// 12 s sine and the geometry helpers the mouse tests share.

#include "support/TimelineFixture.h"

#include <initializer_list>

namespace vesk::test
{

inline constexpr juce::int64 second = 48000;

inline juce::ModifierKeys left (int extra = 0) { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra); }
inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

struct TimelineMouseFixture : TimelineFixture
{
    TimelineMouseFixture()
    {
        view->stopTimer();
        for (auto& t : project->session().tracks)
            t.live->view.height = 96;
        asset = loadWav ("mouse", 12 * second, 1, sine (440.0, 48000.0));
    }

    ~TimelineMouseFixture() override { juce::PopupMenu::dismissAllActiveMenus(); }

    void press (juce::Point<int> p, juce::ModifierKeys mods = left()) { view->mouseDown (event (p, mods)); }
    void doubleClick (juce::Point<int> p) { view->mouseDoubleClick (event (p, left(), 2)); }
    /** A drag event at p, then the release there, each with mods. */
    void dragTo (juce::Point<int> p, juce::ModifierKeys mods = left()) { view->mouseDrag (event (p, mods)); }
    void release (juce::Point<int> p, juce::ModifierKeys mods = left()) { view->mouseUp (event (p, mods)); }
    /** Press at from, drag to each point in turn, release at the last. */
    void gesture (juce::Point<int> from, std::initializer_list<juce::Point<int>> path, juce::ModifierKeys mods = left())
    {
        press (from, mods);
        for (auto p : path)
            dragTo (p, mods);
        release (path.size() > 0 ? *(path.end() - 1) : from, mods);
    }

    size_t undoDepth() const { return project->undoSteps().size(); }
    static juce::Point<int> shifted (juce::Point<int> p, int dx, int dy = 0) { return p.translated (dx, dy); }
    /** Escape on the view, as the keyboard focus it takes at a press sends it. */
    bool escape() { return view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }

    /** A clip of the test WAV on track i, start and length in seconds. */
    juce::int64 clip (int i, double start, double length)
    {
        return addClip (i, asset, (juce::int64) (start * second), (juce::int64) (length * second)).id;
    }

    const Clip& find (juce::int64 id) { return *project->findClip (id); }
    int rowOf (juce::int64 id)
    {
        int index = -1;
        project->findClip (id, &index);
        return index;
    }
    juce::Rectangle<float> bounds (juce::int64 id) { return view->clipBounds (rowOf (id), find (id)); }
    /** A point of a clip's body, away from its edges and controls. */
    juce::Point<int> body (juce::int64 id, float fraction = 0.5f)
    {
        const auto r = bounds (id);
        return { juce::roundToInt (r.getX() + r.getWidth() * fraction), juce::roundToInt (r.getY() + 40.0f) };
    }
    int xAt (double seconds) const { return juce::roundToInt (view->sampleToX (seconds * second)); }

    /** Closes the open menus and waits until their windows are gone. */
    static bool menuWasOpen()
    {
        const auto open = juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoopUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); }, 2000);
        return open;
    }

    std::shared_ptr<Asset> asset;
};

} // namespace vesk::test
