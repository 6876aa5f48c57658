#pragma once

#include "ui/shell/QuilloryLookAndFeel.h"
#include "ui/shell/Version.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SelfTest;

/** The application object. An interactive start installs the look-and-feel and the
    interface language and opens the main window; a start without a display refuses
    cleanly instead of letting the windowing layer crash. "--selftest" runs the built-in
    self-test instead, prints one line a check and quits with 0 when all passed. */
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
    void systemRequestedQuit() override { quit(); }

    /** True when a screen can host the main window. Touching the desktop without an
        X display crashes JUCE's window code, so only the environment is read. */
    static bool displayAvailable();

    /** The main window; its content is the main component. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow();
        ~MainWindow() override;
        void closeButtonPressed() override;
    };

private:
    void startSelfTest (const juce::String& commandLine);

    vesk::theme::QuilloryLookAndFeel lookAndFeel;
    std::unique_ptr<SelfTest> selfTest;
    std::unique_ptr<MainWindow> mainWindow;
};
