/*
 * Writes pictures and text of the interface to files. runSnapshotMode builds its own main
 * component, works at once and returns an exit code; armSnapshotHooks only reads the environment
 * and sets delayed calls on an existing window.
 */
#include "app/SnapshotHooks.h"

#include "ui/main/MainComponent.h"
#include "ui/main/Snapshots.h"

namespace commandLine
{

namespace
{
juce::File fileNamed (const juce::String& path)
{
    return path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

int runSnapshotMode (Mode mode, const juce::StringArray& arguments)
{
    const auto folder = fileNamed (arguments.isEmpty() ? juce::String() : arguments[0].unquoted());
    vesk::MainComponent main (true);
    // An empty folder name stops the test before any picture is taken, and the result is 1.
    if (mode == Mode::snapshotSettings)
        return folder != juce::File() && vesk::Snapshots::settings (main.getContext(), folder) ? 0 : 1;

    main.setSize (1500, 950);
    return folder != juce::File() && vesk::Snapshots::mainSeries (main.getContext(), folder) ? 0 : 1;
}

void armSnapshotHooks (juce::DocumentWindow& window, vesk::MainComponent& main, std::function<void (int)> finish)
{
    using SafeMain = juce::Component::SafePointer<vesk::MainComponent>;

    if (const auto demo = juce::SystemStats::getEnvironmentVariable ("ADR_DEMO_SNAP", {}); demo.isNotEmpty())
    {
        const auto parts = juce::StringArray::fromTokens (demo, "|", "");
        window.setBounds (20, 40, 1850, 1160);
        // The window may close during the delay, so the call holds a SafePointer, which turns null
        // when the component is deleted.
        juce::Timer::callAfterDelay (5000, [safe = SafeMain (&main), parts] {
            if (safe != nullptr && parts.size() == 3)
                vesk::Snapshots::demo (safe->getContext(), fileNamed (parts[0]), fileNamed (parts[1]), fileNamed (parts[2]));
        });
    }

    if (const auto dump = juce::SystemStats::getEnvironmentVariable ("ADR_UIDUMP", {}); dump.isNotEmpty())
    {
        const auto wait = juce::SystemStats::getEnvironmentVariable ("ADR_UIDUMP_MS", "7000").getIntValue();
        // Text that is no number reads as 0, so "abc" or 3000 waits 7000 ms, while 12000 is kept.
        juce::Timer::callAfterDelay (juce::jmax (7000, wait), [safe = SafeMain (&main), file = fileNamed (dump), finish] {
            // A component already gone counts as written, so finish still gets 0.
            const bool written = safe == nullptr || vesk::Snapshots::dumpTexts (safe->getContext(), file);
            finish (written ? 0 : 1);
        });
    }
}

} // namespace commandLine
