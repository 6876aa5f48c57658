#pragma once

#include "base/JobLauncher.h"

#include <memory>
#include <mutex>

namespace vesk
{

class Project;

/** The autosave's writer. The message thread only takes a copy of the session
    (ProjectFiles::copyForSave); the text, the file and its rename run on the project job pool.
    The copy takes the target's name in one rename, as a save does, and the note then
    takes the path the session had when the copy was taken: both come from one moment.

    A write never lands over a newer one: a copy taken later makes every earlier write
    that has not landed yet drop out. Nothing lands once the session has been replaced
    (the check and the rename run under the project's generation gate) or once stop() has
    returned. A write that drops out leaves no temporary file.

    write(), stop() and the destructor: message thread. The rest: any thread. */
class AutosaveWriter
{
public:
    explicit AutosaveWriter (Project& project);
    /** Stops and waits for the writes under way to end. */
    ~AutosaveWriter();

    /** Takes a copy of the session as it is now and writes it to copyFile (creating its
        folder), then the session's full path (empty while untitled) to noteFile. A
        failure is silent: the earlier files stay. */
    void write (const juce::File& copyFile, const juce::File& noteFile);

    /** No write lands once this returns (a rename under way is waited for); later calls
        of write() do nothing. */
    void stop();

    /** Writes whose job has not ended yet. */
    int running() const { return jobs.running(); }

private:
    struct State
    {
        std::mutex fileLock;   // one write at a time touches the files
        mutable std::mutex lock;
        juce::uint64 newest = 0;   // the number of the newest copy taken
        bool stopped = false;
    };

    Project& project;
    std::shared_ptr<State> state = std::make_shared<State>();
    JobLauncher jobs;

    JUCE_DECLARE_NON_COPYABLE (AutosaveWriter)
};

} // namespace vesk
