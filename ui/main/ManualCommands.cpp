#include "ui/main/ManualCommands.h"

#include "ui/dialogs/Language.h"
#include "ui/manual/ManualPages.h"
#include "ui/manual/ManualWindow.h"

namespace vesk
{

ManualCommands::ManualCommands (std::function<void (const juce::String&)> warnToUse) : warn (std::move (warnToUse)) {}

ManualCommands::~ManualCommands() = default;

void ManualCommands::open (bool otherLanguage)
{
    const bool english = getLanguage() == "en";
    const juce::String code = english != otherLanguage ? "en" : "it";

    if (manualWindow == nullptr || manualLanguage != code)
    {
        auto made = manual::createWindow (code);
        std::swap (manualWindow, made);
        made.reset();
        manualLanguage = code;
    }

    if (manualWindow != nullptr)
    {
        manualWindow->setVisible (true);
        manualWindow->toFront (true);
        return;
    }

    juce::String error;
    if (! manual::extractManual (code, error))
        warn (error);
}

} // namespace vesk
