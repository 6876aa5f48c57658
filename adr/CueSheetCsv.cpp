/*
 * Writes the cue list as semicolon-separated text, one line per cue after a header line. For each
 * cue, cueSheetCsv walks its takes to find the active one's rating and the number rejected, then
 * joins fourteen fields. Free text goes through csvQuote, which keeps separators and line breaks
 * inside one field.
 */
#include "adr/CueSheet.h"

namespace vesk
{

juce::String csvQuote (const juce::String& text)
{
    // Spreadsheets evaluate a cell that starts like a formula even inside quotes.
    const auto first = text[0];
    const bool formulaLike = first == '=' || first == '+' || first == '-' || first == '@' || first == '\t';
    // Quotes are doubled before the outer pair is added, and CR and LF each become one blank, so a
    // record stays on one line.
    return "\"" + juce::String (formulaLike ? "'" : "") + text.replace ("\"", "\"\"").replaceCharacters ("\r\n", "  ") + "\"";
}

juce::String cueSheetCsv (const Project& project)
{
    const auto& session = project.session();
    // A missing rate falls back to 48000, which avoids dividing by zero.
    const auto rate = session.sampleRate > 0.0 ? session.sampleRate : 48000.0;
    const auto& format = project.timecodeFormat();
    // Bare, but a drop-frame code carries the separator before its frames: that one is
    // quoted so that it stays one field.
    const auto timecode = [&] (juce::int64 samples) {
        // The session's start offset is added here, so the times match the timeline's time code.
        const auto text = secondsToTimecode ((double) samples / rate + project.settings().tcStart, format);
        return text.containsChar (';') ? "\"" + text + "\"" : text;
    };

    juce::String text = TRANS ("Cue;Stato;Personaggio;Scena;Rullo;TC In;TC Out;Durata (s);Take attivo;Valutazione;Take totali;Take scartati;Dialogo;Note\n");
    for (auto& cue : session.adrCues)
    {
        int rating = 0, rejected = 0;
        const auto takes = project.cues().takes (cue.id);
        for (auto& take : takes)
        {
            if (cue.activeTake != 0 && take.take == cue.activeTake)
                rating = take.rating;
            if (take.rejected)
                ++rejected;
        }

        // The order must follow the header text above; a new field needs its title at the same
        // place.
        juce::StringArray fields;
        fields.add (juce::String (cue.number));
        fields.add (CueStatus::label (cue.status));
        fields.add (csvQuote (cue.character));
        fields.add (csvQuote (cue.scene));
        fields.add (csvQuote (cue.reel));
        fields.add (timecode (cue.in));
        fields.add (timecode (cue.out));
        fields.add (juce::String ((double) (cue.out - cue.in) / rate, 2));
        fields.add (juce::String (cue.activeTake));
        fields.add (juce::String (rating));
        fields.add (juce::String ((int) takes.size()));
        fields.add (juce::String (rejected));
        fields.add (csvQuote (cue.dialogue));
        fields.add (csvQuote (cue.notes));
        text << fields.joinIntoString (";") << "\n";
    }
    return text;
}

} // namespace vesk
