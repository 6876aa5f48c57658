// The timeline's small dialogs: name prompts for tracks, markers, groups and versions, the
// track delay prompt, the track picture chooser and the import report.

#include "ui/timeline/TimelineView.h"

#include "ui/dialogs/Dialogs.h"
#include "ui/look/TrackIcons.h"

namespace vesk
{

namespace
{
using SafeView = juce::Component::SafePointer<TimelineView>;

/** A name prompt whose OK runs apply on the view, when the view still exists. */
void namePrompt (TimelineView& view, const juce::String& title, const juce::String& message, const juce::String& text,
                 std::function<void (TimelineView&, const juce::String&)> apply)
{
    dialogs::Prompt request;
    request.title = title;
    request.message = message;
    request.editorName = "name";
    request.text = text;
    // The answer may come after the view has been deleted, so the callback holds a safe pointer
    // and does nothing once it is null. It hands the view to apply as an argument, which spares
    // the callers from capturing this.
    dialogs::prompt (request, [safe = SafeView (&view), apply = std::move (apply)] (const juce::String& entered) {
        if (safe != nullptr)
            apply (*safe, entered);
    });
}
} // namespace

void TimelineView::renameTrackDialog (int trackId)
{
    // The track is read here only for its current name. The callback captures the id and not this
    // pointer, which might no longer be valid by the time the prompt is answered.
    const auto* track = project.findTrack (trackId);
    if (track == nullptr)
        return;

    namePrompt (*this, TRANS ("Rinomina traccia"), {}, track->name, [trackId] (TimelineView& view, const juce::String& text) {
        view.getProject().renameTrack (trackId, text);
    });
}

void TimelineView::renameMarkerDialog (int markerId)
{
    // Opens the prompt for the first marker with this id and stops there; an unknown id opens
    // nothing.
    for (auto& marker : project.session.markers)
        if (marker.id == markerId)
        {
            namePrompt (*this, TRANS ("Rinomina marker"), {}, marker.name, [markerId] (TimelineView& view, const juce::String& text) {
                view.getProject().renameMarker (markerId, text);
            });
            return;
        }
}

void TimelineView::renameGroupDialog (int groupId)
{
    // As with markers, the callback keeps the group's id, not a reference to the loop's element.
    for (auto& group : project.session.trackGroups)
        if (group.id == groupId)
        {
            namePrompt (*this, TRANS ("Rinomina il gruppo"), {}, group.name, [groupId] (TimelineView& view, const juce::String& text) {
                view.getProject().renameGroup (groupId, text);
            });
            return;
        }
}

void TimelineView::newGroupDialog (const std::vector<int>& trackIds)
{
    namePrompt (*this, TRANS ("Nuovo gruppo"), TRANS ("Nome del gruppo (per esempio Dialoghi)"), TRANS ("Dialoghi"),
                [trackIds] (TimelineView& view, const juce::String& text) {
                    // A name of blanks only becomes "Gruppo"; other text is kept as typed, outer
                    // spaces included. The group is created here, on the answer, so a dismissed
                    // prompt leaves no empty group behind. addGroup runs first, as its result is
                    // the group that the tracks join.
                    const auto name = text.trim().isEmpty() ? TRANS ("Gruppo") : text;
                    view.getProject().groupTracks (trackIds, view.getProject().addGroup (name));
                });
}

void TimelineView::versionNameDialog (int trackId, bool duplicate)
{
    namePrompt (*this, duplicate ? TRANS ("Duplica la versione") : TRANS ("Nuova versione"),
                TRANS ("Nome della versione (per esempio Passaggio 2)"), {},
                [trackId, duplicate] (TimelineView& view, const juce::String& text) {
                    view.getProject().newVersion (trackId, text, duplicate);
                    // The track's content may have changed with the version, so the scroll limits
                    // are worked out again after the project call.
                    view.updateScrollBars();
                });
}

void TimelineView::versionRenameDialog (int trackId, int versionId)
{
    const auto* track = project.findTrack (trackId);
    if (track == nullptr)
        return;

    juce::String current;
    // The field starts with the version's present name, or empty when the track has no version
    // with this id.
    for (auto& version : track->versions)
        if (version.id == versionId)
            current = version.name;

    namePrompt (*this, TRANS ("Rinomina la versione"), {}, current, [trackId, versionId] (TimelineView& view, const juce::String& text) {
        view.getProject().renameVersion (trackId, versionId, text);
    });
}

float TimelineView::parseDelayMs (const juce::String& text)
{
    // Accepts a decimal comma as well as a point: "12,5" gives 12.5. Values are held to 0..500, so
    // "750" gives 500 and "-3" gives 0, and text that is not a number reads as 0.
    return juce::jlimit (0.0f, 500.0f, (float) text.replaceCharacter (',', '.').getDoubleValue());
}

void TimelineView::trackDelayDialog (int trackId)
{
    const auto* track = project.findTrack (trackId);
    if (track == nullptr)
        return;

    dialogs::Prompt request;
    request.title = TRANS ("Ritardo della traccia");
    request.message = TRANS ("Ritarda tutta la traccia di qualche millisecondo (da 0 a 500), per esempio per allineare un microfono lontano o compensare un plug-in esterno. Vale anche nell'esportazione.");
    request.editorName = "ms";
    request.text = juce::String (track->live->delayMs.load(), 1);
    request.editorLabel = TRANS ("Millisecondi");

    dialogs::prompt (request, [safe = SafeView (this), trackId] (const juce::String& text) {
        if (safe == nullptr)
            return;
        // Looks the track up again by id, because it may have been removed while the prompt was
        // open; the entry is then dropped.
        if (const auto* t = safe->project.findTrack (trackId))
        {
            // The delay is stored straight into the track's live state and not through a project
            // method, so marking the project as modified and repainting have to be done here.
            t->live->delayMs.store (parseDelayMs (text));
            safe->project.markModified();
            safe->repaint();
        }
    });
}

void TimelineView::chooseTrackImage (const std::vector<int>& trackIds)
{
    dialogs::FileRequest request;
    request.title = TRANS ("Immagine per la traccia");
    request.patterns = "*.png;*.jpg;*.jpeg;*.gif;*.bmp";

    dialogs::chooseFiles (imageChooser, request, [safe = SafeView (this), trackIds] (const juce::Array<juce::File>& files) {
        // An empty list means no file was chosen, and the tracks keep the picture they have.
        if (safe == nullptr || files.isEmpty())
            return;

        // Only the first file is used. It is checked before the project is touched, so an
        // unreadable picture leads to a warning and changes no track.
        const auto picture = squareTrackPicture (files.getFirst());
        if (! picture.isValid())
        {
            dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Immagine"),
                           TRANS ("Non riesco a leggere questa immagine."));
            return;
        }
        safe->project.setTracksIcon (trackIds, 0, picture);
    });
}

void TimelineView::showImportReport (const juce::StringArray& messages)
{
    // Shows the messages together in one warning, one to a line; with no messages, no dialog
    // opens.
    if (! messages.isEmpty())
        dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Importazione"), messages.joinIntoString ("\n"));
}

} // namespace vesk
