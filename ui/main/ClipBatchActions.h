#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

class MainUi;
class Project;

/** The main window's edits of many items at once: the logical editor, which finds the
    clips that meet one or two conditions and applies one action to them, then reports how
    many it found and changed; and the batch rename of the selected clips, the selected
    tracks or all markers from a pattern with a running number; and the split of the selected
    clips at their attack points. Each dialog starts from its initial values and ends in one
    undo step or none (the split: one a clip it cut). Message thread. */
class ClipBatchActions
{
public:
    ClipBatchActions (Project& project, MainUi& ui);
    ~ClipBatchActions();

    /** "Editor logico"; returns at once. */
    void logicalEditorDialog();
    /** "Rinomina in blocco"; returns at once. */
    void batchRenameDialog();
    /** "Dividi sui punti di attacco": the selected clips cut at their attack points, each
        clip cut one undo step, then a report; returns at once. */
    void sliceHitsDialog();

private:
    /** Renames the items of the choice (0 clips, 1 tracks, 2 markers) from the pattern
        and reports the count. */
    void rename (int what, const juce::String& pattern, const juce::String& find, const juce::String& replace,
                 int first, int digits);

    Project& project;
    MainUi& ui;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ClipBatchActions)
    JUCE_DECLARE_NON_COPYABLE (ClipBatchActions)
};

} // namespace vesk
