// The dubbing checklist's seven stages read from sessions built here and from the main
// window's two flags: counts, "done", and the dialogue tracks that count for stage 3.

#include "export/Workflow.h"
#include "support/ProjectTestAccess.h"
#include "model/Project.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Holds one session and adds just what the stages look at: cues with a status, and named dialogue
// tracks.
struct WorkflowSession
{
    // Adds one cue for each status, numbered from 1 in the order given, all for the same
    // character.
    void cues (const std::vector<int>& statuses)
    {
        int number = 1;
        for (const int status : statuses)
        {
            AdrCue c;
            c.number = number++;
            c.character = "Anna";
            c.status = status;
            p.cues().addCue (c);
        }
    }

    // The name goes through the writable track, while the type is set on its live part.
    void dialogueTrack (const juce::String& name)
    {
        const int id = p.tracks().addTrack();
        writableTrack (p, id)->name = name;
        p.findTrack (id)->live->trackType = 1;
    }

    // Must come before p, which is a reference into it.
    test::PublishingProject f;
    Project& p = *f.project;
};

// Puts every checked field of a step on one line, so a single comparison covers them and a failure
// shows the whole step.
juce::String lineOf (const workflow::Step& s)
{
    return s.title + " | " + s.status + " | " + (s.done ? "fatto" : "da fare") + " | " + juce::String (s.action) + " | " + s.buttonLabel;
}
} // namespace

TEST (Workflow, StagesOfAnEmptyAndOfAWorkedSession)
{
    WorkflowSession empty;
    // Both names begin with "audio" in different case, one followed by a number and one by a
    // letter. Neither may count as a character's track, so stage 3 stays open.
    empty.dialogueTrack ("AUDIO 5");
    empty.dialogueTrack ("audio x");
    const auto steps = workflow::build (empty.p, false, false);
    // Stops before the loops and indexes below could read past the end of the list.
    ASSERT_EQ (steps.size(), 7u);
    const juce::StringArray expected {
        "1. Video | nessun video importato | da fare | 1 | Importa video...",
        "2. Copione | nessun cue | da fare | 2 | Importa cue...",
        "3. Tracce | ancora nessuna traccia per i personaggi | da fare | 3 | Tracce per personaggio",
        "4. Registrazione | serve il copione | da fare | 4 | Finestra ZEV",
        "5. Approvazione | serve il copione | da fare | 5 | Finestra ZEV",
        "6. Controllo | controlla la sessione prima di consegnare | da fare | 6 | Controlla...",
        "7. Consegna | MIX, stem e rapporto | da fare | 7 | Esporta...",
    };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (lineOf (steps[i]), expected[(int) i]);

    // Both flags: stages 6 and 7 are done whatever the session holds.
    const auto flagged = workflow::build (empty.p, true, true);
    EXPECT_EQ (lineOf (flagged[5]), "6. Controllo | la sessione e' a posto | fatto | 6 | Controlla...");
    EXPECT_EQ (lineOf (flagged[6]), "7. Consegna | consegna esportata in questa sessione | fatto | 7 | Esporta...");

    struct Case
    {
        const char* name;
        std::vector<int> statuses;
        const char* recording;
        bool recordingDone;
        const char* approval;
        bool approvalDone;
    };
    // An approved cue also counts as recorded, so Recorded, Approved, ToRecord gives 2 of 3
    // recorded and 1 of 3 approved. A cue to redo counts as neither. A stage is done when its
    // count reaches the total.
    const Case cases[] = {
        { "none recorded", { CueStatus::ToRecord, CueStatus::ToRecord, CueStatus::ToRedo }, "0 di 3 cue registrati", false,
          "0 di 3 cue approvati", false },
        { "some recorded, one approved", { CueStatus::Recorded, CueStatus::Approved, CueStatus::ToRecord }, "2 di 3 cue registrati",
          false, "1 di 3 cue approvati", false },
        { "all recorded", { CueStatus::Recorded, CueStatus::Approved }, "2 di 2 cue registrati", true, "1 di 2 cue approvati", false },
        { "all approved", { CueStatus::Approved, CueStatus::Approved }, "2 di 2 cue registrati", true, "2 di 2 cue approvati", true },
    };
    for (const auto& c : cases)
    {
        WorkflowSession s;
        s.cues (c.statuses);
        s.dialogueTrack ("Audio 1");
        // Counts although the cues belong to Anna: the name is not matched against the script, it
        // just has to differ from the "Audio 1" kind.
        s.dialogueTrack ("Mirel");
        const auto worked = workflow::build (s.p, false, false);
        EXPECT_EQ (worked[1].status, juce::String ((int) c.statuses.size()) + " cue importati") << c.name;
        EXPECT_TRUE (worked[1].done) << c.name;
        EXPECT_EQ (worked[2].status, "1 traccia Dialoghi") << c.name << ": only the track named after a character";
        EXPECT_TRUE (worked[2].done) << c.name;
        EXPECT_EQ (worked[3].status, c.recording) << c.name;
        EXPECT_EQ (worked[3].done, c.recordingDone) << c.name;
        EXPECT_EQ (worked[4].status, c.approval) << c.name;
        EXPECT_EQ (worked[4].done, c.approvalDone) << c.name;
        // Even with every cue approved the last two stages stay open, because they follow the two
        // flags, both false here.
        EXPECT_FALSE (worked[5].done) << c.name;
        EXPECT_FALSE (worked[6].done) << c.name;
    }
}
