// The delivery package's HTML report, read back through a tag walker.

#include "export/DeliveryReport.h"

#include "support/HtmlTags.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Builds delivery reports from fixed rows and options and checks the HTML both as raw text and as
// a parsed tree. The raw text shows escaping and entities; parseHtml gives the tree from which
// findAll, textOf and textsOf read headings, table cells and paragraphs as a reader would see
// them. The rows include values that must be printed as missing and values that test rounding to
// one decimal. The last tests check the escaping function and the tag walker on their own.
std::vector<ExportReportRow> threeRows()
{
    return { { "/consegna/A&B <1>_MIX.wav", -3.04, -2.96, -23.0, 4.26, -3.04 },
             { "/consegna/A&B <1>_DIA.wav", -9.0, -8.9, -100.0, 0.0, -9.0 },
             { "/consegna/A&B <1>_FX.wav", -20.0, -19.95, -31.26, 0.0, -20.0 } };
}
} // namespace

TEST (DeliveryReport, OnePageOfEscapedNamesAndOneRowPerFile)
{
    ExportOptions options;
    options.norm = 2;
    options.value = -23.0;
    options.rate = 48000.0;
    options.presetName = "Consegna <TV>";
    MixInfo mix;
    mix.gainDb = 4.26;
    mix.ceilingDb = -1.0;

    const auto html = buildDeliveryReport (options, threeRows(), mix, 2, 125.04, "A&B <1>");
    // The whole page is one line of text.
    EXPECT_FALSE (html.containsAnyOf ("\r\n"));
    EXPECT_TRUE (html.startsWith ("<!DOCTYPE html><html lang=\"it\"><head><meta charset=\"utf-8\">"));
    EXPECT_TRUE (html.contains ("<h1>Rapporto di consegna - A&amp;B &lt;1&gt;</h1>"));

    const auto page = parseHtml (html);
    ASSERT_TRUE (page.ok) << page.error;
    const auto headings = findAll (page.root, "h1");
    ASSERT_EQ (headings.size(), 1u);
    // The parsed text has the plain characters again, so the name survives escaping and reading
    // back.
    EXPECT_EQ (textOf (*headings[0]), "Rapporto di consegna - A&B <1>");

    const auto meta = findAll (page.root, "div");
    ASSERT_FALSE (meta.empty());
    const auto metaText = textOf (*meta[0]);
    // The middle dots are UTF-8 bytes, which a juce::String must be told about through
    // CharPointer_UTF8. The duration 125.04 is shown as 125.0.
    EXPECT_TRUE (metaText.contains (juce::CharPointer_UTF8 (" \xc2\xb7 WAV 24 bit \xc2\xb7 48.0 kHz \xc2\xb7 durata 125.0 s \xc2\xb7 preset: Consegna <TV>")))
        << metaText;

    const auto tables = findAll (page.root, "table");
    ASSERT_EQ (tables.size(), 1u);
    EXPECT_EQ (textsOf (*tables[0], "th").joinIntoString ("|"), "File|Picco (dBFS)|True peak (dBTP)|Loudness (LUFS)|LRA (LU)");

    const auto rows = findAll (*tables[0], "tr");
    // One header row and three file rows.
    ASSERT_EQ (rows.size(), 4u);
    // The folder is dropped from the path, -3.04 and -2.96 both round to -3.0, and 4.26 becomes
    // 4.3.
    EXPECT_EQ (textsOf (*rows[1], "td").joinIntoString ("|"), "A&B <1>_MIX.wav|-3.0|-3.0|-23.0|4.3");
    // A loudness of -100 is printed as n/d and a loudness range of 0 as a dash.
    EXPECT_EQ (textsOf (*rows[2], "td").joinIntoString ("|"), "A&B <1>_DIA.wav|-9.0|-8.9|n/d|-");
    // -19.95 gives -19.9, not -20.0, because the nearest double is slightly closer to zero.
    EXPECT_EQ (textsOf (*rows[3], "td").joinIntoString ("|"), "A&B <1>_FX.wav|-20.0|-19.9|-31.3|-");

    const auto paragraphs = findAll (page.root, "p");
    ASSERT_EQ (paragraphs.size(), 2u);
    EXPECT_EQ (textOf (*paragraphs[0]), "Normalizzazione del MIX a -23.0 LUFS (guadagno +4.3 dB, tetto true-peak -1.0 dBTP). "
                                        "Gli stem hanno lo stesso guadagno.");
    EXPECT_TRUE (textOf (*paragraphs[1]).startsWith ("Misura di loudness: programma intero"));

    const auto blocks = findAll (page.root, "div");
    // The first div is the line of export details, the second the warning about tracks on no role
    // bus, which appears because 2 such tracks were passed in.
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_EQ (textOf (*blocks[1]), "2 tracce con clip non sono assegnate a un bus di ruolo (Dialoghi / M&E / Effetti): "
                                    "compaiono solo nel MIX.");
}

// What the options and the MIX's decisions add to the page, and what they leave out.
TEST (DeliveryReport, NormalisationPresetAndWarningOnlyWhenThereIsOne)
{
    struct Case
    {
        const char* name;
        int norm;
        double gainDb;
        bool limiter;
        double rate;
        const char* preset;
        int notOnRoleBus;
        const char* paragraph;   // nullptr: none
        const char* meta;
    };
    // Peak normalisation and none add no paragraph; only norm 2 does. The sign of the gain is
    // always printed: -0.04 rounds to -0.0, while an exact 0 reads +0.0. A rate of 0 is described
    // as the session's rate.
    const Case cases[] = {
        { "peak", 1, -2.0, false, 0.0, "", 0, nullptr, "WAV 24 bit \xc2\xb7 frequenza della sessione \xc2\xb7 durata 2.5 s</div>" },
        { "none", 0, 0.0, false, 44100.0, "", 0, nullptr, "WAV 24 bit \xc2\xb7 44.1 kHz \xc2\xb7 durata 2.5 s</div>" },
        { "loudness, limiter", 2, -0.04, true, 0.0, "P", 0,
          "Normalizzazione del MIX a -23.0 LUFS (guadagno -0.0 dB, tetto true-peak -1.0 dBTP, limiter intervenuto). "
          "Gli stem hanno lo stesso guadagno.",
          "frequenza della sessione \xc2\xb7 durata 2.5 s \xc2\xb7 preset: P</div>" },
        { "loudness, gain 0", 2, 0.0, false, 0.0, "", 1,
          "Normalizzazione del MIX a -23.0 LUFS (guadagno +0.0 dB, tetto true-peak -1.0 dBTP). "
          "Gli stem hanno lo stesso guadagno.",
          "durata 2.5 s</div>" },
    };

    for (auto& c : cases)
    {
        ExportOptions options;
        options.norm = c.norm;
        options.value = -23.0;
        options.rate = c.rate;
        options.presetName = c.preset;
        MixInfo mix;
        mix.gainDb = c.gainDb;
        mix.ceilingDb = -1.0;
        mix.limiterEngaged = c.limiter;

        const auto html = buildDeliveryReport (options, threeRows(), mix, c.notOnRoleBus, 2.5, "prova");
        const auto page = parseHtml (html);
        ASSERT_TRUE (page.ok) << c.name << ": " << page.error;

        const auto paragraphs = findAll (page.root, "p");
        // The paragraph on how loudness is measured is present in every case, so the count is 1
        // without normalisation text and 2 with it.
        ASSERT_EQ (paragraphs.size(), c.paragraph != nullptr ? 2u : 1u) << c.name;
        if (c.paragraph != nullptr)
            EXPECT_EQ (textOf (*paragraphs[0]), juce::String (c.paragraph)) << c.name;
        EXPECT_EQ (html.contains ("Normalizzazione del MIX"), c.paragraph != nullptr) << c.name;
        EXPECT_EQ (html.contains ("preset:"), juce::String (c.preset).isNotEmpty()) << c.name;

        // The raw page writes the dot as an entity, so the expected text is converted before the
        // search. The closing div in it proves that nothing, such as an empty preset, follows the
        // last detail.
        juce::String meta = juce::String (juce::CharPointer_UTF8 (c.meta)).replace (juce::CharPointer_UTF8 ("\xc2\xb7"), "&middot;");
        EXPECT_TRUE (html.contains (meta)) << c.name << ": " << html;
        EXPECT_EQ (findAll (page.root, "div").size(), c.notOnRoleBus > 0 ? 2u : 1u) << c.name;
    }
}

TEST (DeliveryReport, EscapesAmpersandFirst)
{
    // If the ampersand came last, the &lt; made from < would turn into &amp;lt;. Text that is
    // already escaped is escaped again, and quotes stay as they are.
    EXPECT_EQ (htmlEscape ("a&b<c>d \"e\" &amp;"), "a&amp;b&lt;c&gt;d \"e\" &amp;amp;");
}

// The walker itself refuses pages whose elements are not closed in order.
TEST (DeliveryReport, TagWalkerRefusesBadNesting)
{
    // br and meta have no closing tag and must not count as left open. The refused pages have
    // crossed tags, a div never closed, and a cell still open when its row ends.
    EXPECT_TRUE (parseHtml ("<div><p>a<br>b</p><meta charset=\"x\"></div>").ok);
    EXPECT_FALSE (parseHtml ("<div><p>a</div></p>").ok);
    EXPECT_FALSE (parseHtml ("<div><p>a</p>").ok);
    EXPECT_FALSE (parseHtml ("<table><tr><td>1</tr></table>").ok);
}
