#include "ui/dialogs/Dialogs.h"

#include "base/ChildFile.h"
#include "base/TypedNumber.h"
#include "ui/look/Dialog.h"
#include "ui/look/Theme.h"

#include <algorithm>

namespace vesk::dialogs
{

namespace
{
TestSeam* seam = nullptr;

/** A box goes over the windows kept on top, as JUCE's own boxes do. */
bool anyWindowAlwaysOnTop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->isAlwaysOnTop() && c->isVisible())
            return true;
    return false;
}

/** Makes the button of index the one Return presses and the one that holds the focus; the
    others keep their Escape and letter keys. Each button's command is the code the box
    hands back. */
void setDefaultButton (juce::AlertWindow& box, int numButtons, int index)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey), ret (juce::KeyPress::returnKey);
    for (auto* child : box.getChildren())
    {
        auto* button = dynamic_cast<juce::TextButton*> (child);
        if (button == nullptr)
            continue;
        const juce::KeyPress letter ((int) juce::CharacterFunctions::toLowerCase (button->getButtonText()[0]), 0, 0);
        const bool hasEscape = button->isRegisteredForShortcut (escape);
        const bool hasLetter = button->getButtonText().isNotEmpty() && button->isRegisteredForShortcut (letter);
        const bool isDefault = indexForBoxCode (button->getCommandID(), numButtons) == index;

        button->clearShortcuts();
        if (hasEscape)
            button->addShortcut (escape);
        if (hasLetter)
            button->addShortcut (letter);
        if (isDefault)
            button->addShortcut (ret);
        button->setExplicitFocusOrder (isDefault ? 1 : 2);
    }
}

/** Orders the keyboard focus: the first text field, the other fields top to bottom, then
    the buttons. The alert window gives its buttons the first place, so the window's focus
    (taken when it opens, or when the window manager focuses it later) went to the confirm
    button: typed text was lost and Return confirmed the initial text. */
void giveFirstTextFieldTheFocus (juce::AlertWindow& window, const Form& request)
{
    int order = 1;
    const auto first = std::find_if (request.fields.begin(), request.fields.end(), [] (const FormField& f) { return f.items.isEmpty(); });
    if (first != request.fields.end())
        window.getTextEditor (first->name)->setExplicitFocusOrder (order++);
    for (auto it = request.fields.begin(); it != request.fields.end(); ++it)
    {
        if (it == first)
            continue;
        if (it->items.isEmpty())
            window.getTextEditor (it->name)->setExplicitFocusOrder (order++);
        else
            window.getComboBoxComponent (it->name)->setExplicitFocusOrder (order++);
    }
    for (auto* child : window.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->setExplicitFocusOrder (order);
}

/** The real alert window of a form: its fields, the confirm button on Return and "Annulla"
    on Escape, modal without icon, deleted when dismissed; onConfirm reads it on confirm. */
void showAlert (const Form& request, std::function<void (const juce::AlertWindow&)> onConfirm)
{
    auto* window = new juce::AlertWindow (request.title, request.message, juce::MessageBoxIconType::NoIcon);
    for (const auto& field : request.fields)
    {
        if (field.items.isEmpty())
        {
            // The initial text is set without a change message: the editor's value would
            // otherwise hand it back once the message arrives, over text already typed.
            window->addTextEditor (field.name, {}, field.label);
            auto* editor = window->getTextEditor (field.name);
            editor->setText (field.text, false);
            editor->setCaretPosition (field.text.length());
        }
        else
        {
            window->addComboBox (field.name, field.items, field.label);
            window->getComboBoxComponent (field.name)->setSelectedItemIndex (field.selected, juce::dontSendNotification);
        }
    }
    window->addButton (request.confirm, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (TRANS ("Annulla"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    giveFirstTextFieldTheFocus (*window, request);

    // The modal machinery calls back before it deletes the window, so the fields are still there.
    juce::Component::SafePointer<juce::AlertWindow> safe (window);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safe, onConfirm = std::move (onConfirm)] (int result) {
        if (result == 1 && safe != nullptr)
            onConfirm (*safe);
    }), true);
}
} // namespace

TestSeam::TestSeam() : previous (seam)
{
    JUCE_ASSERT_MESSAGE_THREAD
    seam = this;
}

TestSeam::~TestSeam()
{
    seam = previous;
}

TestSeam* TestSeam::current()
{
    return seam;
}

juce::DialogWindow* launchWindow (std::unique_ptr<juce::Component> content, const juce::String& title,
                                  juce::Component* centreAround, bool escapeCloses, bool resizable)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto scale = centreAround != nullptr ? juce::Component::getApproximateScaleFactorForComponent (centreAround) : 1.0f;
    auto* window = new theme::Dialog (title, theme::colourTable.panel, escapeCloses, scale);
    // The system's title bar first: the window is sized around its content with no frame of
    // JUCE's own.
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (content.release(), true);
    window->setResizable (resizable, false);
    window->setAlwaysOnTop (anyWindowAlwaysOnTop());
    window->centreAroundComponent (centreAround, window->getWidth(), window->getHeight());
    window->addToDesktop();
    window->enterModalState (true, nullptr, true);
    return window;
}

int indexForBoxCode (int code, int numButtons)
{
    if (numButtons <= 1)
        return 0;
    if (code <= 0 || code >= numButtons)
        return numButtons - 1;
    return code - 1;
}

void ask (const Question& question, juce::Component* associatedComponent, std::function<void (int)> onAnswer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (question.buttons.size() >= 1 && question.buttons.size() <= 3);
    const int numButtons = juce::jlimit (1, 3, question.buttons.size());

    if (auto* s = TestSeam::current())
    {
        s->questions.push_back (question);
        const int index = s->answer != nullptr ? juce::jlimit (0, numButtons - 1, s->answer (question))
                                               : numButtons - 1;
        juce::MessageManager::callAsync ([onAnswer = std::move (onAnswer), index] {
            if (onAnswer != nullptr)
                onAnswer (index);
        });
        return;
    }

    // The box the system's message box is on this platform, built here so that its default
    // button can be another than the first.
    auto& lookAndFeel = associatedComponent != nullptr ? associatedComponent->getLookAndFeel()
                                                       : juce::LookAndFeel::getDefaultLookAndFeel();
    auto* box = lookAndFeel.createAlertWindow (question.title, question.message, question.buttons[0], question.buttons[1],
                                               question.buttons[2], question.icon, numButtons, associatedComponent);
    box->setAlwaysOnTop (anyWindowAlwaysOnTop());
    setDefaultButton (*box, numButtons, juce::jlimit (0, numButtons - 1, question.defaultButton));
    box->enterModalState (true, juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer), numButtons] (int code) {
        if (onAnswer != nullptr)
            onAnswer (indexForBoxCode (code, numButtons));
    }), true);
}

void tell (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
           juce::Component* associatedComponent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* s = TestSeam::current())
    {
        s->boxes.push_back ({ icon, title, message, {} });
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (icon, title, message, {}, associatedComponent);
}

juce::String messageWithPath (const juce::String& sentence, const juce::File& file)
{
    return sentence + "\n" + file.getFullPathName().replaceCharacter (' ', (juce::juce_wchar) 0xa0);
}

void prompt (const Prompt& request, std::function<void (const juce::String&)> onOk)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* s = TestSeam::current(); s != nullptr && ! s->realForms)
    {
        s->prompts.push_back (request);
        juce::String text = request.text;
        if (s->enter != nullptr && s->enter (request, text))
            juce::MessageManager::callAsync ([onOk = std::move (onOk), text] {
                if (onOk != nullptr)
                    onOk (text);
            });
        return;
    }

    Form single { request.title, request.message, { { request.editorName, request.editorLabel, request.text, {} } }, TRANS ("OK") };
    showAlert (single, [name = request.editorName, onOk = std::move (onOk)] (const juce::AlertWindow& window) {
        if (onOk != nullptr)
            onOk (window.getTextEditorContents (name));
    });
}

juce::String FormValues::text (const juce::String& name) const
{
    const auto found = texts.find (name);
    return found != texts.end() ? found->second : juce::String();
}

int FormValues::index (const juce::String& name) const
{
    const auto found = indexes.find (name);
    return found != indexes.end() ? found->second : -1;
}

double FormValues::number (const juce::String& name) const
{
    return readTypedNumber (text (name));
}

FormValues FormValues::initial (const Form& form)
{
    FormValues values;
    for (const auto& field : form.fields)
    {
        if (field.items.isEmpty())
            values.texts[field.name] = field.text;
        else
            values.indexes[field.name] = field.selected;
    }
    return values;
}

void form (const Form& request, std::function<void (const FormValues&)> onConfirm)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* s = TestSeam::current(); s != nullptr && ! s->realForms)
    {
        s->forms.push_back (request);
        auto values = FormValues::initial (request);
        if (s->fill != nullptr && s->fill (request, values))
            juce::MessageManager::callAsync ([onConfirm = std::move (onConfirm), values] {
                if (onConfirm != nullptr)
                    onConfirm (values);
            });
        return;
    }

    showAlert (request, [request, onConfirm = std::move (onConfirm)] (const juce::AlertWindow& window) {
        if (onConfirm == nullptr)
            return;
        auto values = FormValues::initial (request);
        for (auto& [name, text] : values.texts)
            text = window.getTextEditorContents (name);
        for (auto& [name, index] : values.indexes)
            if (auto* box = window.getComboBoxComponent (name))
                index = box->getSelectedItemIndex();
        onConfirm (values);
    });
}

juce::File startingPlace (const FileRequest& request)
{
    const auto& initial = request.initial;
    if (initial == juce::File() || initial.isDirectory())
        return initial;

    // Many desktops have no Desktop folder: a chooser opened in a missing one starts in the home folder.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const bool saving = (request.flags & juce::FileBrowserComponent::saveMode) != 0;
    if (! saving)
        return initial.existsAsFile() ? initial : home;
    return initial.getParentDirectory().isDirectory() ? initial : childFile (home, initial.getFileName());
}

void chooseFiles (std::unique_ptr<Chooser>& holder, const FileRequest& asked,
                  std::function<void (const juce::Array<juce::File>&)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto request = asked;
    request.initial = startingPlace (asked);

    if (auto* s = TestSeam::current(); s != nullptr && ! s->realChoosers)
    {
        s->requests.push_back (request);
        auto files = s->choose != nullptr ? s->choose (request) : juce::Array<juce::File>();
        juce::MessageManager::callAsync ([done = std::move (done), files] {
            if (done != nullptr)
                done (files);
        });
        return;
    }

    holder.reset();
    holder = std::make_unique<Chooser> (request, std::move (done));
}

} // namespace vesk::dialogs
