#pragma once

#include "ui/media/CollectJob.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

class MainUi;
class Project;
struct Session;

/** The session's other ways out of the program: the marker list as a CSV file, the
    session package and the track archive as ZIP files, and the collection of every media
    file beside the session file. Each checks what it needs and says what is missing,
    asks for its file, and reports in a box. Message thread. */
class PackageActions
{
public:
    PackageActions (Project& project, MainUi& ui);
    ~PackageActions();

    /** Asks for a file and writes the marker list into it ("csv" whatever was typed). */
    void exportMarkersCsv();
    /** Asks for a ZIP and packs the whole session, or with tracksOnly the selected tracks. */
    void exportPackageDialog (bool tracksOnly);
    /** Copies the media of the clips and the video into the session's media folder (the
        one its save fills), then points the session at the copies. A shared holder keeps the job until
        its posted completion has run, whether or not this still exists. */
    void collectMedia();

    //==============================================================================
    /** The marker list: "Nome;Timecode;Secondi", then a line per marker with its name
        (";" as ",", line breaks and tabs as blanks), its time code and its seconds with
        three decimals; lines end in "\n" (written as CR LF). */
    static juce::String markerListText (const Project& project);
    /** The copies to make into target (the session's media folder): each file once, in the
        order of the clips' assets and then the video. Files are compared as what they are
        on disk (device and inode), so an asset or the video whose path reaches an ordered
        file another way (through a link) joins that order; files already inside target,
        links resolved, are left; a name taken or present in target gets "_2", "_3"...
        before its extension. */
    static std::vector<CollectItem> collectOrders (const Session& session, const juce::File& target);

private:
    void finishCollect (const std::vector<CollectItem>& done, const juce::String& error);

    Project& project;
    MainUi& ui;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PackageActions)
    JUCE_DECLARE_NON_COPYABLE (PackageActions)
};

} // namespace vesk
