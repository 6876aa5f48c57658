#include "export/Workflow.h"
#include "base/Plural.h"

#include "model/Project.h"

namespace vesk::workflow
{

std::vector<Step> build (const Project& project, bool sessionChecked, bool deliveryExported)
{
    const auto& session = project.session();

    const int n = (int) session.adrCues.size();
    int recorded = 0, approved = 0;
    for (const auto& cue : session.adrCues)
    {
        if (cue.status == CueStatus::Recorded || cue.status == CueStatus::Approved)
            ++recorded;
        if (cue.status == CueStatus::Approved)
            ++approved;
    }

    // Tracks still named as a new session names them ("Audio 1") are no character's.
    int dialogue = 0;
    for (const auto& track : session.tracks)
        if (track.live->trackType.load() == 1 && ! track.name.startsWithIgnoreCase ("Audio"))
            ++dialogue;

    const auto noScript = TRANS ("serve il copione");
    std::vector<Step> steps;
    steps.push_back ({ TRANS ("1. Video"),
                       session.video != nullptr ? session.video->file.getFileName() : TRANS ("nessun video importato"),
                       session.video != nullptr, 1, TRANS ("Importa video...") });
    steps.push_back ({ TRANS ("2. Copione"), n > 0 ? counted (n, TRANS (" cue importato"), TRANS (" cue importati")) : TRANS ("nessun cue"), n > 0, 2,
                       TRANS ("Importa cue...") });
    steps.push_back ({ TRANS ("3. Tracce"),
                       dialogue > 0 ? counted (dialogue, TRANS (" traccia Dialoghi"), TRANS (" tracce Dialoghi")) : TRANS ("ancora nessuna traccia per i personaggi"),
                       dialogue > 0, 3, TRANS ("Tracce per personaggio") });
    steps.push_back ({ TRANS ("4. Registrazione"),
                       n > 0 ? juce::String (recorded) + TRANS (" di ") + juce::String (n) + plural (n, TRANS (" cue registrato"), TRANS (" cue registrati")) : noScript,
                       n > 0 && recorded == n, 4, TRANS ("Finestra ZEV") });
    steps.push_back ({ TRANS ("5. Approvazione"),
                       n > 0 ? juce::String (approved) + TRANS (" di ") + juce::String (n) + plural (n, TRANS (" cue approvato"), TRANS (" cue approvati")) : noScript,
                       n > 0 && approved == n, 5, TRANS ("Finestra ZEV") });
    steps.push_back ({ TRANS ("6. Controllo"),
                       sessionChecked ? TRANS ("la sessione e' a posto") : TRANS ("controlla la sessione prima di consegnare"),
                       sessionChecked, 6, TRANS ("Controlla...") });
    steps.push_back ({ TRANS ("7. Consegna"),
                       deliveryExported ? TRANS ("consegna esportata in questa sessione") : TRANS ("MIX, stem e rapporto"),
                       deliveryExported, 7, TRANS ("Esporta...") });
    return steps;
}

} // namespace vesk::workflow
