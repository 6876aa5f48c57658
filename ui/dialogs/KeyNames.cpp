/*
 * Turns key presses into readable text and builds popup menu items that show it. keyName puts the
 * modifiers first, then tries namedKey, then the character itself, and last JUCE's own
 * description; keyNames joins several of these, and commandMenuItem uses it for the shortcut text.
 * Translations are looked up at each call, so a text already built keeps its old language.
 */
#include "ui/dialogs/KeyNames.h"

namespace vesk
{

namespace
{
// An empty result tells keyName to go on to its next choice. JUCE defines these codes per platform
// outside its header, so they can't be case labels of a switch.
juce::String namedKey (int code)
{
    using K = juce::KeyPress;
    if (code == K::spaceKey)        return TRANS ("Spazio");
    if (code == K::returnKey)       return TRANS ("Invio");
    if (code == K::escapeKey)       return "Esc";
    if (code == K::backspaceKey)    return "Backspace";
    if (code == K::deleteKey)       return TRANS ("Canc");
    if (code == K::insertKey)       return TRANS ("Ins");
    if (code == K::tabKey)          return "Tab";
    if (code == K::homeKey)         return TRANS ("Inizio");
    if (code == K::endKey)          return TRANS ("Fine");
    if (code == K::pageUpKey)       return TRANS ("Pag su");
    if (code == K::pageDownKey)     return TRANS ("Pag giu'");
    if (code == K::leftKey)         return TRANS ("Freccia sinistra");
    if (code == K::rightKey)        return TRANS ("Freccia destra");
    if (code == K::upKey)           return TRANS ("Freccia su");
    if (code == K::downKey)         return TRANS ("Freccia giu'");
    if (code == K::playKey)         return "Play";
    if (code == K::stopKey)         return "Stop";
    // Relies on the function key codes being consecutive: F5 is F1Key + 4, found at n = 5.
    for (int n = 1; n <= 16; ++n)
        if (code == K::F1Key + n - 1)
            return "F" + juce::String (n);
    return {};
}
} // namespace

juce::String keyName (const juce::KeyPress& press)
{
    const auto mods = press.getModifiers();
    juce::String text;
    if (mods.isCtrlDown())
        text << "Ctrl + ";
    if (mods.isShiftDown())
        text << TRANS ("Maiusc + ");
    if (mods.isAltDown())
        text << "Alt + ";

    const int code = press.getKeyCode();
    if (auto named = namedKey (code); named.isNotEmpty())
        return text + named;
    // Code 32 is the space, named above. An 's' (115) becomes "S". Past this test the text built
    // so far is dropped, because JUCE's description brings its own modifiers.
    if (code > 32 && code < 0x10000)
        return text + juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code));
    // What has no name of ours (number pad, media keys) keeps JUCE's.
    return press.getTextDescription();
}

juce::String keyNames (const juce::Array<juce::KeyPress>& presses, const juce::String& separator)
{
    juce::StringArray names;
    for (const auto& press : presses)
        names.add (keyName (press));
    return names.joinIntoString (separator);
}

juce::PopupMenu::Item commandMenuItem (juce::ApplicationCommandManager& commands, juce::CommandID command)
{
    juce::PopupMenu::Item item;
    const auto* registered = commands.getCommandForID (command);
    // An unregistered command gives an item with no text and itemID 0.
    if (registered == nullptr)
        return item;

    // A copy, because getTargetForCommand refreshes it from the target it finds; the name and
    // flags must be read after that call to show the present state.
    juce::ApplicationCommandInfo info (*registered);
    const auto* target = commands.getTargetForCommand (command, info);
    item.text = info.shortName;
    item.itemID = (int) command;
    item.commandManager = &commands;
    item.isEnabled = target != nullptr && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    item.isTicked = (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    item.shortcutKeyDescription = keyNames (commands.getKeyMappings()->getKeyPressesAssignedToCommand (command), ", ");
    return item;
}

} // namespace vesk
