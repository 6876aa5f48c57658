/*
 * Opens the manual in one of two languages, preparing its page off the message thread. open picks
 * the language, show reuses a matching window or calls prepare, and prepared finishes with a
 * window, a page the job already opened in the browser, or a warning. While preparing is set no
 * second page job starts; a new request just changes wanted, which prepared compares with its
 * result. Windows whose page is still loading wait in replaced until the timer can delete them.
 */
#include "ui/main/ManualCommands.h"

#include "ui/dialogs/Language.h"
#include "ui/manual/ManualPages.h"
#include "ui/manual/ManualWindow.h"
#include "video/OpenDocument.h"

#include <algorithm>

namespace vesk
{

ManualCommands::ManualCommands (std::function<void (const juce::String&)> warnToUse) : warn (std::move (warnToUse)) {}

ManualCommands::~ManualCommands() { closeWindows(); }

namespace
{
/** Lets the window's page finish loading, within 10 s (see ManualView); false when it did not. */
bool letPageFinish (juce::DocumentWindow& window)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
    // The page needs the message loop to go on loading, so this dispatches messages in 20 ms turns
    // instead of sleeping.
    while (! manual::mayDeleteWindow (window) && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return manual::mayDeleteWindow (window);
}
} // namespace

void ManualCommands::retire (std::unique_ptr<juce::DocumentWindow> window)
{
    if (window == nullptr)
        return;
    if (letPageFinish (*window))
        return;
    // Still loading: kept hidden and deleted when it has finished.
    window->setVisible (false);
    replaced.push_back (std::move (window));
    startTimer (500);
}

void ManualCommands::closeWindows()
{
    stopTimer();
    retire (std::move (manualWindow));
    for (auto& window : replaced)
        letPageFinish (*window);
    replaced.clear();
}

void ManualCommands::timerCallback()
{
    replaced.erase (std::remove_if (replaced.begin(), replaced.end(), [] (auto& w) { return manual::mayDeleteWindow (*w); }),
                    replaced.end());
    if (replaced.empty())
        stopTimer();
}

void ManualCommands::open (bool otherLanguage)
{
    // The language the interface shows, not a switch stored for the next start.
    const bool english = interfaceLanguage() == "en";
    // The test is an exclusive or: with the interface in "en", false gives "en" and true gives
    // "it"; with it in "it", false gives "it" and true gives "en".
    show (english != otherLanguage ? "en" : "it");
}

void ManualCommands::show (const juce::String& code)
{
    wanted = code;
    if (preparing)
        return;

    // The language alone is not enough: manualLanguage is also set when the last try made no
    // window.
    if (manualWindow != nullptr && manualLanguage == code)
    {
        manualWindow->setVisible (true);
        manualWindow->toFront (true);
        return;
    }
    prepare (code);
}

void ManualCommands::prepare (const juce::String& code)
{
    preparing = true;
    jobs.launch ([weak = juce::WeakReference<ManualCommands> (this), code] (const JobStamp&) -> JobLauncher::Completion {
        const auto page = manual::pageForWindow (code);
        juce::String error;
        std::shared_ptr<video::ToolProcess> browser;
        // With the page file present nothing is extracted here and opened stays false, which
        // prepared does not look at in that case.
        const bool opened = ! page.existsAsFile() && manual::extractManual (code, error, &browser);
        return [weak, code, page, opened, error, browser] (JobFate) {
            if (auto* self = weak.get())
            {
                // Waiting for the browser gets a job of its own, so the outcome is handled at
                // once. The captured shared_ptr keeps the process object alive until the wait
                // ends.
                if (browser != nullptr)
                    self->jobs.launch ([browser] (const JobStamp& stamp) -> JobLauncher::Completion {
                        video::waitForOpener (*browser, stamp);
                        return {};
                    });
                self->prepared (code, page, opened, error);
            }
        };
    });
}

void ManualCommands::prepared (const juce::String& code, const juce::File& page, bool opened, const juce::String& error)
{
    // Cleared before the show below, which would otherwise return without starting the next job.
    preparing = false;
    // Asked for "en" and then "it" during the job, the "en" result is dropped and "it" is shown or
    // prepared. Had the user gone back to "en" in time, the result would be used.
    if (wanted != code)
    {
        show (wanted);
        return;
    }

    manualLanguage = code;
    if (page.existsAsFile())
    {
        // One web view at a time: the old window goes first, once its page has loaded.
        retire (std::move (manualWindow));
        manualWindow = manual::createWindow (code, page);
        manualWindow->setVisible (true);
        manualWindow->toFront (true);
        return;
    }

    // Without a page file the old window goes too, leaving manualWindow null, so a repeated
    // request prepares again.
    retire (std::move (manualWindow));
    if (! opened)
        warn (error);
}

} // namespace vesk
