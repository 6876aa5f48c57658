#pragma once

#include "ui/dialogs/Chooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vesk::dialogs
{

/** A question with several answers, shown as the system's message box. */
struct Question
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::QuestionIcon;
    juce::String title;
    juce::String message;
    juce::StringArray buttons;   // in the order shown; the last one is what Escape or closing gives
    int defaultButton = 0;       // the one Return presses, which holds the keyboard focus
};

/** Shows the question asynchronously and calls onAnswer with the zero-based index of the
    pressed button in the order given; closing the box or Escape counts as the last
    button. At most three buttons (the box of this platform holds no more). The box JUCE
    shows here hands back its own codes (first button 1, second 2, last button and Escape
    0): this is the one place that turns them into indices. Message thread. */
void ask (const Question& question, juce::Component* associatedComponent, std::function<void (int)> onAnswer);

/** A one-button information or warning box, asynchronous, with the box's own button
    text; returns at once. Message thread. */
void tell (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
           juce::Component* associatedComponent = nullptr);

/** A message that ends with a file's path: the sentence, then the path on a line of its
    own with its spaces unbreakable, so that a box never wraps the path. */
juce::String messageWithPath (const juce::String& sentence, const juce::File& file);

/** A text prompt: one editor and the buttons "OK" (Return) and "Annulla" (Escape). */
struct Prompt
{
    juce::String title;
    juce::String message;
    juce::String editorName;     // the editor's component name
    juce::String text;           // initial text
    juce::String editorLabel;    // shown next to the editor; empty for none
};

/** Shows the prompt asynchronously, without icon, modal with focus; calls onOk with the
    editor's text only when "OK" was pressed. Message thread. */
void prompt (const Prompt& request, std::function<void (const juce::String&)> onOk);

/** A field of a form: a text editor with its initial text, or a combo box (items not empty)
    that opens on the item `selected` (the first unless told). */
struct FormField
{
    juce::String name;      // the component name the values are read by
    juce::String label;
    juce::String text;      // initial text of a text field
    juce::StringArray items;
    int selected = 0;
};

/** A quick parameter dialog: named fields and the buttons confirm (Return) and "Annulla" (Escape). */
struct Form
{
    juce::String title;
    juce::String message;
    std::vector<FormField> fields;
    juce::String confirm;
};

/** What a confirmed form holds, by field name: a text field's text, a combo box's
    zero-based index. */
struct FormValues
{
    std::map<juce::String, juce::String> texts;
    std::map<juce::String, int> indexes;

    juce::String text (const juce::String& name) const;
    int index (const juce::String& name) const;   // -1 for no such combo box
    /** The field's text read as a number, every ',' taken as '.': text that does not start
        with a number reads as 0. */
    double number (const juce::String& name) const;

    /** The values a form opens with. */
    static FormValues initial (const Form& form);
};

/** Shows the form asynchronously as an alert window without icon, modal, deleted when
    dismissed; calls onConfirm with its values only when the confirm button (or Return) was
    pressed. Message thread. */
void form (const Form& request, std::function<void (const FormValues&)> onConfirm);

/** Where a chooser for the request starts: the initial file or folder, or the home folder
    (with the initial file's name) when the folder it lies in does not exist. */
juce::File startingPlace (const FileRequest& request);

/** Opens a chooser held by holder (a new chooser ends the one it held) and calls done with
    the chosen files, empty when cancelled. Message thread. */
void chooseFiles (std::unique_ptr<Chooser>& holder, const FileRequest& request,
                  std::function<void (const juce::Array<juce::File>&)> done);

/** Shows content (owned by the window from now on) in a dialog window titled title, on the
    panel colour, centred on centreAround, closed by Escape unless told, not resizable unless
    told, modal without blocking; the content keeps the size it has. The window is a
    theme::Dialog: Return presses the button the content marked default (and nothing in a
    dialog without one), Escape never presses a button. Returns the window. Message thread. */
juce::DialogWindow* launchWindow (std::unique_ptr<juce::Component> content, const juce::String& title,
                                  juce::Component* centreAround, bool escapeCloses = true, bool resizable = false);

/** While one exists, questions, boxes and choosers are not shown: each goes to the
    seam's functions instead, and the answers arrive asynchronously as a user's would.
    Tests install one on the message thread to answer what the program asks. */
class TestSeam
{
public:
    TestSeam();
    ~TestSeam();

    /** Returns the index of the button to press. Unset: every question gets its last
        button, as if closed. */
    std::function<int (const Question&)> answer;

    /** Returns the files to choose. Unset: every chooser is cancelled. */
    std::function<juce::Array<juce::File> (const FileRequest&)> choose;

    /** Returns true and sets the text to confirm a prompt with "OK"; unset or false:
        every prompt is dismissed with Escape. */
    std::function<bool (const Prompt&, juce::String&)> enter;

    /** Returns true, having changed the values it is given (the form's initial ones), to
        confirm a form; unset or false: every form is dismissed with Escape. */
    std::function<bool (const Form&, FormValues&)> fill;

    /** True: prompts and forms show their real window, for a test that types into it. */
    bool realForms = false;
    /** True: choosers show their real window, for a test that types into it. */
    bool realChoosers = false;

    /** Everything shown through the seam, in order. */
    std::vector<Question> questions;
    std::vector<Question> boxes;     // tell(): one button, empty button text
    std::vector<FileRequest> requests;
    std::vector<Prompt> prompts;
    std::vector<Form> forms;

    /** The seam in place, or null. */
    static TestSeam* current();

private:
    TestSeam* previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (TestSeam)
};

/** The zero-based button index for a code handed back by the box (exposed for tests). */
int indexForBoxCode (int code, int numButtons);

} // namespace vesk::dialogs
