/*
 * Builds the HTML page that accompanies a delivery, as one string appended to from top to bottom,
 * so the order of the statements is the order of the page. Numbers are rounded to one decimal on
 * their way into the text, while file names, the base name and the preset name go through the
 * escaping function first. Nothing is measured or written to disk here: the figures arrive in the
 * rows and the mix data, and the caller gets the finished text.
 */
#include "export/DeliveryReport.h"

namespace vesk
{

namespace
{
juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}

// Inserts text as it stands, so a caller passing anything but numbers or fixed words must escape
// it first.
juce::String cell (const juce::String& text)
{
    return "<td class=\"r\">" + text + "</td>";
}
} // namespace

juce::String htmlEscape (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;");
}

juce::String buildDeliveryReport (const ExportOptions& options, const std::vector<ExportReportRow>& rows,
                                  const MixInfo& mix, int tracksNotOnRoleBus, double durationSeconds,
                                  const juce::String& baseName)
{
    juce::String html;
    // The styles are inline, so the page needs no other file; the class names meta, r and warn
    // must match those used in the markup below.
    html << "<!DOCTYPE html><html lang=\"it\"><head><meta charset=\"utf-8\"><title>Rapporto di consegna</title>"
            "<style>body{font-family:-apple-system,Helvetica,Arial,sans-serif;color:#111;margin:24px}"
            "h1{font-size:21px;margin:0 0 4px}.meta{color:#555;font-size:12px;margin-bottom:14px}"
            "table{border-collapse:collapse;width:100%;font-size:13px}"
            "th,td{border:1px solid #bbb;padding:6px 8px;text-align:left}th{background:#eee}"
            "td.r{text-align:right;font-variant-numeric:tabular-nums}.warn{color:#a30;margin-top:12px;font-size:13px}"
            "</style></head><body><h1>Rapporto di consegna - ";
    html << htmlEscape (baseName) << "</h1><div class=\"meta\">";

    // A rate of 0 or less means the session's own rate and is given in words; 44100 prints as
    // "44.1 kHz".
    html << htmlEscape (juce::Time::getCurrentTime().formatted ("%d/%m/%Y %H:%M")) << " &middot; "
         << options.format.toUpperCase() << " " << options.depth << " bit &middot; "
         << (options.rate > 0.0 ? oneDecimal (options.rate / 1000.0) + " kHz" : juce::String ("frequenza della sessione"))
         << " &middot; durata " << oneDecimal (durationSeconds) << " s";
    if (options.presetName.isNotEmpty())
        html << " &middot; preset: " << htmlEscape (options.presetName);
    html << "</div>";

    html << "<table><tr><th>File</th><th>Picco (dBFS)</th><th>True peak (dBTP)</th><th>Loudness (LUFS)</th>"
            "<th>LRA (LU)</th></tr>";
    // A loudness of -99 or lower counts as no reading and shows "n/d"; a range of 0 shows "-".
    // Only the file's name is printed, without its folders.
    for (auto& row : rows)
        html << "<tr><td>" << htmlEscape (juce::File (row.file).getFileName()) << "</td>" << cell (oneDecimal (row.peakDb))
             << cell (oneDecimal (row.truePeakDb))
             << cell (row.loudnessLufs > -99.0 ? oneDecimal (row.loudnessLufs) : juce::String ("n/d"))
             << cell (row.lraLu > 0.0 ? oneDecimal (row.lraLu) : juce::String ("-")) << "</tr>";
    html << "</table>";

    // The plus sign is added by hand because a negative gain already prints its minus: 2.5 gives
    // "+2.5", -1.5 gives "-1.5".
    if (options.norm == 2)
        html << "<p>Normalizzazione del MIX a " << oneDecimal (options.value) << " LUFS (guadagno "
             << (mix.gainDb >= 0.0 ? "+" : "") << oneDecimal (mix.gainDb) << " dB, tetto true-peak "
             << oneDecimal (mix.ceilingDb) << " dBTP" << (mix.limiterEngaged ? ", limiter intervenuto" : "")
             << "). Gli stem hanno lo stesso guadagno.</p>";

    html << "<p style=\"font-size:12px;color:#555\">Misura di loudness: programma intero secondo ITU-R BS.1770 / "
            "EBU R128 (non limitata al solo dialogo). Gli stem sono presi prima del bus master.</p>";

    // The ampersand in this fixed text is already an entity, so passing it through htmlEscape
    // would escape it twice.
    if (tracksNotOnRoleBus > 0)
        html << "<div class=\"warn\">" << tracksNotOnRoleBus
             << " tracce con clip non sono assegnate a un bus di ruolo (Dialoghi / M&amp;E / Effetti): compaiono solo "
                "nel MIX.</div>";

    // Tests signalPeakDb, not the peakDb of the table: an integer file holds at most full scale,
    // so its own peak can't show how far the signal went over. Exactly 0 dBFS gives no warning.
    for (auto& row : rows)
        if (row.signalPeakDb > 0.0)
            html << "<div class=\"warn\">" << htmlEscape (juce::File (row.file).getFileName()) << " supera 0 dBFS (picco +"
                 << oneDecimal (row.signalPeakDb) << " dBFS): il file puo' distorcere.</div>";

    html << "</body></html>";
    return html;
}

} // namespace vesk
