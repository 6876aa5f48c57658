/*
 * Finds moved or lost media again: the user picks a folder, a job searches it for what a copy of
 * the session lacks, and the result is applied to the live project and reported. Control passes
 * through callbacks from chooser to job to a posted message, and each holds a weak reference, so
 * an answer that arrives after this object is gone does nothing. The job member is the only shared
 * state; it is dropped when a new search starts or a result is applied.
 */
#include "ui/main/RelinkActions.h"
#include "base/Plural.h"

#include "model/Project.h"
#include "ui/main/MainUi.h"

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<RelinkActions>;
}

RelinkActions::RelinkActions (Project& p, MainUi& u) : project (p), ui (u)
{
}

RelinkActions::~RelinkActions() = default;

void RelinkActions::relinkMedia()
{
    if (! project.hasMissingMedia())
    {
        ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Ricollega i media"), TRANS ("Tutti i media della sessione sono presenti."));
        return;
    }

    dialogs::FileRequest request;
    request.title = TRANS ("Scegli la cartella in cui cercare i file mancanti (si cerca anche nelle sottocartelle)");
    request.initial = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    ui.chooseFiles (request, [weak = Weak (this)] (const juce::Array<juce::File>& chosen) {
        if (weak != nullptr && ! chosen.isEmpty())
            weak->startRelinkJob (chosen.getFirst());
    });
}

void RelinkActions::startRelinkJob (const juce::File& folder)
{
    // An empty file stands for a cancelled choice, and no job is made for it.
    if (folder == juce::File())
        return;

    // The video is searched for only when none is loaded and the project still records a missing
    // path. For a path ending in /clips/film.mov the job gets "film.mov"; an empty name means
    // there is no video to look for.
    const auto videoName = project.session().video == nullptr && project.files().getMissingVideoPath().isNotEmpty()
                               ? juce::File (project.files().getMissingVideoPath()).getFileName()
                               : juce::String();
    // The job gets its own copy, so the live session can still be edited while the search runs.
    auto copy = std::make_shared<Session>();
    project.session().cloneForRender (*copy);

    // Dropped before its successor is built; assignment alone would keep the old job alive until
    // the new one exists.
    job.reset();
    job = makeRelinkJob (project.getFormatManager(), std::move (copy), folder, project.getSampleRate(), videoName,
                                       [weak = Weak (this)] (relink::Result result) {
                                           if (weak != nullptr)
                                               weak->onRelinkDone (std::move (result));
                                       });
    job->launch();
}

void RelinkActions::onRelinkDone (relink::Result result)
{
    // Posted: the job is deleted there, never inside its own callback.
    juce::MessageManager::callAsync ([weak = Weak (this), result = std::move (result)] {
        if (weak != nullptr)
            weak->applyRelinkResult (result);
    });
}

// Builds the text from the counts and lists of the result, adding a paragraph only for a list that
// has entries. Each unreachable file gets its own paragraph, because the folder to rename differs
// from file to file.
juce::String RelinkActions::report (const relink::Result& result)
{
    auto text = counted (result.relinked, TRANS (" file ricollegato"), TRANS (" file ricollegati"))
                + (result.video != juce::File() ? TRANS (" e il video") : juce::String()) + ".";
    if (! result.tooShort.isEmpty())
        text << TRANS ("\n\nTrovati ma troppo corti (non usati): ") << result.tooShort.joinIntoString (", ");
    if (! result.notFound.isEmpty())
        text << TRANS ("\n\nNon trovati: ") << result.notFound.joinIntoString (", ");
    for (const auto& file : result.unreachable)
        text << TRANS ("\n\nTrovato ma non collegabile: ") << file.name << TRANS (" e' nella cartella \"") << file.folder
             << TRANS ("\", il cui nome non e' testo valido (UTF-8): rinomina la cartella e ripeti la ricerca.");
    return text;
}

void RelinkActions::applyRelinkResult (const relink::Result& result)
{
    // The result belongs to the posted message, not to the job, so it stays valid after this.
    job.reset();

    project.files().replaceAssets (result);
    // The video reports through its own callback, so the timeline is repainted there again, and an
    // error gets its own warning beside the report below.
    if (result.video != juce::File())
        project.files().relinkVideo (result.video, [weak = Weak (this)] (juce::String error) {
            if (weak == nullptr)
                return;
            weak->ui.repaintTimeline();
            if (error.isNotEmpty())
                weak->ui.warn (error);
        });

    ui.repaintTimeline();
    // One entry in any of the three lists is enough to turn the report into a warning.
    const bool shortfall = ! result.notFound.isEmpty() || ! result.tooShort.isEmpty() || ! result.unreachable.empty();
    ui.tell (shortfall ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon,
             TRANS ("Ricollega i media"), report (result));
}

} // namespace vesk
