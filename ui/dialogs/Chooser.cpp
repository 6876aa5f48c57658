#include "ui/dialogs/Chooser.h"

namespace vesk::dialogs
{

/** JUCE's file browser in its modal box, with the keyboard mends the class comment names. */
class Chooser::Box : private juce::FileBrowserListener,
                     private juce::KeyListener,
                     private juce::Timer
{
public:
    Box (const FileRequest& request, Done doneIn)
        : done (std::move (doneIn)),
          several ((request.flags & juce::FileBrowserComponent::canSelectMultipleItems) != 0),
          filter ((request.flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? request.patterns : juce::String(),
                  (request.flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(), {}),
          browser (request.flags, request.initial, &filter, nullptr),
          dialog (request.title, {}, browser, (request.flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
                  browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
    {
        for (auto* child : browser.getChildren())
        {
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                nameField = editor;
            if (auto* contents = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
                list = contents;
        }
        jassert (nameField != nullptr && list != nullptr);

        // The box's own component takes no focus, so the window's focus, given when the
        // window manager activates it, goes to the name field first.
        dialog.setWantsKeyboardFocus (false);
        nameField->setExplicitFocusOrder (1);
        nameField->setReadOnly (false);   // JUCE makes it read-only where several files can be chosen
        nameField->addKeyListener (this);
        goToFolder = nameField->onReturnKey;
        nameField->onReturnKey = [this] { returnPressed(); };
        browser.addListener (this);

        dialog.centreWithDefaultSize (nullptr);
        dialog.enterModalState (true, juce::ModalCallbackFunction::create ([weak = std::weak_ptr<Box*> (self)] (int result) {
            if (auto box = weak.lock())
                (*box)->finished (result);
        }), false);
        startTimer (50);
    }

    ~Box() override
    {
        stopTimer();
        self.reset();
        browser.removeListener (this);
        nameField->removeKeyListener (this);
        dialog.exitModalState (0);
    }

private:
    /** Settles the keyboard on the box as it opens. A window manager may keep a new window
        from taking the focus right after a key press (openbox does, within a moment of the
        shortcut that opened the chooser): the box then asks it to activate the window, for
        a few seconds at most. And while the system's focus moves between the box and the
        main window as it opens, JUCE can be left with its focus in the main window although
        the box has the system's: the box then takes it, for its name field. Once settled the
        timer stops, as each question to the display can leave events it read unhandled
        until the next one arrives. */
    void timerCallback() override
    {
        auto* peer = dialog.getPeer();
        if (! dialog.isShowing() || peer == nullptr)
            return;
        if (! peer->isFocused())
        {
            if (++activationRequests > 60)
                stopTimer();
            else
                dialog.toFront (false);
            return;
        }
        if (dialog.isParentOf (juce::Component::getCurrentlyFocusedComponent()))
            stopTimer();
        else
            dialog.grabKeyboardFocus();
    }

    /** A typed whole path of a file is chosen at once: JUCE's own Return goes to the
        path's folder and leaves the file's name in the field, and a second Return there
        confirms it, which the box does here in one go. */
    void returnPressed()
    {
        const auto typed = nameField->getText();
        const auto separator = juce::File::getSeparatorChar();
        goToFolder();
        const auto left = nameField->getText();
        if (typed.containsChar (separator) && left.isNotEmpty() && ! left.containsChar (separator)
            && ! browser.getSelectedFile (0).isDirectory())
            goToFolder();
    }

    /** Escape in the name field cancels, as it does elsewhere in the box: the field takes
        the key before the cancel button's shortcut could see it. While the name field
        shows several files chosen in the list it is read-only; typing into it makes it a
        field again, for one file. */
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key == juce::KeyPress (juce::KeyPress::escapeKey))
        {
            dialog.exitModalState (0);
            return true;
        }
        if (! several || ! nameField->isReadOnly() || ! editsText (key))
            return false;
        nameField->setReadOnly (false);
        nameField->setText ({}, false);
        return false;   // the field itself takes the key now
    }

    static bool editsText (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        if (mods.isCommandDown() || mods.isAltDown())
            return key.getKeyCode() == 'V' || key.getKeyCode() == 'v';
        return key.getTextCharacter() >= ' ' || key.isKeyCode (juce::KeyPress::backspaceKey)
               || key.isKeyCode (juce::KeyPress::deleteKey);
    }

    /** Several files chosen in the list show in the field again, read-only, as JUCE has it
        (one file chosen there shows as its name, which the field reads as well). */
    void selectionChanged() override
    {
        if (! several)
            return;
        juce::Array<juce::File> nowInList;
        for (int i = 0; i < list->getNumSelectedFiles(); ++i)
            nowInList.add (list->getSelectedFile (i));
        if (nowInList != inList && nowInList.size() > 1)
            nameField->setReadOnly (true);
        inList = nowInList;
    }

    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    void finished (int result)
    {
        stopTimer();
        dialog.setVisible (false);
        juce::Array<juce::File> chosen;
        if (result != 0)
        {
            // A field that takes text names one file; a read-only one shows the list's choice.
            const int count = nameField->isReadOnly() ? browser.getNumSelectedFiles() : juce::jmin (1, browser.getNumSelectedFiles());
            for (int i = 0; i < count; ++i)
                chosen.add (browser.getSelectedFile (i));
        }
        auto callback = done;   // the callback may delete this box
        if (callback != nullptr)
            callback (chosen);
    }

    Done done;
    const bool several;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox dialog;
    juce::TextEditor* nameField = nullptr;
    juce::DirectoryContentsDisplayComponent* list = nullptr;
    std::function<void()> goToFolder;
    juce::Array<juce::File> inList;
    int activationRequests = 0;
    std::shared_ptr<Box*> self = std::make_shared<Box*> (this);
};

Chooser::Chooser (const FileRequest& request, Done done)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        desktopChooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns);
        desktopChooser->launchAsync (request.flags, [done = std::move (done)] (const juce::FileChooser& chooser) {
            if (done != nullptr)
                done (chooser.getResults());
        });
        return;
    }
    ownBox = std::make_unique<Box> (request, std::move (done));
}

Chooser::~Chooser() = default;

} // namespace vesk::dialogs
