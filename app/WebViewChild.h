#pragma once

/** JUCE's web view runs WebKitGTK in a child process: the program itself, started again
    with "--juce-gtkwebkitfork-child". That child ends only when told to, and once the
    program's end of its pipe is closed it spins on the end of the pipe for ever, holding
    what it inherited from the program (its JACK client's sockets among them). */
namespace webViewChild
{

/** True when the arguments start the web view's child. */
bool isChild (int argc, const char* const* argv);

/** Makes the child end with the program that started it, however that ends: the system
    kills it when its parent dies, and it ends at once when the parent has died already
    (it is then no longer the program). Called first thing in main, in the child only. */
void endWithParent();

} // namespace webViewChild
