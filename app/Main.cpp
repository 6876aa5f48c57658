/*
 * Runs the process either as the program or as the web view's child, which is tied to its parent
 * first.
 */
#include "app/QuilloryApplication.h"
#include "app/WebViewChild.h"

JUCE_CREATE_APPLICATION_DEFINE (QuilloryApplication)

int main (int argc, char* argv[])
{
    if (webViewChild::isChild (argc, argv))
        webViewChild::endWithParent();

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
