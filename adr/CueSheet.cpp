/*
 * Builds the printable cue sheet as one HTML string, appended from top to bottom. cueSheetHtml
 * first gathers the highest takes and the status counts, then writes the page head, a summary
 * table and one table per character. The small helpers append to the same page string, and both
 * kinds of table share the timing and status cells, so a cue reads the same in each. Free text
 * from the session passes through escapeHtml before it is appended, and new cells must keep to
 * that.
 */
#include "adr/CueSheet.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace vesk
{

namespace
{
// Begins by closing the title element and ends by opening the body, so it must be appended
// directly after the title text. The classes st0 to st3 pair with the values of clampedStatus.
constexpr const char* styleAndBody =
    "</title><style>body{font-family:-apple-system,Helvetica,Arial,sans-serif;color:#111;margin:24px}"
    "h1{font-size:22px;margin:0 0 4px}"
    "h2{font-size:17px;margin:26px 0 6px;border-bottom:2px solid #333;padding-bottom:3px}"
    ".meta{color:#555;font-size:12px;margin-bottom:14px}"
    "table{border-collapse:collapse;width:100%;font-size:12px}"
    "th,td{border:1px solid #bbb;padding:5px 7px;vertical-align:top;text-align:left}"
    "th{background:#eee}"
    "td.n,td.tc{white-space:nowrap;font-variant-numeric:tabular-nums}"
    ".line{font-size:15px;line-height:1.35}"
    ".st0{color:#555}.st1{color:#0a6}.st2{color:#06c;font-weight:600}.st3{color:#c30;font-weight:600}"
    ".char{page-break-before:always}.char:first-of-type{page-break-before:auto}"
    "@media print{body{margin:10mm}a{color:inherit}}</style></head><body>";

constexpr const char* noCharacter = "(senza personaggio)";

// Keeps a status outside 0 to 3 from indexing past the four counters or naming a class without a
// style: 7 is treated as 3, and -1 as 0.
int clampedStatus (const AdrCue& cue)
{
    return juce::jlimit (0, 3, cue.status);
}

// Both the list of sections and the filling of their tables use this name, so a cue with a blank
// character still lands in a section.
juce::String sectionOf (const AdrCue& cue)
{
    const auto name = cue.character.trim();
    return name.isEmpty() ? juce::String (noCharacter) : name;
}

/** Per cue id, the highest take number among the clips of every track. */
std::map<int, int> highestTakes (const Session& session)
{
    std::map<int, int> highest;
    for (auto& track : session.tracks)
        for (auto& clip : track.clips)
            if (clip.cueId != 0)
                highest[clip.cueId] = juce::jmax (highest[clip.cueId], clip.takeNo);
    return highest;
}

// The content goes in as it is, so callers must escape free text first. A null class gives a plain
// cell.
void cell (juce::String& page, const char* cssClass, const juce::String& content)
{
    page << (cssClass != nullptr ? juce::String ("<td class=\"") + cssClass + "\">" : juce::String ("<td>"))
         << content << "</td>";
}

/** Number, in and out: the first three cells of both tables. */
void timingCells (juce::String& page, const Project& project, const AdrCue& cue)
{
    // Cue positions are samples: 480000 at a rate of 48000 is formatted as 10 seconds.
    const auto rate = project.session().sampleRate;
    cell (page, "n", juce::String (cue.number));
    cell (page, "tc", escapeHtml (project.formatTimecode ((double) cue.in / rate)));
    cell (page, "tc", escapeHtml (project.formatTimecode ((double) cue.out / rate)));
}

void statusCell (juce::String& page, const AdrCue& cue)
{
    const auto status = clampedStatus (cue);
    page << "<td class=\"st" << status << "\">" << escapeHtml (CueStatus::text (status)) << "</td>";
}
} // namespace

juce::String escapeHtml (const juce::String& text)
{
    // The ampersand must come first, or the entities made by the later steps would be escaped
    // again and "<" would end as "&amp;lt;". The line feed comes after the angle brackets, so its
    // break tag survives.
    return text.replace ("&", "&amp;")
        .replace ("<", "&lt;")
        .replace (">", "&gt;")
        .replace ("\"", "&quot;")
        .replace ("\n", "<br>");
}

juce::String cueSheetHtml (const Project& project, const juce::String& title)
{
    const auto& session = project.session();
    const auto& cues = session.adrCues;
    const auto rate = session.sampleRate;

    const auto takes = highestTakes (session);
    std::array<int, 4> counts {};
    for (auto& cue : cues)
        ++counts[(size_t) clampedStatus (cue)];

    const auto sessionName = project.file() == juce::File() ? juce::String ("Sessione senza nome")
                                                                 : project.file().getFileName();

    juce::String page;
    // An estimate to avoid repeated regrowth, not a limit: 100 cues reserve 64096 bytes.
    page.preallocateBytes ((size_t) (4096 + cues.size() * 600));
    page << "<!DOCTYPE html><html lang=\"it\"><head><meta charset=\"utf-8\"><title>" << escapeHtml (title)
         << styleAndBody;

    page << "<h1>" << escapeHtml (title) << "</h1><div class=\"meta\">" << escapeHtml (sessionName)
         << " &middot; timecode " << escapeHtml (project.timecodeFormat().label) << " &middot; "
         << (int) cues.size() << " cue: " << counts[0] << " da registrare, " << counts[1] << " registrati, "
         << counts[2] << " approvati, " << counts[3] << " da rifare"
         << " &middot; " << escapeHtml (juce::Time::getCurrentTime().formatted ("%d/%m/%Y %H:%M")) << "</div>";

    page << "<h2>Riepilogo</h2><table><tr><th>N</th><th>Entrata</th><th>Uscita</th><th>Durata</th>"
            "<th>Personaggio</th><th>Scena</th><th>Bobina</th><th>Stato</th><th>Take</th></tr>";
    for (auto& cue : cues)
    {
        page << "<tr>";
        timingCells (page, project, cue);
        cell (page, nullptr, escapeHtml (juce::String ((double) (cue.out - cue.in) / rate, 1) + " s"));
        cell (page, nullptr, escapeHtml (cue.character));
        cell (page, nullptr, escapeHtml (cue.scene));
        cell (page, nullptr, escapeHtml (cue.reel));
        statusCell (page, cue);
        // find is used because the map is const, and a cue without recorded clips shows 0.
        const auto take = takes.find (cue.id);
        cell (page, nullptr, juce::String (take != takes.end() ? take->second : 0));
        page << "</tr>";
    }
    page << "</table>";

    // Characters in order of first appearance; spaces around and case do not make another one.
    std::vector<juce::String> sections;
    // The first spelling met becomes the heading: "Anna" followed by "ANNA " gives one section,
    // Anna.
    for (auto& cue : cues)
    {
        const auto name = sectionOf (cue);
        if (std::none_of (sections.begin(), sections.end(), [&] (const juce::String& s) { return s.equalsIgnoreCase (name); }))
            sections.push_back (name);
    }

    for (auto& section : sections)
    {
        page << "<div class=\"char\"><h2>" << escapeHtml (section)
             << "</h2><table><tr><th>N</th><th>Entrata</th><th>Uscita</th><th>Battuta</th><th>Note</th><th>Stato</th></tr>";
        // The full list is walked again for each section, which keeps the cues of a character in
        // sheet order.
        for (auto& cue : cues)
        {
            if (! sectionOf (cue).equalsIgnoreCase (section))
                continue;
            page << "<tr>";
            timingCells (page, project, cue);
            cell (page, "line", escapeHtml (cue.dialogue));
            cell (page, nullptr, escapeHtml (cue.notes));
            statusCell (page, cue);
            page << "</tr>";
        }
        page << "</table></div>";
    }

    page << "</body></html>";
    return page;
}

} // namespace vesk
