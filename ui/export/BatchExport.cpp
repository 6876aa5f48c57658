/*
 * Exports one session in several formats in a single run. The dialog gathers the ticked presets
 * and passes their indexes to the callback it was built with; turning them into a request with
 * options and targets is left to the caller. makeBatchExportJob wraps such a request in a job that
 * exports the items one after another and finally hands over two lists, the created files and the
 * error messages.
 */
#include "ui/export/BatchExport.h"

#include "export/ExportEngine.h"
#include "ui/look/Theme.h"

namespace vesk
{

BatchExportDialog::BatchExportDialog (std::function<void (const std::vector<int>&)> run)
    : onRun (std::move (run))
{
    label.setText (TRANS ("Scegli i formati da esportare in una volta sola. Ognuno va in una sottocartella o in un file "
                          "con il nome del preset, nella cartella che sceglierai."),
                   juce::dontSendNotification);
    label.setFont (juce::Font (12.5f));
    label.setColour (juce::Label::textColourId, theme::colourTable.text);
    label.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (label);

    // Toggles are kept in preset order, so a toggle's place in the vector is the preset index that
    // close reports.
    for (int i = 0; i < exportPresetCount(); ++i)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (exportPresetShownName (i));
        toggle->setToggleState (i == 1 || i == 6, juce::dontSendNotification);
        addAndMakeVisible (*toggle);
        toggles.push_back (std::move (toggle));
    }

    exportButton.setButtonText (TRANS ("Esporta..."));
    cancelButton.setButtonText (TRANS ("Annulla"));
    exportButton.onClick = [this] { close (true); };
    cancelButton.onClick = [this] { close (false); };
    addAndMakeVisible (exportButton);
    addAndMakeVisible (cancelButton);
}

void BatchExportDialog::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void BatchExportDialog::resized()
{
    auto area = getLocalBounds().reduced (18);
    label.setBounds (area.removeFromTop (48));
    area.removeFromTop (18);

    auto strip = area.removeFromBottom (34);
    cancelButton.setBounds (strip.removeFromRight (100));
    strip.removeFromRight (8);
    exportButton.setBounds (strip.removeFromRight (120));

    for (auto& toggle : toggles)
        toggle->setBounds (area.removeFromTop (26));
}

void BatchExportDialog::close (bool run)
{
    std::vector<int> indexes;
    for (size_t i = 0; i < toggles.size(); ++i)
        if (toggles[i]->getToggleState())
            indexes.push_back ((int) i);

    // Copied because the member goes with the dialog. The call is posted rather than made here, so
    // it runs from the message loop once this click has been handled, and it captures only copies.
    // With nothing ticked the window closes and the callback is not called.
    auto callback = onRun;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (run ? 1 : 0);   // deletes this dialog

    if (run && ! indexes.empty() && callback != nullptr)
        juce::MessageManager::callAsync ([callback, indexes] { callback (indexes); });
}

std::unique_ptr<BatchExportJob> makeBatchExportJob (BatchExportRequest request,
                                                    std::function<void (juce::StringArray, juce::StringArray)> onDone)
{
    return std::make_unique<BatchExportJob> (
        TRANS ("Esportazione in batch..."), std::move (request),
        [] (const BatchExportRequest& r, JobWindowBase& job) {
            BatchExportOutcome outcome;
            const double n = (double) r.items.size();
            for (size_t i = 0; i < r.items.size(); ++i)
            {
                // Stopping keeps what was done: the outcome still lists the files and errors of
                // the items before.
                if (! job.keepGoing())
                    break;

                const auto& item = r.items[i];
                job.setStatusMessage (item.shownName);
                // Maps the item's own fraction f onto the whole run: with 4 items, the third (i =
                // 2) at f = 0.5 gives 0.5 + 0.125 = 0.625. What advance returns goes back to
                // exportAudio.
                const auto result = exportAudio (r.session, r.sampleRate, item.options, item.target, r.baseName,
                                                 [&job, i, n] (double f) { return job.advance ((double) i / n + f / n); });
                // A failed item adds one message under its shown name, and the loop goes on with
                // the next.
                if (result.ok)
                    outcome.created.addArray (result.files);
                else
                    outcome.errors.add (item.shownName + ": " + result.message);
            }
            return outcome;
        },
        [done = std::move (onDone)] (BatchExportOutcome outcome) {
            if (done != nullptr)
                done (std::move (outcome.created), std::move (outcome.errors));
        });
}

} // namespace vesk
