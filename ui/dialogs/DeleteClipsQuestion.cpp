/*
 * Deletes the selection at once when no automation is involved, otherwise leaves the deletion to
 * the answer of a question box.
 */
#include "ui/dialogs/DeleteClipsQuestion.h"

#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"

namespace vesk
{

void askAndDeleteSelection (Project& project, bool ripple)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (project.selection().clips.empty())
        return;

    if (! project.clips().selectionHasAutomation())
    {
        project.clips().deleteSelection (ripple, false);
        return;
    }

    dialogs::Question question;
    question.icon = juce::MessageBoxIconType::QuestionIcon;
    question.title = TRANS ("Elimina take");
    question.message = TRANS ("Le take da eliminare hanno dei punti di automazione. Eliminare anche l'automazione relativa a queste take?");
    // The order fixes the index in the answer, and "Annulla" stays last because ask reports the
    // last button when the box is dismissed.
    question.buttons = { TRANS ("Elimina anche l'automazione"), TRANS ("Solo le take"), TRANS ("Annulla") };

    // The answer comes later, perhaps after the project has gone.
    dialogs::ask (question, nullptr, [weak = juce::WeakReference<Project> (&project), ripple] (int index) {
        // Index 0 deletes the automation too, 1 only the clips, 2 nothing.
        if (weak != nullptr && (index == 0 || index == 1))
            weak->clips().deleteSelection (ripple, index == 0);
    });
}

} // namespace vesk
