#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** True when the bytes are whole UTF-8, each character in its shortest form. JUCE's
    character pointer reads anything else as other characters than the bytes hold: a stray
    continuation byte or a longer form as an ASCII character ('<' for 0xBC), and it steps
    over a lead byte's continuation bytes unseen, past the terminating zero when they are
    missing at the end. Any thread. */
bool isWholeUtf8 (const char* text);

/** The bytes as text to show: whole UTF-8 characters as they are, every other byte as
    "?". Any thread. */
juce::String utf8ForDisplay (const char* text);

} // namespace vesk
