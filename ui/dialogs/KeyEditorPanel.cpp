/*
 * Shows the command manager's key mappings in an editor with a reset button below it, and stores
 * them when the panel is destroyed. Edits and resets go straight into the manager's mapping set,
 * so closing has nothing to apply and only writes the set to the settings. The panel keeps a
 * reference to the manager, which must outlive it.
 */
#include "ui/dialogs/KeyEditorPanel.h"

#include "base/Settings.h"
#include "ui/dialogs/KeyNames.h"
#include "ui/look/Theme.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vesk
{

namespace
{
/** JUCE's editor with the keys named in the interface's language. */
class KeyMappingEditor : public juce::KeyMappingEditorComponent
{
public:
    explicit KeyMappingEditor (juce::KeyPressMappingSet& mappings) : juce::KeyMappingEditorComponent (mappings, true) {}

    juce::String getDescriptionForKeyPress (const juce::KeyPress& key) override { return keyName (key); }
};

class KeyEditorPanel : public juce::Component
{
public:
    explicit KeyEditorPanel (juce::ApplicationCommandManager& manager)
        : commands (manager),
          editor (std::make_unique<KeyMappingEditor> (*commands.getKeyMappings())),
          resetButton (std::make_unique<juce::TextButton> (TRANS ("Ripristina le predefinite")))
    {
        addAndMakeVisible (*editor);
        addAndMakeVisible (*resetButton);
        resetButton->onClick = [this] { resetToDefaults(); };
        setSize (720, 560);
    }

    ~KeyEditorPanel() override
    {
        // Only the keys that differ from the defaults are kept.
        if (const auto xml = commands.getKeyMappings()->createXml (true))
            settings::write (settings::keymap, xml->toString());
        else
            settings::remove (settings::keymap.name);
        // Writes pending changes to disk now rather than at some later save.
        getSettings()->saveIfNeeded();

        resetButton.reset();
        editor.reset();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (theme::colourTable.panel);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (12);
        auto buttonRow = area.removeFromBottom (34);
        // At 720 wide the row has 696 left and the button gets its 190; at 150 wide it has 126 and
        // the button takes all of it.
        resetButton->setBounds (buttonRow.removeFromRight (juce::jmin (190, buttonRow.getWidth())));
        area.removeFromBottom (8);
        editor->setBounds (area);
    }

    void resetToDefaults()
    {
        // Once this has run no key differs from its default, so the destructor stores no
        // differences unless the user edits again.
        commands.getKeyMappings()->resetToDefaultMappings();
        // The editor would rebuild on the mapping set's asynchronous change message; the
        // tree shows the defaults at once this way.
        editor->parentHierarchyChanged();
        editor->resized();
        editor->repaint();
    }

private:
    // Declared before editor, whose initialiser reads it: members are initialised in declaration
    // order.
    juce::ApplicationCommandManager& commands;
    std::unique_ptr<juce::KeyMappingEditorComponent> editor;
    std::unique_ptr<juce::TextButton> resetButton;
};
} // namespace

std::unique_ptr<juce::Component> createKeyEditorPanel (juce::ApplicationCommandManager& commands)
{
    return std::make_unique<KeyEditorPanel> (commands);
}

} // namespace vesk
