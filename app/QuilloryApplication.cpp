#include "app/QuilloryApplication.h"
#include "selftest/SelfTest.h"
#include "ui/main/MainComponent.h"
#include "ui/shell/Language.h"
#include "ui/shell/Theme.h"

#include <iostream>

QuilloryApplication::QuilloryApplication() = default;
QuilloryApplication::~QuilloryApplication() = default;

bool QuilloryApplication::displayAvailable()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (display.isEmpty())
        return false;

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void QuilloryApplication::initialise (const juce::String& commandLine)
{
    if (! displayAvailable())
    {
        std::cerr << "Quillory: nessuno schermo disponibile (DISPLAY non impostato o non raggiungibile). "
                     "Avvia il programma da una sessione grafica."
                  << std::endl;
        setApplicationReturnValue (2);
        quit();
        return;
    }

    if (commandLine.contains ("--selftest"))
    {
        startSelfTest (commandLine);
        return;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    vesk::installTranslations (vesk::getLanguage());
    mainWindow = std::make_unique<MainWindow>();
}

void QuilloryApplication::shutdown()
{
    mainWindow.reset();
    selfTest.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
QuilloryApplication::MainWindow::MainWindow()
    : juce::DocumentWindow ("Quillory", vesk::theme::colourTable.bg, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    auto component = std::make_unique<vesk::MainComponent>();
    component->onTitleChanged = [this] (const juce::String& title) { setName (title); };
    component->updateWindowTitle();
    setContentOwned (component.release(), true);
    setResizable (true, true);
    setResizeLimits (1400, 700, 6000, 4000);
    centreWithSize (1440, 900);
    setVisible (true);
    setFullScreen (true);
}

QuilloryApplication::MainWindow::~MainWindow()
{
    clearContentComponent();
}

// Quitting with its questions joins with the session's life cycle; until then the
// window's close button ends the program (there is no session file to lose yet).
void QuilloryApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void QuilloryApplication::startSelfTest (const juce::String& commandLine)
{
    const auto tokens = SelfTest::tokenise (commandLine.fromFirstOccurrenceOf ("--selftest", false, false));
    selfTest = std::make_unique<SelfTest> (tokens);
    selfTest->run ([this] (int failures)
    {
        if (failures == 0)
            std::cout << "TUTTO OK" << std::endl;
        else
            std::cout << "TEST FALLITI: " << failures << std::endl;
        setApplicationReturnValue (failures == 0 ? 0 : 1);
        quit();
    });
}
