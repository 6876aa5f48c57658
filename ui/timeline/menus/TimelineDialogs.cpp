// The timeline's small dialogs: name prompts for tracks, markers, groups and versions, the
// track delay prompt, the track picture chooser and the import report.

#include "ui/timeline/menus/TimelineDialogs.h"

#include "ui/timeline/TimelineContext.h"

#include "model/StripControl.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/TrackIcons.h"

namespace vesk
{

namespace
{
using SafeView = TimelineContext::SafePointer;

/** A name prompt whose OK runs apply on the view, when the view still exists. */
void namePrompt (TimelineContext& view, const juce::String& title, const juce::String& message, const juce::String& text,
                 std::function<void (TimelineContext&, const juce::String&)> apply)
{
    // The prompt is asynchronous, so namePrompt returns before the user has typed anything;
    // whatever the rename needs later has to travel inside apply.
    dialogs::Prompt request;
    request.title = title;
    request.message = message;
    request.editorName = "name";
    request.text = text;
    // The view is held through a safe pointer because it can be deleted while the prompt is open;
    // in that case the entered text is dropped.
    dialogs::prompt (request, [safe = SafeView (&view), apply = std::move (apply)] (const juce::String& entered) {
        if (safe != nullptr)
            apply (*safe, entered);
    });
}
} // namespace

TimelineDialogs::TimelineDialogs (TimelineContext& v) : view (v) {}

TimelineDialogs::~TimelineDialogs() = default;

// Looks the track up twice: here for the name to prefill, and again by id inside renameTrack() of
// the tracks when OK arrives. The callback captures the id and not the pointer, since the track
// may have been removed in between.
void TimelineDialogs::renameTrack (int trackId)
{
    const auto* track = view.getProject().findTrack (trackId);
    if (track == nullptr)
        return;

    namePrompt (view, TRANS ("Rinomina traccia"), {}, track->name, [trackId] (TimelineContext& v, const juce::String& text) {
        v.getProject().tracks().renameTrack (trackId, text);
    });
}

void TimelineDialogs::renameMarker (int markerId)
{
    // An id that matches no marker falls out of the loop and opens no prompt.
    for (auto& marker : view.getProject().session().markers)
        if (marker.id == markerId)
        {
            namePrompt (view, TRANS ("Rinomina marker"), {}, marker.name, [markerId] (TimelineContext& v, const juce::String& text) {
                v.getProject().markers().renameMarker (markerId, text);
            });
            // The id has been found, so the search stops; going on could open a second prompt.
            return;
        }
}

void TimelineDialogs::renameGroup (int groupId)
{
    // Works like renameMarker: the first group with this id supplies the current name, and the
    // callback keeps the id alone.
    for (auto& group : view.getProject().session().trackGroups)
        if (group.id == groupId)
        {
            namePrompt (view, TRANS ("Rinomina il gruppo"), {}, group.name, [groupId] (TimelineContext& v, const juce::String& text) {
                v.getProject().tracks().renameGroup (groupId, text);
            });
            return;
        }
}

// The ids are copied into the callback, so the group gets the tracks chosen when the prompt
// opened, whatever is selected by the time OK is pressed.
void TimelineDialogs::newGroup (const std::vector<int>& trackIds)
{
    namePrompt (view, TRANS ("Nuovo gruppo"), TRANS ("Nome del gruppo (per esempio Dialoghi)"), TRANS ("Dialoghi"),
                [trackIds] (TimelineContext& v, const juce::String& text) {
                    // A text of blanks alone becomes "Gruppo", so the group does not end up
                    // without a visible name. Other text is passed on untrimmed.
                    const auto name = text.trim().isEmpty() ? TRANS ("Gruppo") : text;
                    // addGroup runs first, as an argument, and its result is the group id that
                    // groupTracks puts the tracks into.
                    v.getProject().tracks().groupTracks (trackIds, v.getProject().tracks().addGroup (name));
                });
}

void TimelineDialogs::newVersion (int trackId, bool duplicate)
{
    namePrompt (view, duplicate ? TRANS ("Duplica la versione") : TRANS ("Nuova versione"),
                TRANS ("Nome della versione (per esempio Passaggio 2)"), {},
                [trackId, duplicate] (TimelineContext& v, const juce::String& text) {
                    v.getProject().tracks().newVersion (trackId, text, duplicate);
                    // Called after the version exists, so the scroll range is worked out from the
                    // changed track.
                    v.updateScrollBars();
                });
}

void TimelineDialogs::renameVersion (int trackId, int versionId)
{
    const auto* track = view.getProject().findTrack (trackId);
    if (track == nullptr)
        return;

    // Stays empty when no version has this id; the prompt then opens with an empty field.
    juce::String current;
    for (auto& version : track->versions)
        if (version.id == versionId)
            current = version.name;

    namePrompt (view, TRANS ("Rinomina la versione"), {}, current, [trackId, versionId] (TimelineContext& v, const juce::String& text) {
        v.getProject().tracks().renameVersion (trackId, versionId, text);
    });
}

float TimelineDialogs::parseDelayMs (const juce::String& text)
{
    // Worked values: "12,5" gives 12.5, "-3" gives 0, "900" gives 500 and "abc" gives 0, because
    // getDoubleValue() returns 0 for text without a leading number.
    return juce::jlimit (0.0f, 500.0f, (float) text.replaceCharacter (',', '.').getDoubleValue());
}

void TimelineDialogs::trackDelay (int trackId)
{
    const auto* track = view.getProject().findTrack (trackId);
    if (track == nullptr)
        return;

    dialogs::Prompt request;
    request.title = TRANS ("Ritardo della traccia");
    request.message = TRANS ("Ritarda tutta la traccia di qualche millisecondo (da 0 a 500), per esempio per allineare un microfono lontano o compensare un plug-in esterno. Vale anche nell'esportazione.");
    request.editorName = "ms";
    // One decimal is shown, so a stored 12.34 appears as 12.3.
    request.text = juce::String (track->live->delayMs.load(), 1);
    request.editorLabel = TRANS ("Millisecondi");

    dialogs::prompt (request, [safe = SafeView (&view), trackId] (const juce::String& text) {
        if (safe == nullptr)
            return;
        // The track may have been deleted while the prompt was open, so it is looked up again
        // before the value is written.
        if (safe->getProject().findTrack (trackId) != nullptr)
        {
            StripControl (safe->getProject()).set (trackId, stripRow ("delayMs"), parseDelayMs (text));
            safe->requestRepaint();
        }
    });
}

void TimelineDialogs::chooseTrackImage (const std::vector<int>& trackIds)
{
    dialogs::FileRequest request;
    request.title = TRANS ("Immagine per la traccia");
    request.patterns = "*.png;*.jpg;*.jpeg;*.gif;*.bmp";

    dialogs::chooseFiles (imageChooser, request, [safe = SafeView (&view), trackIds] (const juce::Array<juce::File>& files) {
        if (safe == nullptr || files.isEmpty())
            return;

        // Only the first chosen file is used, and it is decoded once for the whole list of
        // targets.
        const auto picture = squareTrackPicture (files.getFirst());
        if (! picture.isValid())
        {
            dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Immagine"),
                           TRANS ("Non riesco a leggere questa immagine."));
            // Leaving here keeps the tracks' present icons when the file is not a readable
            // picture.
            return;
        }
        // Icon number 0 goes along with the picture, the same number that the menu's default icon
        // uses with an empty picture.
        safe->getProject().tracks().setTracksIcon (trackIds, 0, picture);
    });
}

void TimelineDialogs::showImportReport (const juce::StringArray& messages)
{
    if (! messages.isEmpty())
        dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Importazione"), messages.joinIntoString ("\n"));
}

} // namespace vesk
