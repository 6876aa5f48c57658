#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/** The command line of the program: its tokens and the console modes a switch selects. */
namespace commandLine
{

/** The tokens of a command line, split at white space with double-quoted stretches kept
    whole (with their quotes). */
juce::StringArray tokenise (const juce::String& commandLine);

/** The console modes, in the order they are looked for. */
enum class Mode
{
    none, araUi, ara, separate, cues, level, iconsPng, midiListen, gender, videoBench, selfTest,
    snapshotSettings, snapshotMain
};

/** The switch text of a mode. */
const char* switchText (Mode mode);

/** Where a mode's switch stands among the tokens. */
struct Match
{
    Mode mode = Mode::none;
    int index = -1;

    /** The tokens after the switch; with dropEmpty, those that are blank are left out. */
    juce::StringArray arguments (const juce::StringArray& tokens, bool dropEmpty) const;
};

/** The first mode, in the modes' order, whose switch is one of the tokens as a whole (a
    file named "x--level.wav" selects nothing); an ARA switch counts only when a token
    follows it. */
Match findMode (const juce::StringArray& tokens);

/** The PNG sheet of the track icons: 320 x 120, the four icons large in their track
    colours above, small in white below. Written into the file named by the first
    argument when there is one; 0, or 1 after printing "Impossibile scrivere " and the
    path when the file cannot be written. */
int writeIconSheet (const juce::StringArray& arguments);

/** Lists the cues of the cue-list file named by the first argument on out: the format and
    the count, a line a cue, the warnings. 0 when there are cues; else 1 after the reason:
    the file is missing, empty or unreadable (the import's own texts), or holds no cue of
    any known format (the count 0, then the import's text naming the formats). */
int listCues (const juce::StringArray& arguments, std::ostream& out);

} // namespace commandLine
