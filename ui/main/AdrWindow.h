#pragma once

#include "ui/main/BoothWindow.h"

namespace vesk
{

/** The ZEV window "Cue ZEV - Quillory": the floating window that owns the ZEV panel as its
    content. Its close button only calls the close callback; the main component deletes
    the window (with its panel) on a posted message. Message thread. */
class AdrWindow : public BoothWindow
{
public:
    explicit AdrWindow (std::function<void()> closeCallback);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdrWindow)
};

} // namespace vesk
