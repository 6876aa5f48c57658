/*
 * Recognises which console mode a command line asks for and carries out two of them, the cue
 * listing and the icon sheet. tokenise splits the line, findMode looks for a known switch and
 * returns its mode and place, and Match::arguments gives the tokens after it. Both modes return 0
 * or 1 as an exit code.
 */
#include "app/CommandLine.h"

#include "adr/CueListImport.h"
#include "model/TrackColours.h"
#include "ui/look/TrackIcons.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace commandLine
{

juce::StringArray tokenise (const juce::String& commandLine)
{
    juce::StringArray tokens;
    // A quoted path with spaces stays one token and keeps its quote marks, which is why paths are
    // unquoted where they are used.
    tokens.addTokens (commandLine, true);
    return tokens;
}

// The single table of switch spellings, which findMode compares against. Mode::none gives an empty
// text and is not in findMode's list.
const char* switchText (Mode mode)
{
    switch (mode)
    {
        case Mode::araUi:            return "--ara-ui";
        case Mode::ara:              return "--ara";
        case Mode::separate:         return "--separate";
        case Mode::cues:             return "--cues";
        case Mode::level:            return "--level";
        case Mode::iconsPng:         return "--icons-png";
        case Mode::midiListen:       return "--midi-listen";
        case Mode::gender:           return "--gender";
        case Mode::videoBench:       return "--video-bench";
        case Mode::selfTest:         return "--selftest";
        case Mode::snapshotSettings: return "--snapshot-settings";
        case Mode::snapshotMain:     return "--snapshot-main";
        case Mode::none:             break;
    }
    return "";
}

// Takes everything after the switch, other switches included; tokens before it are ignored.
juce::StringArray Match::arguments (const juce::StringArray& tokens, bool dropEmpty) const
{
    juce::StringArray result;
    for (int i = index + 1; i < tokens.size(); ++i)
        if (! dropEmpty || tokens[i].trim().isNotEmpty())
            result.add (tokens[i]);
    return result;
}

Match findMode (const juce::StringArray& tokens)
{
    // The order of this list decides, not the order on the command line: "--level a.wav --cues
    // b.csv" gives the cues mode at index 2. A new mode must be added here as well as in
    // switchText.
    for (auto mode : { Mode::araUi, Mode::ara, Mode::separate, Mode::cues, Mode::level, Mode::iconsPng, Mode::midiListen,
                       Mode::gender, Mode::videoBench, Mode::selfTest, Mode::snapshotSettings, Mode::snapshotMain })
    {
        // The two ARA switches count only with a token after them, so the search stops one short
        // of the end. With no tokens last is -1 and the loop does not run.
        const bool needsFollower = mode == Mode::araUi || mode == Mode::ara;
        const int last = needsFollower ? tokens.size() - 1 : tokens.size();
        for (int i = 0; i < last; ++i)
            if (tokens[i] == switchText (mode))
                return { mode, i };
    }
    return {};
}

int listCues (const juce::StringArray& arguments, std::ostream& out)
{
    const auto path = arguments.isEmpty() ? juce::String() : arguments[0];
    // An empty path gives a null File, which does not exist and so ends in the "not found" message
    // below.
    const auto file = path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto fail = [&out] (const juce::String& reason)
    {
        out << reason << "\n";
        out.flush();
        return 1;
    };

    if (! file.exists())
        return fail (TRANS ("File non trovato: ") + (path.isEmpty() ? juce::String() : file.getFullPathName()));

    vesk::adr::ImportResult result;
    if (const auto error = vesk::adr::readCueListFile (file, result); error.isNotEmpty())
        return fail (error);

    // No line at all: no reader was even chosen.
    if (result.rows.empty() && result.format.isEmpty())
        return fail (TRANS ("Il file e' vuoto: ") + file.getFullPathName());

    out << result.format << ": " << result.rows.size() << " cue";
    if (result.timeBase > 0.0)
        out << " (tempi a " << juce::String ((juce::int64) std::llround (result.timeBase)) << " Hz)";
    out << "\n";

    // Without a time base the unit is 1 and positions print as they are. At 48000 a position of
    // 72000 prints as "1.500 s".
    const auto unit = std::max (result.timeBase, 1.0);
    const auto seconds = [unit] (double position) { return juce::String (position / unit, 3) + " s"; };
    for (const auto& row : result.rows)
    {
        const auto in = row.tcIn.isNotEmpty() ? row.tcIn : seconds (row.inPos);
        // The list's own timecode text is preferred; a negative outPos means that the row has no
        // out point.
        const auto outText = row.tcOut.isNotEmpty() ? row.tcOut : row.outPos >= 0.0 ? seconds (row.outPos) : juce::String ("(4 s)");
        out << in << " - " << outText << "  [" << row.character << "] " << row.dialogue << "\n";
    }
    for (const auto& warning : result.warnings)
        out << "avviso: " << warning << "\n";
    // A file in a known format but without cues still prints its heading and warnings, then this
    // help, and returns 1.
    if (result.rows.empty())
        out << TRANS ("Non ho trovato cue in questo file.\n\nFormati letti: testo Session Info di Pro Tools (elenco marker), EDL CMX3600 con locatori o commenti (anche Nuendo), tabelle CSV/TSV con una colonna di timecode (Nuendo, Fairlight, Resolve, report ZEV) e sottotitoli SRT / WebVTT.") << "\n";
    out.flush();

    return result.rows.empty() ? 1 : 0;
}

int writeIconSheet (const juce::StringArray& arguments)
{
    juce::Image sheet (juce::Image::ARGB, 320, 120, true);
    {
        // The inner scope ends the drawing before the image is written to the file.
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff1c2026));
        for (int icon = 1; icon <= 4; ++icon)
        {
            const auto x = (float) ((icon - 1) * 80);
            // Each icon has a cell 80 pixels wide, drawn large in colour and small in white. The
            // colour index for icons 1 to 4 is 3, 6, 1 and 4.
            vesk::drawIcon (g, icon, { x + 12.0f, 12.0f, 56.0f, 56.0f }, vesk::theme::trackColours[(size_t) ((3 * icon) % 8)]);
            vesk::drawIcon (g, icon, { x + 30.0f, 90.0f, 20.0f, 20.0f }, juce::Colours::white);
        }
    }

    // Without a file name the sheet is drawn but not saved, and that counts as success.
    if (arguments.isEmpty())
        return 0;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0].unquoted());
    {
        juce::FileOutputStream out (file, 16384);
        juce::PNGImageFormat png;
        // A FileOutputStream opens an existing file at its end, so it is rewound and cut to
        // nothing first; otherwise the PNG would follow the old contents.
        if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && png.writeImageToStream (sheet, out))
        {
            // The stream is buffered, so a write error such as a full disk may show only after the
            // flush; the status is checked after it.
            out.flush();
            if (out.getStatus().wasOk())
                return 0;
        }
    }
    std::cout << "Impossibile scrivere " << file.getFullPathName() << std::endl;
    return 1;
}

} // namespace commandLine
