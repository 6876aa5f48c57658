#include "ui/manual/ManualWindow.h"

#include "ui/look/Theme.h"
#include "ui/look/Window.h"
#include "ui/manual/ManualPages.h"

#include <dlfcn.h>

namespace vesk::manual
{

namespace
{
class ManualWindow : public theme::Window
{
public:
    explicit ManualWindow (const juce::String& title)
        : theme::Window (title, theme::colourTable.bg,
                         juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton
                             | juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, true);
        setResizeLimits (640, 420, 4000, 3000);
    }

    ~ManualWindow() override = default;

    /** Only hidden: shown again by the next command of the same language. */
    void closeButtonPressed() override { setVisible (false); }
};
} // namespace

ManualView::ManualView() : juce::WebBrowserComponent (juce::WebBrowserComponent::Options {}) {}

void ManualView::show (const juce::String& url)
{
    shown = url;
    loading = true;
    heard();
    goToURL (url);
}

bool ManualView::isSettled() const noexcept
{
    // A report on its way was sent before the last one taken; a quiet moment after the
    // load leaves none behind.
    return ! loading && juce::Time::getMillisecondCounter() - lastReport >= 300;
}

bool ManualView::pageAboutToLoad (const juce::String& url)
{
    heard();
    return juce::WebBrowserComponent::pageAboutToLoad (url);
}

void ManualView::pageFinishedLoading (const juce::String& url)
{
    heard();
    loaded = url;
    // A load of something else (the view's first empty page) does not end the one asked for.
    if (juce::URL (url).getLocalFile() == juce::URL (shown).getLocalFile())
        loading = false;
}

bool ManualView::pageLoadHadNetworkError (const juce::String&)
{
    heard();
    loading = false;
    return false;
}

void ManualView::newWindowAttemptingToLoad (const juce::String& url)
{
    heard();
    juce::WebBrowserComponent::newWindowAttemptingToLoad (url);
}

bool mayDeleteWindow (juce::DocumentWindow& window)
{
    const auto* view = dynamic_cast<ManualView*> (window.getContentComponent());
    return view == nullptr || view->isSettled();
}

bool webViewAvailable()
{
    // The libraries JUCE's web view loads itself; without either it shows nothing. They stay
    // loaded, as JUCE keeps them: GLib's libraries are not made to be unloaded.
    static const bool available = dlopen ("libgtk-3.so", RTLD_LAZY | RTLD_GLOBAL) != nullptr
                               && dlopen ("libwebkit2gtk-4.0.so", RTLD_LAZY | RTLD_GLOBAL) != nullptr;
    return available;
}

juce::File pageForWindow (const juce::String& code)
{
    const auto pages = readPages (code);
    if (! serveResource (*pages, "/").has_value() || ! webViewAvailable())
        return {};

    juce::String error;
    return unpackedPage (code, pages.get(), error);
}

std::unique_ptr<juce::DocumentWindow> createWindow (const juce::String& code, const juce::File& page)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto view = std::make_unique<ManualView>();
    view->setSize (1100, 780);
    auto* shownView = view.get();
    auto window = std::make_unique<ManualWindow> (manualLanguage (code) == "en" ? "Quillory - User manual"
                                                                                 : "Quillory - Manuale utente");
    window->setContentOwned (view.release(), true);
    shownView->show (juce::URL (page).toString (false));
    window->centreWithSize (1100, 780);
    window->setVisible (true);
    return window;
}

} // namespace vesk::manual
