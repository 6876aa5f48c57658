// The export dialog built off screen: its first use, presets and the custom marking, the
// rules between controls, the limits of its numbers, the settings it keeps, and its close.

#include "base/Settings.h"
#include "export/ExportEngine.h"
#include "ui/export/ExportDialog.h"

#include "support/Clicks.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace vesk;
using namespace vesk::test;

namespace
{
// The bounds passed here are the numbers the range tests expect back: the loop is 1000 to 5000 and
// the chosen range 2000 to 9000. The callback holds a pointer to this object, so a test builds it
// in place and must not copy or move it.
struct Dialog
{
    // The bounds go in whatever the flags say; only the flags decide which range items can be
    // chosen.
    explicit Dialog (bool hasLoop = false, bool hasRange = false)
        : dialog (hasLoop, 1000, 5000, hasRange, 2000, 9000, "00:00:01:00 - 00:00:02:00",
                  [this] (const ExportOptions& o) { exported.push_back (o); })
    {
        dialog.setSize (520, 646);
    }

    // Built before exported and destroyed after it, so the callback may run only between the two,
    // never from the dialog's own constructor or destructor.
    ExportDialog dialog;
    std::vector<ExportOptions> exported;
};

// The dialog reads the stored export settings when it is built, so this has to run before the
// first Dialog of a test; otherwise the choices an earlier test exported would show up as the
// start state.
void freshSettings()
{
    getSettings()->clear();
    getSettings()->saveIfNeeded();
}

/** Everything the user sees of the controls, as one text per control. */
std::vector<juce::String> controlState (const ExportDialog& d)
{
    // Tests address the entries by position: 0 format, 1 depth, 2 rate, 3 range, 4 normalization,
    // 5 value, 6 ceiling, 7 dither, 8 mono, 9 stems, 10 delivery, 11 guide. A control added in the
    // middle shifts the indices used below.
    std::vector<juce::String> s;
    for (auto* box : { &d.formatBox, &d.depthBox, &d.rateBox, &d.rangeBox, &d.normBox })
        s.push_back (box->getText() + (box->isEnabled() ? "" : " (off)"));
    for (auto* field : { &d.valueField, &d.ceilingField })
        s.push_back (field->getText() + (field->isEnabled() ? "" : " (off)"));
    // For toggles "off" means not ticked, while " (off)" after a box or field means disabled.
    // Whether a toggle is enabled is not recorded.
    for (auto* toggle : { &d.ditherToggle, &d.monoToggle, &d.stemsToggle, &d.deliveryToggle, &d.guideToggle })
        s.push_back (toggle->getToggleState() ? "on" : "off");
    return s;
}

// Synchronous, so the dialog has applied its rules when this returns. Choosing the id already
// selected sends no notification, so it changes nothing.
void choose (juce::ComboBox& box, int id)
{
    box.setSelectedId (id, juce::sendNotificationSync);
}

// triggerClick would only post the click; this flips the toggle and runs its handlers before
// returning.
void click (juce::ToggleButton& toggle)
{
    toggle.setToggleState (! toggle.getToggleState(), juce::sendNotificationSync);
}

void type (juce::TextEditor& field, const juce::String& text)
{
    field.setText (text, true);
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE (runPostedMessageChain());   // the editor reports its change asynchronously
}
} // namespace

TEST (ExportDialog, FirstUseThenTheCdPreset)
{
    freshSettings();
    Dialog d;
    auto& x = d.dialog;

    EXPECT_EQ (x.presetBox.getText(), "Master (WAV 24 bit)");
    // Without normalization both number fields are disabled but still show their defaults, 0.0 and
    // -1.0.
    EXPECT_EQ (controlState (x), (std::vector<juce::String> { "WAV", "24 bit", "Come la sessione", "Tutta la sessione", "Nessuna",
                                                             "0.0 (off)", "-1.0 (off)", "off", "off", "off", "off", "on" }));
    EXPECT_FALSE (x.rangeBox.isItemEnabled (2));
    EXPECT_FALSE (x.rangeBox.isItemEnabled (3));
    // getItemText counts from 0, whereas isItemEnabled above takes ids from 1: index 2 is the
    // third item, the chosen range.
    EXPECT_EQ (x.rangeBox.getItemText (2), "Intervallo scelto (barra sopra il righello)");
    EXPECT_EQ (x.description.getText(), "Nessuna modifica di livello: il file e' il mix cosi' come lo senti.");

    choose (x.presetBox, 5);
    EXPECT_EQ (x.presetBox.getText(), "CD (16 bit, 44,1 kHz, picco -0,3 dB)");
    // Peak normalization uses the value field alone, so the ceiling keeps its number and stays
    // disabled.
    EXPECT_EQ (controlState (x), (std::vector<juce::String> { "WAV", "16 bit", "44,1 kHz", "Tutta la sessione", "Picco a...",
                                                             "-0.3", "-1.0 (off)", "on", "off", "off", "off", "on" }));
    EXPECT_EQ (x.captions[6].getText(), "PICCO (dBFS)");
    EXPECT_TRUE (x.description.getText().endsWith (
        " A 16 bit viene aggiunto un leggero dither per evitare la distorsione di quantizzazione."));
    EXPECT_EQ (x.getOptions().presetName, "CD (16 bit, 44,1 kHz, picco -0,3 dB)");
    EXPECT_EQ (x.getOptions().rate, 44100.0);
}

// After a preset, any change of the user's selects "Personalizzato" and moves nothing else.
TEST (ExportDialog, AnyChangeAfterAPresetIsCustomAndMovesNothingElse)
{
    freshSettings();
    struct Change
    {
        // Names the row in a failure message, since all rows run in one test.
        const char* what;
        int control;   // index into controlState
        std::function<void (ExportDialog&)> make;
    };
    // Each row must pick something the CD preset does not already hold, or the entry would not
    // differ. Normalization and stems have no row: changing them also enables or disables other
    // controls. The ceiling is disabled under this preset, yet text set in it still counts as a
    // change.
    const std::vector<Change> changes {
        { "format", 0, [] (ExportDialog& x) { choose (x.formatBox, 2); } },
        { "depth", 1, [] (ExportDialog& x) { choose (x.depthBox, 2); } },
        { "rate", 2, [] (ExportDialog& x) { choose (x.rateBox, 3); } },
        { "range", 3, [] (ExportDialog& x) { choose (x.rangeBox, 2); } },
        { "target", 5, [] (ExportDialog& x) { type (x.valueField, "-1.5"); } },
        { "ceiling", 6, [] (ExportDialog& x) { type (x.ceilingField, "-2.0"); } },
        { "dither", 7, [] (ExportDialog& x) { click (x.ditherToggle); } },
        { "mono", 8, [] (ExportDialog& x) { click (x.monoToggle); } },
        { "guide", 11, [] (ExportDialog& x) { click (x.guideToggle); } },
    };
    for (const auto& change : changes)
    {
        // A new dialog for each row, so that no change carries over to the next; the loop is there
        // because the range row chooses item 2.
        Dialog d (true);
        auto& x = d.dialog;
        choose (x.presetBox, 5);
        auto before = controlState (x);
        change.make (x);
        auto after = controlState (x);
        EXPECT_NE (after[(size_t) change.control], before[(size_t) change.control]) << change.what;
        // Blanking the one entry meant to differ in both lists lets a single comparison prove that
        // the other eleven stayed put.
        after[(size_t) change.control] = before[(size_t) change.control] = {};
        EXPECT_EQ (after, before) << change.what;
        EXPECT_EQ (x.presetBox.getSelectedId(), ExportDialog::customPresetId) << change.what;
        EXPECT_EQ (x.presetBox.getText(), "Personalizzato") << change.what;
        EXPECT_TRUE (x.getOptions().presetName.isEmpty()) << change.what;
    }
}

TEST (ExportDialog, NumbersAreLimitedToWhatTheEngineTakes)
{
    freshSettings();
    struct Case
    {
        // Counts from 1 like the box's ids; the engine's norm counts from 0, so item 3 gives norm
        // 2.
        int normItem;
        const char* value;
        const char* ceiling;
        double expectedValue, expectedCeiling;
    };
    // With item 3, "-50" is raised to -40 and a ceiling of "0" lowered to -0.1, while "-20" is
    // raised to -12. Empty text reads as 0, which the ceiling then turns into -0.1. With item 2,
    // "3" comes down to 0. With item 1 nothing is normalized and -70 passes through unlimited. A
    // comma works as the decimal sign.
    for (const auto c : { Case { 3, "-23,5", "-1,0", -23.5, -1.0 }, Case { 3, "-50", "0", -40.0, -0.1 },
                          Case { 3, "", "-20", 0.0, -12.0 }, Case { 2, "3", "", 0.0, -0.1 },
                          Case { 2, "-6.5", "-3", -6.5, -3.0 }, Case { 1, "-70", "-1", -70.0, -1.0 } })
    {
        Dialog d;
        auto& x = d.dialog;
        choose (x.normBox, c.normItem);
        // No change is notified, so the result depends on getOptions reading and limiting the text
        // itself.
        x.valueField.setText (c.value, false);
        x.ceilingField.setText (c.ceiling, false);
        const auto o = x.getOptions();
        EXPECT_EQ (o.norm, c.normItem - 1) << c.value;
        EXPECT_DOUBLE_EQ (o.value, c.expectedValue) << c.value;
        EXPECT_DOUBLE_EQ (o.ceiling, c.expectedCeiling) << c.ceiling;
    }
}

TEST (ExportDialog, FormatRulesAndTheTwoFolderSwitches)
{
    freshSettings();
    Dialog d;
    auto& x = d.dialog;

    // Starts from 32 bit so that the switch to FLAC has a depth to bring down; from 24 bit the
    // test would prove nothing.
    choose (x.depthBox, 3);
    choose (x.formatBox, 3);   // FLAC holds at most 24 bits
    EXPECT_EQ (x.depthBox.getText(), "24 bit");
    EXPECT_FALSE (x.depthBox.isItemEnabled (3));
    EXPECT_EQ (x.getOptions().depth, 24);
    // Going back to WAV offers 32 bit again, so the limit belongs to the format and does not
    // stick.
    choose (x.formatBox, 1);
    EXPECT_TRUE (x.depthBox.isItemEnabled (3));

    // The highest rate item, chosen before MP3 so that the dialog has to lower it to 48 kHz.
    choose (x.rateBox, 5);
    choose (x.formatBox, 4);   // MP3: at most 48 kHz, no depth
    EXPECT_EQ (x.rateBox.getText(), "48 kHz");
    EXPECT_FALSE (x.rateBox.isItemEnabled (4));
    EXPECT_FALSE (x.rateBox.isItemEnabled (5));
    EXPECT_FALSE (x.depthBox.isEnabled());
    EXPECT_TRUE (x.description.getText().endsWith ("Oltre 48 kHz si esporta a 48 kHz."));
    EXPECT_EQ (x.getOptions().format, "mp3");
    EXPECT_EQ (x.getOptions().rate, 48000.0);

    EXPECT_EQ (x.exportButton.getButtonText(), "Esporta...");
    // Stems go into a folder, so the button asks for one, and normalization is switched off.
    click (x.stemsToggle);
    EXPECT_EQ (x.exportButton.getButtonText(), "Scegli cartella...");
    EXPECT_FALSE (x.normBox.isEnabled());
    // The two folder switches exclude each other: turning on one clears the other, checked in both
    // directions.
    click (x.deliveryToggle);
    EXPECT_FALSE (x.stemsToggle.getToggleState());
    EXPECT_TRUE (x.description.getText().startsWith ("In una sola esportazione"));
    click (x.stemsToggle);
    EXPECT_FALSE (x.deliveryToggle.getToggleState());
    EXPECT_EQ (x.exportButton.getButtonText(), "Scegli cartella...");
    // With both switches off the export is a single file again, and the button returns to its
    // first text.
    click (x.stemsToggle);
    EXPECT_EQ (x.exportButton.getButtonText(), "Esporta...");
}

TEST (ExportDialog, RangesGiveTheirBounds)
{
    freshSettings();
    // With both a loop and a chosen range present, the dialog starts on the chosen range.
    Dialog d (true, true);
    auto& x = d.dialog;
    EXPECT_EQ (x.rangeBox.getText(), "Intervallo scelto: 00:00:01:00 - 00:00:02:00");
    auto o = x.getOptions();
    EXPECT_TRUE (o.useRange);
    EXPECT_EQ (o.rangeStart, 2000);
    EXPECT_EQ (o.rangeEnd, 9000);

    choose (x.rangeBox, 2);
    o = x.getOptions();
    EXPECT_TRUE (o.useRange);
    EXPECT_EQ (o.rangeStart, 1000);
    EXPECT_EQ (o.rangeEnd, 5000);

    // For the whole session only useRange is checked; the bounds carry no meaning then.
    choose (x.rangeBox, 1);
    EXPECT_FALSE (x.getOptions().useRange);
}

// What the user exported is what the next dialog shows; the range is never kept.
TEST (ExportDialog, SettingsWrittenOnExportAreReadBack)
{
    freshSettings();
    // Lives outside the block so that it outlasts the first dialog, which is gone before the
    // second one is built.
    std::vector<juce::String> exportedState;
    {
        Dialog d (true);
        auto& x = d.dialog;
        // The edits after the preset make the choice custom, which is why the second dialog is
        // expected to show the custom preset rather than the package.
        choose (x.presetBox, 7);   // the delivery package
        choose (x.formatBox, 2);
        type (x.ceilingField, "-2,5");
        click (x.monoToggle);
        click (x.guideToggle);
        choose (x.rangeBox, 2);
        // Taken before close, while the controls still show what is about to be exported.
        exportedState = controlState (x);
        x.close (true);
        // The export callback comes through the message loop and not from inside close, so the
        // test has to wait for it.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! d.exported.empty(); }, 30000));
        EXPECT_EQ (d.exported[0].format, "aiff");
        EXPECT_TRUE (d.exported[0].delivery);
        EXPECT_TRUE (d.exported[0].mono);
        EXPECT_FALSE (d.exported[0].excludeGuide);
        EXPECT_DOUBLE_EQ (d.exported[0].ceiling, -2.5);
    }
    // The setting keeps the text as typed, comma included, while the exported options hold the
    // number -2.5.
    EXPECT_EQ (settings::read (settings::exportCeiling), "-2,5");

    Dialog again (true);
    auto state = controlState (again.dialog);
    EXPECT_EQ (again.dialog.rangeBox.getText(), "Tutta la sessione");
    // The range differs by design, the loop before and the whole session now, so it is left out of
    // the comparison.
    state[3] = exportedState[3] = {};
    EXPECT_EQ (state, exportedState);
    EXPECT_EQ (again.dialog.presetBox.getSelectedId(), ExportDialog::customPresetId);

    // Cancelling stores nothing.
    click (again.dialog.monoToggle);
    again.dialog.close (false);
    // Lets anything posted by close run first; otherwise an export on its way would go unnoticed
    // by the next check.
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_TRUE (again.exported.empty());
    // The click above turned mono off in the dialog only; the stored value is still the one from
    // the first export.
    EXPECT_TRUE (settings::read (settings::exportMono));
}

// Every format and depth the dialog lets the user choose exports a file that reads back at
// that depth, with the mix's samples in it.
TEST (ExportDialog, EveryFormatAndDepthOfferedExportsAFileOfThatDepth)
{
    freshSettings();
    Dialog d;
    auto& x = d.dialog;

    // A tenth of a second at 48 kHz, 44 full periods of the 440 Hz tone.
    constexpr int length = 4800;
    auto asset = std::make_shared<Asset>();
    asset->name = "tono";
    asset->buffer.setSize (1, length);
    for (int i = 0; i < length; ++i)
        asset->buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0));
    Session session;
    addTrack (session, asset);
    session.master->limiter = false;

    // What ffprobe calls each file's samples: the formats the dialog offers, no more.
    const std::map<juce::String, juce::String> codecs {
        { "wav 16", "pcm_s16le" }, { "wav 24", "pcm_s24le" }, { "wav 32", "pcm_f32le" },
        { "aiff 16", "pcm_s16be" }, { "aiff 24", "pcm_s24be" }, { "aiff 32", "pcm_s32be" },
        { "flac 16", "flac" }, { "flac 24", "flac" }, { "mp3", "mp3" },
    };

    const auto folder = scratchFolder();
    const auto exportTo = [&session] (const ExportOptions& options, const juce::File& file)
    {
        ExportResult result;
        // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value. The
        // job writes into the local result, so it must have finished before the return.
        EXPECT_TRUE (runOnJobThread ([&] { result = exportAudio (session, 48000.0, options, file, "Mix", {}); }));
        return result;
    };

    // The mix as the engine renders it, in floats, to hold each file against.
    ExportOptions plain;
    plain.depth = 32;
    ASSERT_TRUE (exportTo (plain, folder.getChildFile ("riferimento.wav")).ok);
    double rate = 0.0;
    const auto mix = readAudioFile (folder.getChildFile ("riferimento.wav"), rate);
    ASSERT_GE (mix.getNumSamples(), length);
    // A silent mix would match silent files and let every comparison pass, so the tone, with its
    // peak of 0.5 in the asset, must be heard in the reference.
    ASSERT_GT (mix.getMagnitude (0, length), 0.1f);

    std::set<juce::String> offered;
    for (int format = 1; format <= x.formatBox.getNumItems(); ++format)
    {
        choose (x.formatBox, format);
        for (int depth = 1; depth <= x.depthBox.getNumItems(); ++depth)
        {
            // MP3 disables the depth box: it runs once, at depth 1, and stops at depth 2. For the
            // other formats an item that cannot be chosen, such as 32 bit for FLAC, is skipped.
            if (x.depthBox.isEnabled())
            {
                if (! x.depthBox.isItemEnabled (depth))
                    continue;
                choose (x.depthBox, depth);
            }
            else if (depth > 1)
                break;

            const auto options = x.getOptions();
            // For example "wav 16", written to wav_16.wav; MP3 has no depth and is just "mp3".
            const auto name = options.format + (x.depthBox.isEnabled() ? " " + juce::String (options.depth) : juce::String());
            offered.insert (name);
            const auto file = folder.getChildFile (name.replaceCharacter (' ', '_') + "." + options.format);

            const auto result = exportTo (options, file);
            ASSERT_TRUE (result.ok) << name << ": " << result.message;

            juce::String probed;
            ASSERT_TRUE (runProgram ({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                       file.getFullPathName() },
                                     &probed))
                << name << ": " << probed;
            // A name missing from the table gives "?" and a readable failure, where at() alone
            // would throw.
            EXPECT_EQ (probed.trim(), codecs.count (name) ? codecs.at (name) : "?") << name;
            // MP3 is lossy and has no sample depth, so its samples are not held against the mix.
            if (options.format == "mp3")
                continue;

            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            ASSERT_NE (reader, nullptr) << name;
            EXPECT_EQ ((int) reader->bitsPerSample, options.depth) << name;

            // Dither may move a 16-bit sample by a step either way.
            const auto back = readAudioFile (file, rate);
            ASSERT_GE (back.getNumSamples(), length) << name;
            // Full scale is 1.0, so a 16-bit step is 1/32768: two steps, about 0.00006, cover
            // rounding and dither. 24 bit gets one step of 1/8388608, and 32 bit about the same
            // amount.
            const float tolerance = options.depth == 16 ? 2.0f / 32768.0f : options.depth == 24 ? 1.0f / 8388608.0f : 1.2e-7f;
            float worst = 0.0f;
            for (int ch = 0; ch < back.getNumChannels(); ++ch)
                for (int i = 0; i < length; ++i)
                    worst = std::max (worst, std::abs (back.getSample (ch, i) - mix.getSample (ch, i)));
            EXPECT_LE (worst, tolerance) << name;
        }
    }
    // Each offered name was already looked up in the table, so equal sizes mean that no row of the
    // table was left unoffered.
    EXPECT_EQ (offered.size(), codecs.size()) << "the dialog offers what the table names";
}

// In its window, onExport runs only once the dialog is gone.
TEST (ExportDialog, ExportArrivesAfterTheWindowHasGone)
{
    freshSettings();
    // Becomes null when the dialog is deleted, which is how the callback can tell whether it still
    // exists.
    juce::Component::SafePointer<ExportDialog> shown;
    bool dialogGoneAtExport = false;
    int calls = 0;
    auto* dialog = new ExportDialog (false, 0, 0, false, 0, 0, {}, [&] (const ExportOptions&) {
        ++calls;
        dialogGoneAtExport = shown == nullptr;
    });
    dialog->setSize (520, 646);
    shown = dialog;
    juce::DialogWindow::LaunchOptions options;
    // The window owns the dialog from here on; the test must not delete it.
    options.content.setOwned (dialog);
    options.dialogTitle = "Esporta audio";
    // A window launched this way deletes itself when closed, so a plain pointer would dangle at
    // the last check.
    juce::Component::SafePointer<juce::DialogWindow> window (options.launchAsync());
    ASSERT_TRUE (runPostedMessageChain());
    ASSERT_NE (window.getComponent(), nullptr);

    // The click is only posted; the close and the export happen inside the wait below.
    shown->exportButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return calls > 0; }, 30000));
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (dialogGoneAtExport);
    EXPECT_EQ (window.getComponent(), nullptr);
}
