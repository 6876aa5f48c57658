// Switching themes with the main window and every tool window open, and one step of a
// theme-editor slider (the switch plus the custom theme saved). Goal: well under 16 ms
// each, one frame at 60 Hz. Needs a display (the test command's Xvfb).

#include "base/Settings.h"
#include "ui/look/Palette.h"
#include "ui/look/ThemeEditor.h"
#include "ui/look/ThemeList.h"
#include "ui/main/MainComponent.h"

#include <benchmark/benchmark.h>

using namespace vesk;

namespace
{
/** The main component on screen with its tool windows open; puts the user's theme
    settings back when it goes. */
struct OpenWindows
{
    OpenWindows()
    {
        main.setSize (1400, 900);
        main.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        main.setVisible (true);
        main.showAdrWindow();
        main.getToolWindows().toggleScriptWindow();
        main.getToolWindows().toggleDirectorWindow();
        main.getToolWindows().toggleCueWindow();
        main.getToolWindows().toggleThemeEditor();
    }

    ~OpenWindows()
    {
        main.removeFromDesktop();
        for (const auto& [key, value] : saved)
        {
            if (value.isVoid())
                getSettings()->removeValue (key);
            else
                getSettings()->setValue (key, value);
        }
        getSettings()->saveIfNeeded();
    }

    static juce::var storedValue (const char* key)
    {
        return getSettings()->containsKey (key) ? juce::var (getSettings()->getValue (key)) : juce::var();
    }

    const std::pair<juce::String, juce::var> saved[2] { { settings::theme.name, storedValue (settings::theme.name) },
                                                        { settings::themeCustom.name, storedValue (settings::themeCustom.name) } };
    MainComponent main;
};

bool hasDisplay (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        return true;
    state.SkipWithError ("needs a display");
    return false;
}

void paletteApplyWithToolWindows (benchmark::State& state)
{
    if (! hasDisplay (state))
        return;
    setenv ("JACK_DEFAULT_SERVER", "quillory-bench-no-server", 1);
    OpenWindows open;
    const theme::Palette palettes[] { theme::lightPalette(), theme::darkPalette() };
    int i = 0;
    for (auto _ : state)
        palettes[i++ & 1].apply();
    theme::darkPalette().apply();
    state.counters["desktopWindows"] = juce::Desktop::getInstance().getNumComponents();
}
BENCHMARK (paletteApplyWithToolWindows)->Unit (benchmark::kMillisecond);

void themeEditorSliderStep (benchmark::State& state)
{
    if (! hasDisplay (state))
        return;
    setenv ("JACK_DEFAULT_SERVER", "quillory-bench-no-server", 1);
    OpenWindows open;
    auto* editor = dynamic_cast<ThemeEditor*> (open.main.getToolWindows().themeEditor.get()->getContentComponent());
    int step = 0;
    for (auto _ : state)
        editor->hueSlider.setValue ((++step & 1) != 0 ? 10.0 : 0.0, juce::sendNotificationSync);
    theme::darkPalette().apply();
}
BENCHMARK (themeEditorSliderStep)->Unit (benchmark::kMillisecond);
} // namespace
