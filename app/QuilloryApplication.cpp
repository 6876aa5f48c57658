/*
 * Decides at start-up between a console run and the windowed program, and carries either through
 * to the exit. initialise tries the console modes first, then requires a display, sets up the look
 * and language, and takes snapshots or opens the main window. Runs that end later keep their
 * object in a member and report through a callback to finish, which sets the return value and asks
 * the message loop to stop. shutdown then destroys whichever objects exist, in a fixed order.
 */
#include "app/QuilloryApplication.h"
#include "app/AnalysisModes.h"
#include "app/CommandLine.h"
#include "app/MidiListen.h"
#include "app/SnapshotHooks.h"
#include "model/Retire.h"
#include "selftest/SelfTest.h"
#include "selftest/VideoBench.h"
#include "ui/dialogs/Language.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeList.h"
#include "ui/main/MainComponent.h"

#include <cstdlib>
#include <iostream>

QuilloryApplication::QuilloryApplication() = default;
QuilloryApplication::~QuilloryApplication() = default;

bool QuilloryApplication::displayAvailable()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    // Tested first, so that without DISPLAY the function returns before it touches the desktop.
    if (display.isEmpty())
        return false;

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void QuilloryApplication::initialise (const juce::String& commandLine)
{
    const auto tokens = commandLine::tokenise (commandLine);
    // Console modes come before the display check, so they also run where there is no screen.
    if (runConsoleMode (tokens))
        return;

    if (! displayAvailable())
    {
        std::cerr << "Quillory: nessuno schermo disponibile (DISPLAY non impostato o non raggiungibile). "
                     "Avvia il programma da una sessione grafica."
                  << std::endl;
        finish (2);
        return;
    }

    // Installed before any component is built, since both the snapshots and the main window draw
    // with it.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    vesk::installTranslations (vesk::getLanguage());
    vesk::theme::applyStartupTheme();

    // These two modes were passed over by runConsoleMode: they build a main component, so they
    // need the display check and the look set up above.
    if (const auto match = commandLine::findMode (tokens);
        match.mode == commandLine::Mode::snapshotSettings || match.mode == commandLine::Mode::snapshotMain)
    {
        finish (commandLine::runSnapshotMode (match.mode, match.arguments (tokens, true)));
        return;
    }

    mainWindow = std::make_unique<MainWindow>();
    mainWindow->content().getImports().importFromCommandLine (tokens);
    // The hooks may call back seconds later, so the callback captures this object, which outlives
    // the window.
    commandLine::armSnapshotHooks (*mainWindow, mainWindow->content(), [this] (int returnValue) { finish (returnValue); });
}

bool QuilloryApplication::runConsoleMode (const juce::StringArray& tokens)
{
    using commandLine::Mode;
    const auto match = commandLine::findMode (tokens);

    switch (match.mode)
    {
        // The snapshot modes return false like no mode at all, which sends initialise on to its
        // display check and its own snapshot branch.
        case Mode::none:
        case Mode::snapshotSettings:
        case Mode::snapshotMain:
            return false;

        case Mode::iconsPng:
            finish (commandLine::writeIconSheet (match.arguments (tokens, true)));
            return true;

        case Mode::cues:
            finish (commandLine::listCues (match.arguments (tokens, true), std::cout));
            return true;

        case Mode::level:
            finish (commandLine::analyseLevel (match.arguments (tokens, true), std::cout));
            return true;

        case Mode::gender:
            finish (commandLine::analyseGender (match.arguments (tokens, true), std::cout));
            return true;

        case Mode::separate:
            finish (commandLine::separateStems (match.arguments (tokens, true), std::cout));
            return true;

        case Mode::selfTest:
            // Blank tokens are kept here, unlike in the other modes that pass arguments on.
            startSelfTest (match.arguments (tokens, false));
            return true;

        case Mode::araUi:
        case Mode::ara:
            // findMode already wants one token after an ARA switch; this wants three. One or two
            // end with 1, three or more print the message and end with 2.
            if (match.arguments (tokens, false).size() < 3)
            {
                finish (1);
                return true;
            }
            // No ARA host in the Linux build: the SDK is not available here.
            std::cout << "ARA non disponibile: " << "questa versione per Linux non include l'host ARA" << std::endl;
            finish (2);
            return true;

        case Mode::midiListen:
            startMidiListen();
            return true;

        case Mode::videoBench:
            startVideoBench (match.arguments (tokens, true));
            return true;
    }

    return false;
}

void QuilloryApplication::finish (int returnValue)
{
    // Set before quit, which only asks the message loop to end: the caller carries on after finish
    // and must return by itself.
    setApplicationReturnValue (returnValue);
    quit();
}

void QuilloryApplication::shutdown()
{
    // The objects go before the retired ones are released, so that whatever they retire while
    // being destroyed is freed by that call too.
    midiListen.reset();
    videoBench.reset();
    selfTest.reset();
    mainWindow.reset();
    // With no audio thread left, what is still retired goes now: a plug-in instance must
    // be freed while its module is loaded, not leaked past its unloading.
    vesk::releaseRetired();
    // The default look is a member of this object, so JUCE must stop pointing to it before it is
    // destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void QuilloryApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    // A console mode has no window, and the files named are then ignored.
    if (mainWindow != nullptr)
        mainWindow->content().getImports().importFromCommandLine (commandLine::tokenise (commandLine));
}

void QuilloryApplication::systemRequestedQuit()
{
    // With a window the session decides whether to quit; without one there is nobody to ask.
    if (mainWindow != nullptr)
        mainWindow->content().getSession().requestQuit();
    else
        quit();
}

//==============================================================================
QuilloryApplication::MainWindow::MainWindow()
    : vesk::theme::Window ("Quillory", vesk::theme::colourTable.bg, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    auto component = std::make_unique<vesk::MainComponent>();
    // The listener is set before updateWindowTitle, so the first title already reaches the window.
    component->setTitleListener ([this] (const juce::String& title) { setName (title); });
    component->updateWindowTitle();
    // The window owns the component from here on and deletes it in clearContentComponent.
    setContentOwned (component.release(), true);
    setResizable (true, true);
    setResizeLimits (1400, 700, 6000, 4000);
    centreWithSize (1440, 900);
    // The content is also the menu's model, so it has to be in place before this call.
    setMenuBar (&content());
    setVisible (true);
    setFullScreen (true);
}

QuilloryApplication::MainWindow::~MainWindow()
{
    // The menu bar lets go of its model first, because the next line deletes the component that
    // serves as it.
    setMenuBar (nullptr);
    clearContentComponent();
}

vesk::MainComponent& QuilloryApplication::MainWindow::content() const
{
    // The cast is not checked: call this only between setContentOwned in the constructor and
    // clearContentComponent in the destructor.
    return *dynamic_cast<vesk::MainComponent*> (getContentComponent());
}

void QuilloryApplication::MainWindow::closeButtonPressed()
{
    content().getSession().requestQuit();
}

void QuilloryApplication::startSelfTest (const juce::StringArray& arguments)
{
    // The tokens are joined again with spaces because SelfTest splits the line by its own rules.
    selfTest = std::make_unique<SelfTest> (SelfTest::tokenise (arguments.joinIntoString (" ")));
    selfTest->run ([this] (int failures)
    {
        if (failures == 0)
            std::cout << "TUTTO OK" << std::endl;
        else
            std::cout << "TEST FALLITI: " << failures << std::endl;
        // The return value tells only pass from fail: three failures print "TEST FALLITI: 3" and
        // still return 1.
        finish (failures == 0 ? 0 : 1);
    });
}

void QuilloryApplication::startVideoBench (const juce::StringArray& arguments)
{
    // Quote marks go; the video first, then the report file.
    juce::StringArray words;
    // A token of quote marks alone becomes empty and is dropped, so the words after it move up one
    // place.
    for (auto& argument : arguments)
        if (const auto word = argument.removeCharacters ("\""); word.isNotEmpty())
            words.add (word);
    // A missing word reads as an empty string from the array and gives an empty File; a relative
    // path is resolved against the working directory, an absolute one is kept.
    const auto fileOf = [] (const juce::String& word)
    { return word.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (word); };

    videoBench = std::make_unique<VideoBench> (fileOf (words[1]), [this] (int returnValue) { finish (returnValue); });
    videoBench->start (fileOf (words[0]), displayAvailable());
}

void QuilloryApplication::startMidiListen()
{
    midiListen = std::make_unique<commandLine::MidiListen>();
    // Only the variable's presence counts: even an empty value selects the short run.
    const bool testRun = std::getenv ("ADR_MIDI_TEST") != nullptr;
    // A start that fails never calls its callback, so the process has to be ended here.
    if (! midiListen->start (std::cout, testRun, [this] (int returnValue) { finish (returnValue); }))
        finish (1);
}
