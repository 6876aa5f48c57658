// The theme submenu of "Vista" and the theme colour editor's window.

#include "ui/main/MainComponent.h"

#include "ui/look/ThemeEditor.h"
#include "ui/look/ThemeList.h"

namespace vesk
{

juce::PopupMenu MainComponent::buildThemeMenu()
{
    juce::PopupMenu menu;
    auto addAction = [this, &menu] (const juce::String& text, bool ticked, std::function<void()> action) {
        menuCallbacks.push_back (std::move (action));
        // The item id is 100000 plus the callback's index in menuCallbacks, so the callback must
        // be pushed first. With five callbacks already stored, the first theme gets index 5 and id
        // 100005.
        menu.addItem (100000 + (int) menuCallbacks.size() - 1, text, true, ticked);
    };

    const auto current = theme::currentThemeId();
    for (const auto& entry : theme::listThemes())
        addAction (entry.name, entry.id == current, [id = entry.id] { theme::applyTheme (id); });

    menu.addSeparator();
    addAction (TRANS ("Colori del tema..."), false, [safe = juce::Component::SafePointer<MainComponent> (this)] {
        if (safe != nullptr)
            safe->toggleThemeEditor();
    });
    return menu;
}

// Despite its name it never closes the window: a second call raises the open one.
void MainComponent::toggleThemeEditor()
{
    if (themeEditorWindow != nullptr)
    {
        themeEditorWindow->toFront (true);
        return;
    }

    juce::Component::SafePointer<MainComponent> safe (this);
    themeEditorWindow = std::make_unique<BoothWindow> (TRANS ("Colori del tema - Quillory"), [safe] {
        // The close callback comes from the window itself, so destroying it is put off to a later
        // message, when none of its code is still running.
        juce::MessageManager::callAsync ([safe] {
            if (auto* owner = safe.getComponent())
                owner->themeEditorWindow.reset();
        });
    });
    // The window takes ownership of the editor; false keeps it from resizing to its content, and
    // its size is set below.
    themeEditorWindow->setContentOwned (new ThemeEditor(), false);
    themeEditorWindow->setResizable (false, false);
    themeEditorWindow->centreAroundComponent (this, 440, 640);
    themeEditorWindow->setVisible (true);
}

} // namespace vesk
