// The terms of use at the first start and from the "Aiuto" menu, and the notices of the
// third-party components.

#include "ui/main/MainComponent.h"

#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/EulaPanel.h"
#include "ui/dialogs/TermsOfUse.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"

namespace vesk
{

namespace commands
{
const BindingList& termsBindings()
{
    static const BindingList list {
        { CommandIds::termsOfUse, [] (MainComponent& m) { m.showEulaDialog (false); } },
        { CommandIds::thirdPartyLicences, [] (MainComponent& m) { m.showNoticesDialog(); } },
    };
    return list;
}
} // namespace commands

namespace
{
using Safe = juce::Component::SafePointer<MainComponent>;
using SafeDialog = juce::Component::SafePointer<juce::DialogWindow>;

/** Launches the panel in a resizable dialog at the panel's own size: the window is sized
    around its content before its frame becomes the system's, which leaves the content
    larger by JUCE's own frame. */
juce::DialogWindow* launchPanel (std::unique_ptr<license::EulaPanel> panel, const juce::String& title,
                                 juce::Component* centreAround, bool escapeCloses)
{
    const auto size = panel->getBounds();
    auto* window = dialogs::launchWindow (std::move (panel), title, centreAround, escapeCloses, true);
    if (window != nullptr && window->getContentComponent() != nullptr
        && window->getContentComponent()->getBounds().withZeroOrigin() != size.withZeroOrigin())
    {
        window->setContentComponentSize (size.getWidth(), size.getHeight());
        window->centreAroundComponent (centreAround, window->getWidth(), window->getHeight());
    }
    return window;
}

/** What an answer of the terms dialog does, once the click that gave it has returned. */
void handleTermsAnswer (MainComponent& main, bool accepted)
{
    if (auto* dialog = main.termsDialog.getComponent())
        dialog->exitModalState (0);

    if (! accepted)
    {
        if (main.quitApplication != nullptr)
            main.quitApplication();
        return;
    }

    if (isEulaAccepted())
        return;
    setEulaAccepted();
    main.runStartupGate();
}
} // namespace

void MainComponent::showEulaDialog (bool mustAccept)
{
    if (auto* open = termsDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    const Safe safe (this);
    auto answered = std::make_shared<bool> (false);
    auto panel = std::make_unique<license::EulaPanel> (mustAccept, [safe, answered] (bool accepted) {
        *answered = true;
        juce::MessageManager::callAsync ([safe, accepted] {
            if (safe != nullptr)
                handleTermsAnswer (*safe, accepted);
        });
    }, juce::String());

    auto* dialog = launchPanel (std::move (panel), TRANS ("Condizioni d'uso"), this, ! mustAccept);
    termsDialog = dialog;

    // Closing the window without an answer cannot leave the program in use unaccepted:
    // it counts as "Non accetto".
    if (mustAccept && dialog != nullptr)
        juce::ModalComponentManager::getInstance()->attachCallback (dialog, juce::ModalCallbackFunction::create ([safe, answered] (int) {
            if (safe != nullptr && ! *answered)
                handleTermsAnswer (*safe, false);
        }));
}

void MainComponent::runStartupGate()
{
    if (! isEulaAccepted())
        showEulaDialog (true);
}

void MainComponent::showNoticesDialog()
{
    auto holder = std::make_shared<SafeDialog>();
    auto panel = std::make_unique<license::EulaPanel> (false, [holder] (bool) {
        juce::MessageManager::callAsync ([holder] {
            if (auto* dialog = holder->getComponent())
                dialog->exitModalState (0);
        });
    }, thirdPartyNotices());
    panel->setSize (760, 560);

    *holder = launchPanel (std::move (panel), TRANS ("Licenze di terze parti"), this, true);
}

} // namespace vesk
