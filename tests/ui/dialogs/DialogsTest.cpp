// The one helper for questions, boxes and choosers: the real box's buttons clicked by
// mouse give the zero-based index in the order given, Escape the last one; the test seam
// answers instead of showing anything.

#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/Dialogs.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Runs the message loop for up to 3000 ms until the current modal component is an AlertWindow that
// is showing. If the time runs out it returns what it saw last, which is null when nothing modal
// is open or it is of another type, so callers check the pointer first.
juce::AlertWindow* openBox()
{
    juce::AlertWindow* box = nullptr;
    runMessageLoopUntil ([&] {
        box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return box != nullptr && box->isShowing();
    }, 3000);
    return box;
}

/** Presses Return (confirm) or Escape in the box and lets it close. */
void dismiss (juce::AlertWindow& box, bool confirm)
{
    // The peer passes a key to the component that has the focus, so the box takes it before the
    // key is sent.
    box.grabKeyboardFocus();
    box.getPeer()->handleKeyPress (juce::KeyPress (confirm ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
    runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
    runPostedMessageChain();   // the box's callback, then what it posted
}

// Finds a button by its exact text among the direct children of the box, and gives null if there
// is none. Buttons nested deeper are not searched.
juce::Button* buttonNamed (juce::Component& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}
} // namespace

TEST (Dialogs, RealBoxGivesTheIndexOfTheClickedButtonAndEscapeTheLast)
{
    QUILLORY_REQUIRE_DISPLAY()
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);   // the synthetic mouse speaks unscaled

    const juce::StringArray two { "Salva", "Annulla" };
    const juce::StringArray three { "Elimina anche l'automazione", "Solo le take", "Annulla" };

    struct Case
    {
        juce::StringArray buttons;
        int press;   // index of the button clicked, -1 for Escape
        int expected;
    };
    // Each button is clicked once in a box of two and in a box of three. Escape (-1) must give the
    // last index, so 1 for the first list and 2 for the second.
    const Case cases[] = { { two, 0, 0 }, { two, 1, 1 }, { two, -1, 1 },
                           { three, 0, 0 }, { three, 1, 1 }, { three, 2, 2 }, { three, -1, 2 } };

    for (const auto& c : cases)
    {
        const auto name = c.buttons.joinIntoString ("/") + " press " + juce::String (c.press);
        // -99 means "no answer yet". It is neither a button's index nor the -1 used above for
        // Escape.
        int answer = -99;
        dialogs::ask ({ juce::MessageBoxIconType::QuestionIcon, "Domanda", "Testo", c.buttons }, nullptr,
                      [&] (int index) { answer = index; });

        auto* box = openBox();
        ASSERT_NE (box, nullptr) << name;
        if (c.press >= 0)
        {
            // The button is looked up by its text, so the expected index follows the order of the
            // request and not the order in which the box lays its buttons out.
            auto* button = buttonNamed (*box, c.buttons[c.press]);
            ASSERT_NE (button, nullptr) << name;
            SyntheticMouse mouse;
            mouse.moveTo (*button, button->getLocalBounds().getCentre().toFloat());
            mouse.press();
            mouse.release();
        }
        else
        {
            box->grabKeyboardFocus();
            box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        }

        // The callback writes to `answer`, a local of this round, so the round waits for it before
        // going on.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return answer != -99; }, 30000)) << name;
        EXPECT_EQ (answer, c.expected) << name;
        // The next round takes whatever box is modal, so this one has to be gone first or openBox
        // could return it again.
        runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
    }
}

TEST (Dialogs, ReturnInARealBoxPressesItsDefaultButton)
{
    QUILLORY_REQUIRE_DISPLAY()

    const juce::StringArray two { "Mostra nella cartella", "Chiudi" };
    const juce::StringArray three { "Solo l'intervallo", "Tutto il video", "Annulla" };
    struct Case { juce::StringArray buttons; int defaultButton; };
    // The default is tried on the first, a middle and the last button, so a box that always
    // favoured one position would fail.
    const Case cases[] = { { two, 0 }, { two, 1 }, { three, 1 }, { three, 2 } };

    for (const auto& c : cases)
    {
        const auto name = c.buttons.joinIntoString ("/") + " default " + juce::String (c.defaultButton);
        int answer = -99;
        dialogs::Question question { juce::MessageBoxIconType::InfoIcon, "Titolo", "Testo", c.buttons };
        question.defaultButton = c.defaultButton;
        dialogs::ask (question, nullptr, [&] (int index) { answer = index; });

        auto* box = openBox();
        ASSERT_NE (box, nullptr) << name;
        // The focus the box takes when it opens or when its window is focused.
        box->grabKeyboardFocus();
        juce::Button* focused = nullptr;
        // The focus may arrive only after some messages have run. The isParentOf test rules out a
        // focused button that belongs to another window.
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            focused = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());
            return focused != nullptr && box->isParentOf (focused);
        }, 30000)) << name << ": no button of the box took the focus";
        // Checked before the key is sent: it shows that Return will act on the default button
        // because that one has the focus.
        EXPECT_EQ (focused->getButtonText(), c.buttons[c.defaultButton]) << name;
        // Sent without moving the focus again, so the key reaches the button found above.
        box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

        EXPECT_TRUE (runMessageLoopUntil ([&] { return answer != -99; }, 30000)) << name;
        EXPECT_EQ (answer, c.defaultButton) << name;
        runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
    }
}

TEST (Dialogs, RealPromptHandsBackTheTypedTextOnReturnAndNothingOnEscape)
{
    QUILLORY_REQUIRE_DISPLAY()
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    for (const bool confirm : { true, false })
    {
        // Calls are counted as well as the text kept, because on Escape the callback must not run
        // at all. That differs from ask(), which reports the last button.
        int calls = 0;
        juce::String got;
        // "ms" is the name under which the editor is found in the box, and "0.0" is the text it
        // opens with.
        dialogs::prompt ({ "Ritardo della traccia", "Messaggio", "ms", "0.0", "Millisecondi" },
                         [&] (const juce::String& text) { ++calls; got = text; });

        auto* box = openBox();
        ASSERT_NE (box, nullptr);
        auto* editor = box->getTextEditor ("ms");
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "0.0");
        EXPECT_NE (buttonNamed (*box, "OK"), nullptr);
        EXPECT_NE (buttonNamed (*box, "Annulla"), nullptr);

        // A decimal comma, to show that the prompt hands the text back as typed and leaves reading
        // the number to the caller.
        editor->setText ("12,5");
        dismiss (*box, confirm);

        EXPECT_EQ (calls, confirm ? 1 : 0);
        if (confirm)
            EXPECT_EQ (got, "12,5");
    }
}

TEST (Dialogs, TextTypedBeforeAnyMessageArrivesIsWhatThePromptAndTheFormHandBack)
{
    QUILLORY_REQUIRE_DISPLAY()

    // A busy machine: the keys reach the box before the message loop has run once.
    for (const bool isForm : { false, true })
    {
        // Marks that nothing has been handed back yet. An empty string would not do, since it
        // could also be the result of a field that lost its text.
        juce::String got = "none";
        if (isForm)
            dialogs::form ({ "Nota", "Messaggio", { { "note", "Nota", "Versione 1", {} } }, "Salva" },
                           [&] (const dialogs::FormValues& values) { got = values.text ("note"); });
        else
            dialogs::prompt ({ "Ritardo della traccia", "Messaggio", "ms", "0.0", "Millisecondi" },
                             [&] (const juce::String& text) { got = text; });

        // openBox() is not used here because it runs the message loop, and this test is about the
        // time before that. The box therefore has to be modal, with its editor in place, as soon
        // as the call returns.
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (box, nullptr);
        auto* editor = box->getTextEditor (isForm ? "note" : "ms");
        ASSERT_NE (editor, nullptr);
        // Selecting everything first makes the insertion replace the initial text, as typing over
        // it would: "0.0" or "Versione 1" becomes "12". If opening the box later reset the editor
        // or its text, the result would differ.
        editor->selectAll();
        editor->insertTextAtCaret ("12");

        dismiss (*box, true);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return got != "none"; }, 30000)) << (isForm ? "form" : "prompt");
        EXPECT_EQ (got, "12") << (isForm ? "form" : "prompt");
    }
}

TEST (Dialogs, RealFormHandsBackItsFieldsByNameOnReturnAndNothingOnEscape)
{
    QUILLORY_REQUIRE_DISPLAY()
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    // A field with a list of items becomes a combo box and one with an empty list a text editor.
    // The last number of "what" is the item chosen at the start, here "Tracce"; "shape" gives none
    // and opens on its first item.
    const dialogs::Form request { "Crossfade", "Messaggio",
                                  { { "len", "Durata (ms)", "30", {} }, { "shape", "Forma", {}, { "Automatica", "Lineare", "Potenza" } },
                                    { "what", "Cosa", {}, { "Clip", "Tracce" }, 1 } },
                                  "Applica" };
    EXPECT_EQ (dialogs::FormValues::initial (request).index ("what"), 1) << "a combo box opens on its chosen item";
    for (const bool confirm : { true, false })
    {
        int calls = 0;
        dialogs::FormValues got;
        dialogs::form (request, [&] (const dialogs::FormValues& values) { ++calls; got = values; });

        auto* box = openBox();
        ASSERT_NE (box, nullptr);
        auto* editor = box->getTextEditor ("len");
        auto* combo = box->getComboBoxComponent ("shape");
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (combo, nullptr);
        EXPECT_EQ (editor->getText(), "30");
        EXPECT_EQ (combo->getSelectedItemIndex(), 0);
        ASSERT_NE (box->getComboBoxComponent ("what"), nullptr);
        EXPECT_EQ (box->getComboBoxComponent ("what")->getSelectedItemIndex(), 1);
        EXPECT_NE (buttonNamed (*box, "Applica"), nullptr);
        EXPECT_NE (buttonNamed (*box, "Annulla"), nullptr);

        // The text comes back unchanged, while number() reads the comma as a decimal point and
        // stops at the unit: "2,5 ms" gives 2.5.
        editor->setText ("2,5 ms");
        combo->setSelectedItemIndex (2);
        dismiss (*box, confirm);

        EXPECT_EQ (calls, confirm ? 1 : 0);
        if (confirm)
        {
            EXPECT_EQ (got.text ("len"), "2,5 ms");
            EXPECT_DOUBLE_EQ (got.number ("len"), 2.5);
            EXPECT_EQ (got.index ("shape"), 2);
            // This combo box was not touched, so its initial choice must come back along with the
            // edited fields.
            EXPECT_EQ (got.index ("what"), 1);
        }
    }

    // Text that does not start with a number reads as 0.
    dialogs::FormValues typed;
    // The values can be filled in without a box. "circa 30" does contain a number, but not at the
    // start, so it counts as 0 and not as 30.
    typed.texts["len"] = "circa 30";
    EXPECT_EQ (typed.number ("len"), 0.0);
}

TEST (Dialogs, SeamAnswersAsynchronouslyAndRecordsWhatWasShown)
{
    // While this object exists, questions, boxes and file requests are recorded in it and answered
    // by its functions, and no window opens.
    dialogs::TestSeam seam;
    // Answers by text: "No" is at index 1 of the three buttons, which is the answer expected
    // below.
    seam.answer = [] (const dialogs::Question& q) { return q.buttons.indexOf ("No"); };
    seam.choose = [] (const dialogs::FileRequest& r) { return juce::Array<juce::File> { r.initial.getChildFile ("a.wav") }; };

    int answer = -1;
    dialogs::ask ({ juce::MessageBoxIconType::QuestionIcon, "T", "M", { "Si", "No", "Annulla" } }, nullptr,
                  [&] (int index) { answer = index; });
    // No message has run since ask(), so the callback must not have been called yet. Code that
    // worked only with an immediate answer would show up here.
    EXPECT_EQ (answer, -1) << "the answer comes later, as a user's would";

    dialogs::tell (juce::MessageBoxIconType::WarningIcon, "Quillory", "Attenzione");

    // The caller keeps the chooser alive through this pointer. The seam creates none, so it stays
    // null.
    std::unique_ptr<dialogs::Chooser> holder;
    juce::Array<juce::File> chosen;
    dialogs::chooseFiles (holder, { "Apri", juce::File ("/tmp"), "*.wav" }, [&] (const juce::Array<juce::File>& f) { chosen = f; });

    // The question and the file request are answered separately, so the wait ends only when both
    // results are in.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return answer != -1 && ! chosen.isEmpty(); }, 30000));
    EXPECT_EQ (answer, 1);
    EXPECT_EQ (chosen[0], juce::File ("/tmp/a.wav"));
    EXPECT_EQ (holder, nullptr) << "no real chooser while the seam stands";
    // tell() is recorded under boxes and ask() under questions, so each list holds exactly one
    // entry.
    ASSERT_EQ (seam.boxes.size(), 1u);
    EXPECT_EQ (seam.boxes[0].message, "Attenzione");
    ASSERT_EQ (seam.questions.size(), 1u);
    EXPECT_EQ (seam.questions[0].title, "T");

    // Without an answer function a question gets its last button, as if closed.
    seam.answer = nullptr;
    dialogs::ask ({ juce::MessageBoxIconType::QuestionIcon, "T", "M", { "Si", "No" } }, nullptr, [&] (int index) { answer = index; });
    // `answer` still holds 1 from the first question, which is also the value expected now.
    // Without this reset the wait would end at once on the old value. It may follow ask() because
    // the answer only comes once messages run.
    answer = -1;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return answer != -1; }, 30000));
    EXPECT_EQ (answer, 1);
}

// A launched dialog's content keeps its own size, fixed or resizable, centred on its
// owner or on the screen; the window holds the content alone (the frame is the system's).
TEST (Dialogs, LaunchedWindowKeepsTheSizeOfItsContent)
{
    QUILLORY_REQUIRE_DISPLAY()
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    juce::Component owner;
    owner.setBounds (100, 80, 1200, 800);
    OnDesktop shown (owner);

    struct Case
    {
        int width, height;
        bool resizable;
        juce::Component* centreAround;
    };
    // A resizable and a fixed window around an owner, and one with no owner, for which only size,
    // resizing and modality are checked.
    for (const auto& c : { Case { 760, 560, true, &owner }, Case { 520, 646, false, &owner }, Case { 300, 200, false, nullptr } })
    {
        const auto name = juce::String (c.width) + " x " + juce::String (c.height) + (c.resizable ? " resizable" : "");
        auto content = std::make_unique<juce::Component>();
        content->setSize (c.width, c.height);
        // The window takes over the content. The SafePointer turns null when the window is
        // deleted, which is how the end of the round notices it.
        juce::Component::SafePointer<juce::DialogWindow> window (dialogs::launchWindow (std::move (content), "Prova", c.centreAround, true, c.resizable));
        ASSERT_NE (window.getComponent(), nullptr) << name;
        ASSERT_TRUE (runPostedMessageChain());

        // The content starts at (0, 0) and is as large as the window, so a title bar or border
        // drawn inside the window would fail here.
        EXPECT_EQ (window->getContentComponent()->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height)) << name;
        EXPECT_EQ (window->getWidth(), c.width) << name;
        EXPECT_EQ (window->getHeight(), c.height) << name;
        EXPECT_EQ (window->isResizable(), c.resizable) << name;
        EXPECT_TRUE (window->isCurrentlyModal()) << name;
        // Centred on the owner, unless that would put it past the edge of the display.
        const auto centred = window->getBounds().withCentre (owner.getScreenBounds().getCentre());
        // With the owner where it was placed, its centre is (700, 480), so the 760 x 560 window
        // belongs at (320, 200) and reaches (1080, 760). On a display too small for that the
        // window may be moved, and the position is not checked.
        if (c.centreAround != nullptr && juce::Desktop::getInstance().getDisplays().getTotalBounds (true).contains (centred))
            EXPECT_EQ (window->getBounds(), centred) << name;

        // The window is deleted some messages later and not within this call, so the loop runs
        // until the pointer is null.
        window->exitModalState (0);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return window == nullptr; }, 30000)) << name << ": deleted when dismissed";
    }
}

// Many desktops have no Desktop folder: a chooser whose starting folder is missing starts in
// the home folder, keeping the file name a save offers; the request the seam records says so.
TEST (Dialogs, ChoosersStartInAFolderThatExists)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto there = test::scratchFolder().getChildFile ("chooser-start");
    ASSERT_TRUE (there.createDirectory());
    const auto file = there.getChildFile ("mix.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    // Never created, so it stands for the missing folder in the cases below.
    const auto missing = there.getChildFile ("Scrivania");

    using B = juce::FileBrowserComponent;
    // Saving and opening both select files, and the third combination opens folders. The mode
    // matters because only a save has a file name to keep.
    const int save = B::saveMode | B::canSelectFiles, open = B::openMode | B::canSelectFiles,
              folder = B::openMode | B::canSelectDirectories;
    struct Case { const char* name; juce::File initial; int flags; juce::File expected; };
    // A save into a missing folder moves to the home folder and keeps "new.csv". An open or a
    // folder choice there starts in the home folder itself. An empty file stays empty, so no
    // starting place is made up when none was given.
    const Case cases[] = {
        { "save into an existing folder", there.getChildFile ("new.csv"), save, there.getChildFile ("new.csv") },
        { "save into a missing folder", missing.getChildFile ("new.csv"), save, home.getChildFile ("new.csv") },
        { "open an existing file", file, open, file },
        { "open in an existing folder", there, open, there },
        { "open in a missing folder", missing, open, home },
        { "folder from a missing folder", missing, folder, home },
        { "folder from an existing one", there, folder, there },
        { "no starting place", juce::File(), open, juce::File() },
    };
    for (const auto& c : cases)
    {
        dialogs::FileRequest request;
        request.initial = c.initial;
        request.flags = c.flags;
        EXPECT_EQ (dialogs::startingPlace (request), c.expected) << c.name;

        // A new seam for each case, so the single recorded request is the one just made.
        dialogs::TestSeam seam;
        std::unique_ptr<dialogs::Chooser> holder;
        // The callback may be null, as nobody here needs the result; what counts is that the
        // recorded request already holds the corrected place.
        dialogs::chooseFiles (holder, request, nullptr);
        ASSERT_EQ (seam.requests.size(), 1u);
        EXPECT_EQ (seam.requests[0].initial, c.expected) << c.name;
        // Whatever the call posted runs now, while the seam and the holder still exist.
        ASSERT_TRUE (runPostedMessageChain());
    }
}
