#pragma once

#include "export/SessionVersions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vesk
{

/** The list of a session's versions, newest first, two lines a row (number and date, then
    the note), with "Apri" and "Elimina" acting on the selected row. "Apri" (or a double
    click) closes the dialog window that holds the panel, then hands the version's file to
    onOpen; "Elimina" deletes the version at once and reloads the list. Nothing is kept
    between refreshes: the folder is read again each time. Message thread. */
class VersionsPanel : public juce::Component,
                      public juce::ListBoxModel
{
public:
    VersionsPanel (const juce::File& sessionFile, std::function<void (const juce::File&)> onOpen);
    ~VersionsPanel() override;

    /** Reads the versions folder again and selects the newest version, if any. */
    void refresh();

    /** The selected version's file to onOpen, after the enclosing dialogs have closed;
        nothing without a valid selected row. */
    void openSelected();
    /** Deletes the selected version and its note, then refreshes; nothing without a valid
        selected row. */
    void deleteSelected();

    const std::vector<VersionInfo>& getVersions() const noexcept { return versions; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;

    /** The two lines a row shows. */
    static juce::String titleLine (const VersionInfo& version);
    static juce::String noteLine (const VersionInfo& version);

    juce::ListBox list;
    juce::TextButton openButton, deleteButton;

private:
    /** The selected row's version, or null. */
    const VersionInfo* selectedVersion() const;

    const juce::File sessionFile;
    std::function<void (const juce::File&)> onOpen;
    std::vector<VersionInfo> versions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionsPanel)
};

} // namespace vesk
