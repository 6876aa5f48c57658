/*
 * Shows the controllers' boxes, forms, prompts and choosers by handing each request to the dialogs
 * helpers and moving the answer callback on to them. A box asked over the window takes its centre
 * from window(), so an override of that one method moves them all. Two members outlast a call: the
 * chooser slot, lent to the helper by reference, and jobs, which openDocument uses for the
 * desktop's opener.
 */
#include "ui/main/MainUi.h"

#include "video/OpenDocument.h"

namespace vesk
{

MainUi::MainUi() = default;
MainUi::~MainUi() = default;

void MainUi::warn (const juce::String& message)
{
    dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Quillory"), message);
}

void MainUi::tell (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message, bool overWindow)
{
    dialogs::tell (icon, title, message, overWindow ? window() : nullptr);
}

void MainUi::ask (const dialogs::Question& question, std::function<void (int)> onAnswer, bool overWindow)
{
    dialogs::ask (question, overWindow ? window() : nullptr, std::move (onAnswer));
}

void MainUi::form (const dialogs::Form& request, std::function<void (const dialogs::FormValues&)> onConfirm)
{
    dialogs::form (request, std::move (onConfirm));
}

void MainUi::prompt (const dialogs::Prompt& request, std::function<void (const juce::String&)> onOk)
{
    dialogs::prompt (request, std::move (onOk));
}

void MainUi::chooseFiles (const dialogs::FileRequest& request, std::function<void (const juce::Array<juce::File>&)> done)
{
    dialogs::chooseFiles (chooser, request, std::move (done));
}

void MainUi::openOrSayWhere (const juce::File& target, const juce::String& failure)
{
    video::openDocument (jobs, target, [weak = juce::WeakReference<MainUi> (this), failure] (bool opened) {
        if (opened)
            return;
        // The weak reference is tested inside the posted message, not before posting: the object
        // may go while the message waits. The lambda carries its own copy of failure for the same
        // reason.
        juce::MessageManager::callAsync ([weak, failure] {
            if (weak != nullptr)
                weak->warn (failure);
        });
    });
}

juce::DialogWindow* MainUi::launchDialog (std::unique_ptr<juce::Component> content, const juce::String& title, bool resizable)
{
    return dialogs::launchWindow (std::move (content), title, window(), true, resizable);
}

} // namespace vesk
