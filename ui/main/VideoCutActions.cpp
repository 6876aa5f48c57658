/*
 * Finds the cuts of the session's video with a background job and places a marker on each one. The
 * path is detectVideoCuts, the form's answer, start, the job's callback, a posted message and then
 * finish. A launch number travels with the job, so that only the result of the latest launch is
 * used. The video chosen at the start is carried along the whole way by shared pointer.
 */
#include "ui/main/VideoCutActions.h"
#include "base/Plural.h"

#include "model/Project.h"
#include "ui/main/MainUi.h"

#include <cmath>

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<VideoCutActions>;

const juce::Colour cutColour { 0xFF7AA7C7 };
} // namespace

VideoCutActions::VideoCutActions (Project& p, MainUi& u, std::function<bool()> held)
    : project (p), ui (u), exportHeld (std::move (held))
{
}

VideoCutActions::~VideoCutActions() = default;

void VideoCutActions::detectVideoCuts()
{
    auto video = project.session().video;
    if (video == nullptr)
    {
        ui.warn (TRANS ("Importa prima un video."));
        return;
    }
    // An empty exportHeld counts as no export being held.
    if (exportHeld != nullptr && exportHeld())
        return;

    dialogs::Form form;
    form.title = TRANS ("Rileva i tagli del video");
    form.message = TRANS ("Cerca i cambi di inquadratura e mette un marker su ciascuno. Con un film lungo puo' volerci qualche minuto.");
    form.fields = { { "sens", TRANS ("Sensibilita' (da 1 a 10: piu' alta = piu' tagli, anche dissolvenze veloci)"), "5", {} } };
    form.confirm = TRANS ("Analizza");

    ui.form (form, [weak = Weak (this), video] (const dialogs::FormValues& values) {
        // The typed 1 to 10 is clamped and then mapped onto 0 to 1: the default 5 gives 4 / 9,
        // about 0.44, and 42 is taken as 10 and gives 1.
        if (weak != nullptr)
            weak->start (video, (juce::jlimit (1.0, 10.0, values.number ("sens")) - 1.0) / 9.0);
    });
}

void VideoCutActions::start (std::shared_ptr<VideoAsset> video, double sensitivity)
{
    cutJob.reset();
    // Deleting the old job does not recall a message it has already posted. If job 1 has posted
    // and a second start raises launches to 2, the message still carries 1 and is dropped; without
    // the number it would release the new job and add the old cuts.
    const auto launch = ++launches;
    cutJob = makeCutJob (video->file, sensitivity,
                                       [weak = Weak (this), video, launch] (bool ok, const std::vector<double>& cuts, const juce::String& error) {
        // Posted: the job is deleted there, never inside its own callback.
        juce::MessageManager::callAsync ([weak, video, launch, ok, cuts, error] {
            if (weak != nullptr && weak->launches == launch)
                weak->finish (video, ok, cuts, error);
        });
    });
    // The job is stored before it is launched, so runningJob already returns it while it works.
    cutJob->launch();
}

void VideoCutActions::finish (const std::shared_ptr<VideoAsset>& video, bool ok, const std::vector<double>& cuts,
                              const juce::String& error)
{
    // Released first, so every path below leaves no job held. The arguments are the posted
    // message's own copies and do not depend on the job.
    cutJob.reset();

    if (! ok)
    {
        // A cancelled run ends silently. It is recognised by its translated text, so this wording
        // has to stay equal to the one the job reports.
        if (error != TRANS ("Analisi annullata."))
            ui.warn (error);
        return;
    }

    if (cuts.empty())
    {
        ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Tagli del video"),
                 TRANS ("Non ho trovato tagli. Prova ad aumentare la sensibilita'."));
        return;
    }

    // The offset is read now: the user may have moved the picture while the job ran.
    project.markers().addMarkers (cutMarkers (cuts, video->offset.load(), project.getSampleRate()), cutColour);
    ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Tagli del video"),
             TRANS ("Ho aggiunto ")
                 + counted ((int) cuts.size(),
                            TRANS (" marker su un cambio di inquadratura.\n\nSi vede nel righello e nel menu Marker; se i marker sono troppo pochi, annulla e cambia la sensibilita'."),
                            TRANS (" marker sui cambi di inquadratura.\n\nSi vedono nel righello e nel menu Marker; se sono troppi o troppo pochi, annulla e cambia la sensibilita'.")));
}

std::vector<std::pair<juce::int64, juce::String>> VideoCutActions::cutMarkers (const std::vector<double>& cuts,
                                                                               double videoOffset, double sampleRate)
{
    std::vector<std::pair<juce::int64, juce::String>> markers;
    markers.reserve (cuts.size());
    // The offset is added in seconds before the conversion, so there is a single rounding: a cut
    // at 2.0 s with an offset of 1.5 s at 48000 Hz lands on sample 168000.
    for (size_t i = 0; i < cuts.size(); ++i)
        markers.emplace_back ((juce::int64) std::llround ((cuts[i] + videoOffset) * sampleRate),
                              TRANS ("Taglio ") + juce::String ((int) i + 1));
    return markers;
}

} // namespace vesk
