#pragma once

#include "ui/dialogs/Dialogs.h"

#include <map>

namespace vesk::test
{

/** Confirms the next forms shown through the seam with these texts (by field name) or
    combo box indexes ("#" and the index); the other fields keep their initial values. */
inline void answerForms (dialogs::TestSeam& seam, std::map<juce::String, juce::String> typed)
{
    seam.fill = [typed = std::move (typed)] (const dialogs::Form&, dialogs::FormValues& values) {
        for (const auto& [name, text] : typed)
        {
            if (text.startsWith ("#"))
                values.indexes[name] = text.substring (1).getIntValue();
            else
                values.texts[name] = text;
        }
        return true;
    };
}

} // namespace vesk::test
