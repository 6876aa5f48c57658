#include "ui/look/Window.h"

namespace vesk::theme
{

namespace
{
/** JUCE's order for Tab and Shift+Tab, with no component to fall back on: a container
    given the focus passes it up to its parent until one takes it itself. */
class HandsFocusUp : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};
} // namespace

std::unique_ptr<juce::ComponentTraverser> Window::createKeyboardFocusTraverser()
{
    return std::make_unique<HandsFocusUp>();
}

} // namespace vesk::theme
