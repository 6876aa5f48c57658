/*
 * Moves the per-session settings to and from the top-level JSON object by walking
 * sessionSettingFields, so key names, limits and order live in that table alone. Each row's
 * constructor sets one member pointer, and the branch that finds it non-null decides the type to
 * write or read. Defaults come from a default-constructed SessionSettings in both directions.
 */
#include "model/SessionSettings.h"

#include "model/VarFields.h"

namespace vesk
{

void writeSettingFields (juce::DynamicObject& tree, const SessionSettings& s, SessionSettingField::Place place)
{
    static const SessionSettings defaults;

    for (auto& f : sessionSettingFields)
    {
        if (f.place != place)
            continue;

        juce::var value;
        bool isDefault = false;

        if (f.number != nullptr)        { value = s.*f.number;   isDefault = s.*f.number == defaults.*f.number; }
        else if (f.real != nullptr)     { value = s.*f.real;     isDefault = s.*f.real == defaults.*f.real; }
        else if (f.flag != nullptr)     { value = s.*f.flag;     isDefault = s.*f.flag == defaults.*f.flag; }
        else if (f.text != nullptr)     { value = s.*f.text;     isDefault = s.*f.text == defaults.*f.text; }
        else if (f.position != nullptr) { value = s.*f.position; isDefault = s.*f.position == defaults.*f.position; }

        // Both conditions must hold to leave a key out: directorMix at false is not written, while
        // tcStart at 0.0 is.
        if (! (f.onlyWhenSet && isDefault))
            tree.setProperty (f.key, value);
    }
}

void readSettingFields (const juce::var& tree, PositionReader& positions, SessionSettings& s)
{
    static const SessionSettings defaults;

    for (auto& f : sessionSettingFields)
    {
        if (f.number != nullptr)
        {
            // A stored adrDialogueSize of 200 becomes 120, and a missing one gives 30; rows
            // without limits of their own allow the full int range.
            s.*f.number = intField (tree, f.key, defaults.*f.number, f.numberMin, f.numberMax);
        }
        else if (f.real != nullptr)
        {
            s.*f.real = positions.seconds (tree, f.key, defaults.*f.real);
        }
        else if (f.flag != nullptr)
        {
            s.*f.flag = boolField (tree, f.key, defaults.*f.flag);
        }
        else if (f.text != nullptr)
        {
            s.*f.text = stringField (tree, f.key, defaults.*f.text);
        }
        else if (f.position != nullptr)
        {
            // -1 (or any negative value) means none and is not rescaled.
            s.*f.position = positions.optionalField (tree, f.key, defaults.*f.position);
        }
    }
}

} // namespace vesk
