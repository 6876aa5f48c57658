/*
 * Turns a folder of recorded audio files into a list of takes to place on the session's cues.
 * scanFolder walks the folder, has parseFileName interpret the names, adds the time stamp from the
 * file's metadata, then sorts the takes and merges copies. makePlan takes such a list, finds the
 * cue by number, skips files that clash with it or are already placed, and chooses a track and a
 * start for the rest. The scan does not touch the project, while makePlan may add tracks to it and
 * reports what it skipped as messages.
 */
#include "adr/TakeImport.h"
#include "base/Plural.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>

namespace vesk::takes
{

namespace
{
constexpr int maxFilesLooked = 20000;
constexpr auto audioExtensions = "wav;aif;aiff;flac";

struct Patterns
{
    static constexpr auto flags = std::regex::ECMAScript | std::regex::optimize;
    // The character before "cue" must not be a letter, so "rescue12" does not match. The 0* takes
    // the leading zeros: "cue_012" captures 12, while "cue000" still captures one 0, which
    // parseFileName refuses.
    std::regex cue { "(?:^|[^A-Za-z])cue[ _-]*0*([0-9]+)", flags | std::regex::icase };
    // The separator after the digits is required: "12_MARIO" has a leading number, "12MARIO" has
    // none.
    std::regex leadingNumber { "^0*([0-9]+)[ _-]+", flags };
    // The lookahead wants the end or a separator after the digits without consuming it, so "_t3"
    // is a take and "_t3b" is not.
    std::regex take { "(?:^|[ _-])(?:take|t)[ _-]*0*([0-9]+)(?=$|[ _.-])", flags | std::regex::icase };
    std::regex best { "(?:^|[ _-])best(?=$|[ _.-])", flags | std::regex::icase };
};

const Patterns& patterns()
{
    // Compiling a regex is costly and parseFileName runs once per file, so one set is shared by
    // all calls.
    static const Patterns compiled;   // thread-safe one-time initialisation
    return compiled;
}

/** The digits of a match group; -1 when they do not fit an int. */
int groupNumber (const std::ssub_match& group)
{
    long long value = 0;
    for (auto c : group.str())
    {
        // The range is checked after each digit, so value cannot overflow a long long however long
        // the number is. 2147483648 is the first to give -1.
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return -1;
    }
    return (int) value;
}

juce::String fromBytes (const std::string& bytes)
{
    // The regexes work on the UTF-8 bytes of the name, so their pieces must be decoded as UTF-8
    // again for accented letters to survive.
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

bool isSceneTag (const juce::String& word)
{
    // "sc04" is a scene tag; a bare "sc" is too short, and "scala" has letters after the prefix.
    return word.length() > 2 && word.substring (0, 2).equalsIgnoreCase ("sc")
           && word.substring (2).containsOnly ("0123456789");
}

// Cleans the piece of a name between the cue number and the take. "_MARIO_ROSSI_sc04" becomes the
// words MARIO, ROSSI and sc04; scene tags are dropped from the end only, giving "MARIO ROSSI".
// Nothing but separators and tags gives an empty string, which makePlan takes as no character
// stated.
juce::String characterFrom (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text.replaceCharacter ('_', ' ').trim().trimCharactersAtStart ("-: ").trimCharactersAtEnd ("-: "),
                                                " ", {});
    words.removeEmptyStrings();
    while (! words.isEmpty() && isSceneTag (words[words.size() - 1]))
        words.remove (words.size() - 1);
    return words.joinIntoString (" ").trim();
}

// The name under which scanFolder recognises copies of a take: without extension, case or best
// mark. "12_MARIO_t3_best.wav" and "12_mario_t3.aif" both give "12_mario_t3" and so merge.
juce::String baseName (const juce::File& file)
{
    return file.getFileNameWithoutExtension().toLowerCase().replace ("_best", {}).replace ("-best", {}).replace (" best", {});
}

// Depth of a file counted in separators, used to prefer the copy nearest the scanned folder. Only
// the comparison between two files matters, not the number itself.
int pathComponents (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto separator = juce::File::getSeparatorChar();
    int count = 0;
    for (auto c : path)
        if (c == separator)
            ++count;
    return count;
}

/** The character as compared between a name and a cue: lower-case letters and digits. */
juce::String characterKey (const juce::String& character)
{
    // Spaces, punctuation and accented letters drop out on both sides, so "Dr. Rossi" and
    // "dr_rossi" both compare as "drrossi".
    return character.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789");
}

// The first cue with this number, or null. The pointer goes into the session's own list, so it
// must not be kept across a change to the project.
const AdrCue* cueNumbered (const Project& project, int number)
{
    for (auto& cue : project.session().adrCues)
        if (cue.number == number)
            return &cue;
    return nullptr;
}

// True when a clip of this same cue already plays this same file, which lets an import be repeated
// without doubling takes. The same file under another cue does not count.
bool alreadyPresent (const Project& project, int cueId, const juce::File& file)
{
    for (auto& track : project.session().tracks)
        for (auto& clip : track.clips)
            if (clip.cueId == cueId && clip.asset != nullptr && clip.asset->file == file)
                return true;
    return false;
}

// Finds a track for the cue, from the most to the least specific choice: the character's own
// track, one newly added for that character, the selected ADR target, the current track, and last
// a new track. It can change the project, so makePlan calls it only for files it is going to
// place.
int targetTrack (Project& project, const AdrCue& cue)
{
    int track = project.cues().trackForCharacter (cue);
    if (track < 0 && cue.character.trim().isNotEmpty() && project.tracks().addCharacterTracks ({ cue }) > 0)
        track = project.cues().trackForCharacter (cue);
    if (track >= 0)
        return track;
    if (project.findTrack (project.selection().adrTargetTrack) != nullptr)
        return project.selection().adrTargetTrack;
    if (project.findTrack (project.selection().currentTrack) != nullptr)
        return project.selection().currentTrack;
    return project.tracks().addTrack();
}
} // namespace

//==============================================================================
bool parseFileName (const juce::String& name, FoundFile& found)
{
    // "12_MARIO_sc04_t3" has no "cue", so the leading number matches "12_" and the rest is
    // "MARIO_sc04_t3". The take matches "_t3" at 10, leaving "MARIO_sc04" and so the character
    // MARIO.
    const auto& p = patterns();
    const std::string whole = name.toStdString();

    std::smatch match;
    // The word "cue" wins over a leading number: "03_cue12" is cue 12. On a false return found is
    // left untouched.
    if (! std::regex_search (whole, match, p.cue) && ! std::regex_search (whole, match, p.leadingNumber))
        return false;

    const int number = groupNumber (match[1]);
    if (number < 1)
        return false;

    found.cueNumber = number;
    const std::string rest = whole.substr ((size_t) (match.position (0) + match.length (0)));

    found.take = 1;
    size_t stop = rest.size();
    std::smatch takeMatch;
    const bool hasTake = std::regex_search (rest, takeMatch, p.take);
    if (hasTake)
    {
        // A take of 0, or one too long for an int (-1), becomes take 1.
        found.take = std::max (1, groupNumber (takeMatch[1]));
        stop = (size_t) takeMatch.position (0);
    }

    // The mark is looked for in the whole name, since it may stand before the cue number. Without
    // a take it also ends the character: in "12_MARIO_best" the rest "MARIO_best" is cut at 5.
    found.best = std::regex_search (whole, p.best);
    if (! hasTake && found.best)
    {
        std::smatch bestMatch;
        if (std::regex_search (rest, bestMatch, p.best))
            stop = (size_t) bestMatch.position (0);
    }

    found.character = characterFrom (fromBytes (rest.substr (0, stop)));
    return true;
}

std::vector<FoundFile> scanFolder (juce::AudioFormatManager& formats, const juce::File& folder, int& merged, int maxDepth)
{
    merged = 0;
    std::vector<FoundFile> found;

    // std::filesystem reads the kind of each entry from the directory itself, where JUCE's
    // iterator asks the file system about every file; links to folders are not followed.
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator walk (folder.getFullPathName().toStdString(), fs::directory_options::skip_permission_denied,
                                           error);
    int looked = 0;
    // A folder that cannot be opened sets error at once and gives an empty list; an error later in
    // the walk ends it with the takes found so far.
    for (; ! error && walk != fs::recursive_directory_iterator(); walk.increment (error))
    {
        std::error_code kindError;
        if (! walk->is_regular_file (kindError))
            continue;

        const auto path = walk->path().string();
        const juce::File file (juce::String::fromUTF8 (path.data(), (int) path.size()));
        // Extensions in any case, as on the systems whose file names ignore case.
        if (! file.hasFileExtension (audioExtensions))
            continue;
        // Audio files are counted before the name and depth checks, so the files skipped below
        // also use up the limit.
        if (++looked > maxFilesLooked)
            break;

        // macOS writes "._" companions that bear the audio extension but hold no audio. Files
        // directly in the folder have depth 0, so a maxDepth of 0 keeps just those.
        if (file.getFileName().startsWith ("._") || walk.depth() > maxDepth)
            continue;

        FoundFile take;
        take.file = file;
        if (! parseFileName (file.getFileNameWithoutExtension(), take))
            continue;

        // Buffered: the readers take the header in many small reads.
        std::unique_ptr<juce::AudioFormatReader> reader;
        if (auto stream = file.createInputStream())
            reader.reset (formats.createReaderFor (std::make_unique<juce::BufferedInputStream> (stream.release(), 4096, true)));
        if (reader == nullptr)
            continue;

        // The Broadcast-WAV reference counts samples since midnight: 172800000 at 48000 Hz is 3600
        // seconds. Without one timeRef stays -1, which the sort and makePlan read as no stamp.
        const auto reference = reader->metadataValues[juce::WavAudioFormat::bwavTimeReference];
        if (reference.isNotEmpty() && reader->sampleRate > 0.0)
            take.timeRef = (double) reference.getLargeIntValue() / reader->sampleRate;
        found.push_back (std::move (take));
    }

    // The base name and depth are worked out once per file, so that the sort does not rebuild
    // strings at each comparison.
    struct Keyed
    {
        FoundFile file;
        juce::String base;
        int components;
    };
    std::vector<Keyed> keyed;
    keyed.reserve (found.size());
    for (auto& f : found)
        keyed.push_back ({ f, baseName (f.file), pathComponents (f.file) });

    // Copies of a take become neighbours, the one to keep first: stamped before unstamped, then
    // nearest the folder. The full path as last key makes the result independent of the order in
    // which the directory lists its files.
    std::sort (keyed.begin(), keyed.end(), [] (const Keyed& a, const Keyed& b)
    {
        if (a.file.cueNumber != b.file.cueNumber)
            return a.file.cueNumber < b.file.cueNumber;
        if (a.file.take != b.file.take)
            return a.file.take < b.file.take;
        if (a.base != b.base)
            return a.base < b.base;
        const bool aStamped = a.file.timeRef >= 0.0, bStamped = b.file.timeRef >= 0.0;
        if (aStamped != bStamped)
            return aStamped;
        if (a.components != b.components)
            return a.components < b.components;
        return a.file.file.getFullPathName() < b.file.file.getFullPathName();
    });

    std::vector<FoundFile> kept;
    const Keyed* last = nullptr;
    for (auto& k : keyed)
    {
        // last is the kept copy of the current run and points into keyed, which must not change
        // during this loop. A best mark on a dropped copy passes to the kept one.
        if (last != nullptr && k.file.cueNumber == last->file.cueNumber && k.file.take == last->file.take && k.base == last->base)
        {
            ++merged;
            kept.back().best = kept.back().best || k.file.best;
            continue;
        }
        kept.push_back (k.file);
        last = &k;
    }
    return kept;
}

int countWithCue (const Project& project, const std::vector<FoundFile>& files)
{
    return (int) std::count_if (files.begin(), files.end(),
                                [&project] (const FoundFile& f) { return cueNumbered (project, f.cueNumber) != nullptr; });
}

Plan makePlan (Project& project, const std::vector<FoundFile>& files, double fallbackRate)
{
    Plan plan;
    const double rate = project.session().sampleRate > 0.0 ? project.session().sampleRate : fallbackRate;

    int withoutCue = 0, mismatched = 0, present = 0;
    juce::String firstWithoutCue;
    std::set<int> served;

    for (auto& f : files)
    {
        const auto* found = cueNumbered (project, f.cueNumber);
        if (found == nullptr)
        {
            if (withoutCue++ == 0)
                firstWithoutCue = f.file.getFileName();
            continue;
        }

        // Tracks added below may move the cues' storage: work on a copy.
        const AdrCue cue = *found;
        const auto cueCharacter = cue.character.trim();
        // A clash needs a character on both sides; a file or a cue without one is matched by
        // number alone.
        if (f.character.isNotEmpty() && cueCharacter.isNotEmpty() && characterKey (f.character) != characterKey (cueCharacter))
        {
            ++mismatched;
            continue;
        }

        if (alreadyPresent (project, cue.id, f.file))
        {
            ++present;
            continue;
        }

        ProjectCues::TakeFile entry;
        entry.trackId = targetTrack (project, cue);
        entry.file = f.file;
        // A stamped file goes to its recorded time relative to the session start: 3610 s with
        // tcStart 3600 at 48000 Hz gives sample 480000. An unstamped one goes to the cue's in
        // point.
        entry.start = f.timeRef >= 0.0 ? (juce::int64) std::llround ((f.timeRef - project.settings().tcStart) * rate) : cue.in;
        entry.cueId = cue.id;
        entry.takeNo = f.take;
        entry.best = f.best;
        plan.files.push_back (entry);
        // A set, because several takes can serve one cue and cueCount counts cues, not files.
        served.insert (cue.id);
    }

    plan.cueCount = (int) served.size();
    // Both forms of the message end inside an open bracket, which the first file name and ")."
    // then close.
    if (withoutCue > 0)
        plan.messages.add (counted (withoutCue, TRANS (" file non ha un cue con quel numero nella sessione ("),
                                   TRANS (" file non hanno un cue con quel numero nella sessione (primo: "))
                           + firstWithoutCue + ").");
    if (mismatched > 0)
        plan.messages.add (counted (mismatched, TRANS (" file ha un personaggio diverso da quello del cue ed e' stato saltato."),
                                    TRANS (" file hanno un personaggio diverso da quello del cue e sono stati saltati.")));
    if (present > 0)
        plan.messages.add (counted (present, TRANS (" take era gia' nella sessione."), TRANS (" take erano gia' nella sessione.")));
    return plan;
}

} // namespace vesk::takes
