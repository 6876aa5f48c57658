#pragma once

#include "base/Version.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/look/Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SelfTest;
class VideoBench;

namespace commandLine
{
struct MidiListen;
}

namespace vesk
{
class MainComponent;
}

/** The application object. A switch on the command line runs one console mode (the
    icon sheet, the built-in self-test, ...) with or without a display and ends the
    process with its return value; otherwise the start installs the look-and-feel and the
    interface language, opens the main window and hands it the files named. A window
    start without a display refuses cleanly instead of letting the windowing layer crash. */
class QuilloryApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Quillory"; }
    const juce::String getApplicationVersion() override { return vesk::applicationVersion; }
    bool moreThanOneInstanceAllowed() override { return true; }

    QuilloryApplication();
    ~QuilloryApplication() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** True when a screen can host the main window. Touching the desktop without an
        X display crashes JUCE's window code, so only the environment is read. */
    static bool displayAvailable();

    /** The main window; its content is the main component. Closing it asks the main
        component to quit; the window never closes itself. */
    class MainWindow : public vesk::theme::Window
    {
    public:
        MainWindow();
        vesk::MainComponent& content() const;
        ~MainWindow() override;
        void closeButtonPressed() override;
    };

private:
    /** Runs the console mode a switch selects; false when there is none. */
    bool runConsoleMode (const juce::StringArray& tokens);
    void startSelfTest (const juce::StringArray& arguments);
    void startVideoBench (const juce::StringArray& arguments);
    void startMidiListen();
    void finish (int returnValue);

    vesk::theme::QuilloryLookAndFeel lookAndFeel;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<SelfTest> selfTest;
    std::unique_ptr<VideoBench> videoBench;
    std::unique_ptr<commandLine::MidiListen> midiListen;
};
