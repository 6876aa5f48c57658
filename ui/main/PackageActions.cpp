#include "ui/main/PackageActions.h"
#include "base/ChildFile.h"
#include "base/Plural.h"
#include "base/RegularFile.h"

#include "model/Project.h"
#include "ui/main/FileRequests.h"
#include "ui/main/MainUi.h"

#include <map>
#include <memory>
#include <set>

#include <cstdlib>

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<PackageActions>;

/** The file's path with every link on the way resolved; empty when nothing is there. */
juce::String realPathOf (const juce::File& file)
{
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    const auto real = juce::String::fromUTF8 (resolved);
    std::free (resolved);
    return real;
}

/** True when file's path lies inside folder at any depth, or the file does once the links
    on the way are resolved (the folder reached through a link, say). */
bool liesInside (const juce::File& file, const juce::File& folder)
{
    if (file.isAChildOf (folder))
        return true;
    const auto realFile = realPathOf (file), realFolder = realPathOf (folder);
    return realFile.isNotEmpty() && realFolder.isNotEmpty() && juce::File (realFile).isAChildOf (juce::File (realFolder));
}

/** Replaces the file's content with text, line ends as CR LF, only when all of it was
    written: the old content stays otherwise. */
bool writeWholeText (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.writeText (text, false, false, "\r\n"))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

} // namespace

PackageActions::PackageActions (Project& p, MainUi& u) : project (p), ui (u)
{
}

PackageActions::~PackageActions() = default;

//==============================================================================
juce::String PackageActions::markerListText (const Project& p)
{
    const auto& format = p.timecodeFormat();
    juce::String text ("Nome;Timecode;Secondi\n");
    for (const auto& marker : p.session().markers)
    {
        const double seconds = (double) marker.pos / p.getSampleRate();
        // A line break or a tab in a name would split its line.
        text << marker.name.replace (";", ",").replaceCharacters ("\r\n\t", "   ") << ";"
             << secondsToTimecode (seconds + p.settings().tcStart, format) << ";" << juce::String (seconds, 3) << "\n";
    }
    return text;
}

void PackageActions::exportMarkersCsv()
{
    const auto name = project.file() == juce::File() ? juce::String ("Marker")
                                                          : project.file().getFileNameWithoutExtension() + "_marker";
    ui.chooseFiles (saveRequest (TRANS ("Esporta elenco marker"), name, "csv"),
                    [weak = Weak (this)] (const juce::Array<juce::File>& chosen) {
        if (weak == nullptr || ! choseAFile (chosen))
            return;
        if (! writeWholeText (withExtension (chosen.getFirst(), "csv"), markerListText (weak->project)))
            weak->ui.warn (TRANS ("Impossibile scrivere il file."));
    });
}

//==============================================================================
void PackageActions::exportPackageDialog (bool tracksOnly)
{
    std::vector<int> ids;
    if (tracksOnly)
    {
        ids = project.selector().selectedTrackIds();
        if (ids.empty())
        {
            ui.warn (TRANS ("Seleziona almeno una traccia."));
            return;
        }
    }

    const auto base = (project.file() == juce::File() ? TRANS ("Sessione") : project.file().getFileNameWithoutExtension())
                    + (tracksOnly ? "_tracce" : "_pacchetto");
    const auto title = tracksOnly ? TRANS ("Salva l'archivio delle tracce") : TRANS ("Salva il pacchetto della sessione");

    ui.chooseFiles (saveRequest (title, base, "zip"), [weak = Weak (this), ids, tracksOnly] (const juce::Array<juce::File>& chosen) {
        if (weak == nullptr || ! choseAFile (chosen))
            return;

        const auto zip = withExtension (chosen.getFirst(), "zip");
        weak->project.files().exportPackage (zip, ids, [weak, zip, tracksOnly] (const juce::String& error) {
            if (weak == nullptr)
                return;
            if (error.isNotEmpty())
            {
                weak->ui.warn (error);
                return;
            }
            weak->ui.tell (juce::MessageBoxIconType::InfoIcon,
                           tracksOnly ? TRANS ("Archivio delle tracce") : TRANS ("Pacchetto della sessione"),
                           TRANS ("Creato ") + zip.getFullPathName()
                               + TRANS (". Dentro ci sono la sessione e tutti i file audio: si estrae e si apre il file session.qly."));
        });
    });
}

//==============================================================================
std::vector<CollectItem> PackageActions::collectOrders (const Session& session, const juce::File& target)
{
    std::vector<CollectItem> orders;
    std::set<const Asset*> seen;
    // Files are told apart by what they are on disk, so two paths to one file (a link on the
    // way) make one copy; a file that cannot be looked at goes by its path.
    std::map<FileIdentity, size_t> orderOfFile;
    std::map<juce::String, size_t> orderOfPath;
    std::set<juce::String> usedNames;

    const auto add = [&] (std::shared_ptr<Asset> asset, std::shared_ptr<VideoAsset> video, const juce::File& file) {
        if (file == juce::File() || liesInside (file, target))
            return;

        FileIdentity identity;
        const bool known = fileIdentity (file, identity);
        const auto taken = known ? orderOfFile.find (identity) : orderOfFile.end();
        const auto takenPath = known ? orderOfPath.end() : orderOfPath.find (file.getFullPathName());
        if (taken != orderOfFile.end() || takenPath != orderOfPath.end())
        {
            // Everything on this file follows the one copy: a film that is also the guide
            // audio's file, or another asset that reached the file by another path.
            auto& order = orders[taken != orderOfFile.end() ? taken->second : takenPath->second];
            if (video != nullptr && order.video == nullptr)
                order.video = std::move (video);
            if (asset != nullptr)
                order.sameFile.push_back (std::move (asset));
            return;
        }

        auto name = file.getFileName();
        for (int n = 2; usedNames.count (name) > 0 || childFile (target, name).exists(); ++n)
            name = file.getFileNameWithoutExtension() + "_" + juce::String (n) + file.getFileExtension();
        usedNames.insert (name);
        if (known)
            orderOfFile[identity] = orders.size();
        else
            orderOfPath[file.getFullPathName()] = orders.size();
        orders.push_back ({ std::move (asset), std::move (video), file, childFile (target, name), {} });
    };

    for (const auto& track : session.tracks)
        for (const auto& clip : track.clips)
            if (clip.asset != nullptr && seen.insert (clip.asset.get()).second)
                add (clip.asset, nullptr, clip.asset->file);

    if (session.video != nullptr)
        add (nullptr, session.video, session.video->file);

    return orders;
}

void PackageActions::collectMedia()
{
    if (project.file() == juce::File())
    {
        ui.warn (TRANS ("Salva prima la sessione: i media vengono raccolti in una cartella accanto al file di sessione."));
        return;
    }

    // The save keeps what lies in this folder: collecting anywhere else would copy
    // everything a second time at the next save.
    const auto target = ProjectFiles::mediaFolderFor (project.file());
    target.createDirectory();

    auto orders = collectOrders (project.session(), target);
    if (orders.empty())
    {
        ui.warn (TRANS ("Tutti i media si trovano gia' nella cartella del progetto."));
        return;
    }

    // The job keeps its holder through its completion, and the posted completion lets
    // it go: the job lives until then, also when this has gone.
    auto holder = std::make_shared<std::unique_ptr<CollectJob>>();
    *holder = makeCollectJob (
        std::move (orders), [weak = Weak (this), holder] (std::vector<CollectItem> done, const juce::String& error) {
            juce::MessageManager::callAsync ([weak, holder, done = std::move (done), error] {
                if (weak != nullptr)
                    weak->finishCollect (done, error);
                holder->reset();
            });
        });
    (*holder)->launch();
}

void PackageActions::finishCollect (const std::vector<CollectItem>& done, const juce::String& error)
{
    if (error.isNotEmpty())
    {
        ui.warn (error);
        return;
    }

    std::vector<ProjectFiles::MediaMove> moves;
    moves.reserve (done.size());
    for (const auto& item : done)
    {
        moves.push_back ({ item.asset, item.video, item.destination });
        for (const auto& asset : item.sameFile)
            moves.push_back ({ asset, nullptr, item.destination });
    }
    project.files().moveMediaFiles (moves);

    ui.tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Media raccolti"),
             counted ((int) done.size(),
                      TRANS (" file copiato nella cartella del progetto.\nSalva la sessione per mantenere il nuovo collegamento."),
                      TRANS (" file copiati nella cartella del progetto.\nSalva la sessione per mantenere i nuovi collegamenti.")));
}

} // namespace vesk
