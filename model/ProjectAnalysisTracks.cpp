/*
 * Turns the results of voice and stem analysis into new tracks and clips. Both entry points make
 * the whole batch one edit, create the role tracks once for each source track, and file them in a
 * map under its id so that further clips from that track land on the same ones. New clips sit at
 * the time of their source, whose original can be muted if its track is editable. Tracks are
 * carried along as ids, because creating one may move the track list. The result is the number of
 * tracks created.
 */
#include "model/EditScope.h"
#include "model/ProjectTracks.h"
#include "model/StripFields.h"
#include "model/TrackRole.h"

#include <algorithm>
#include <array>
#include <map>

namespace vesk
{

namespace
{
constexpr juce::uint32 voiceTrackColour = 0xff4aa8ff;
} // namespace

// Clips of one voice analysis: each segment becomes a clip on the male or female track,
// with 10 ms fades where segments meet and the source's own fades at the outer ends.
static void addVoiceClips (ProjectContext& context, const Clip& source, const std::shared_ptr<Asset>& asset, juce::int64 baseOffset,
                           juce::int64 baseStart, juce::int64 limit, const std::vector<voices::Segment>& segments,
                           int maleTrack, int femaleTrack, juce::int64& nextClipId)
{
    // 480 samples at 48 kHz.
    const auto innerFade = (juce::int64) (context.session.sampleRate * 0.01);
    const auto assetLength = asset->getLength();
    const auto sourceName = source.name.isNotEmpty() ? source.name : asset->name;

    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& seg = segments[i];
        // Cut to what is left of the source clip and of the asset. A segment starting at 90000
        // with length 30000 and a limit of 100000 keeps 10000 samples if the asset is long enough;
        // one that starts at or beyond the limit comes out at zero or less and is skipped.
        const auto length = std::min ({ seg.length, limit - seg.start, assetLength - (baseOffset + seg.start) });
        if (length <= 0)
            continue;

        Clip clip;
        // nextClipId is a reference to the caller's counter, so the ids go on from one call to the
        // next.
        clip.id = nextClipId++;
        clip.asset = asset;
        clip.start = baseStart + seg.start;
        clip.offset = baseOffset + seg.start;
        clip.length = length;

        // Half the clip at most, so that the two inner fades cannot overlap: a clip of 600 samples
        // at 48 kHz gets 300 on each side, not 480.
        const auto fade = std::min (length / 2, innerFade);
        clip.fadeIn = i == 0 ? source.fadeIn : fade;
        clip.fadeOut = i + 1 == segments.size() ? source.fadeOut : fade;
        clip.name = (seg.uncertain ? "? " : "") + sourceName;

        if (auto* target = context.findTrack (seg.female ? femaleTrack : maleTrack))
            target->clips.push_back (std::move (clip));
    }
}

// Returns the id and not a pointer, which the next creation could leave dangling. The bus is
// stored after the role preset, so the argument has the last word on it.
static int createRoleTrack (ProjectContext& context, const juce::String& name, int role, juce::Colour colour, int outBus)
{
    const auto id = context.createTrack();
    auto* track = context.findTrack (id);
    track->name = name;
    track->colour = colour;
    applyRolePreset (*track->live, role);
    track->live->outBus.store (outBus);
    return id;
}

int ProjectTracks::splitVoices (const std::vector<VoiceSet>& sets, bool muteOriginals)
{
    // Checked before the scope opens, so a batch without a mixed clip makes no edit and no undo
    // step.
    const bool anyMixed = std::any_of (sets.begin(), sets.end(),
                                       [] (const VoiceSet& s) { return voices::hasBothGenders (s.segments); });
    if (! anyMixed)
        return 0;

    EditScope edit (context.frame);
    // Called before anything is touched, since the code below writes straight into the context and
    // the undo copy must show the session as it was.
    edit.change();
    std::map<int, std::pair<int, int>> voiceTracks;   // source track id -> male, female
    int created = 0;

    for (auto& set : sets)
    {
        int index = -1;
        auto* clip = context.findClip (set.clipId, &index);
        if (clip == nullptr || clip->asset == nullptr || ! voices::hasBothGenders (set.segments))
            continue;

        const auto sourceTrackId = context.session.tracks[(size_t) index].id;
        // Three mixed clips on one source track still give just two new tracks.
        if (voiceTracks.count (sourceTrackId) == 0)
        {
            const auto sourceName = context.session.tracks[(size_t) index].name;
            const auto male = createRoleTrack (context, sourceName + " - voce maschile", roleDialogue,
                                               juce::Colour (voiceTrackColour), 1);
            const auto female = createRoleTrack (context, sourceName + " - voce femminile", roleDialogue,
                                                 juce::Colour (voiceTrackColour), 1);
            voiceTracks[sourceTrackId] = { male, female };
            created += 2;
        }

        // Creating tracks may move the track list: look the clip up again.
        clip = context.findClip (set.clipId, &index);
        const auto source = *clip;
        // The segments count from the start of the clip while the asset is the source's own, so
        // the clip's offset is added to reach the right audio.
        addVoiceClips (context, source, source.asset, source.offset, source.start, source.length, set.segments,
                       voiceTracks[sourceTrackId].first, voiceTracks[sourceTrackId].second, context.nextClipId);

        if (muteOriginals && context.findTrack (sourceTrackId)->isEditable())
            context.findClip (set.clipId)->muted = true;
    }

    // The map is sorted by id, so this is the male track of the source track with the lowest id,
    // not of the first set.
    if (! voiceTracks.empty())
        context.selection.currentTrack = voiceTracks.begin()->second.first;

    return created;
}

int ProjectTracks::addStemTracks (const std::vector<stems::ClipResult>& results, bool twoStems, bool muteOriginals)
{
    if (results.empty())
        return 0;

    EditScope edit (context.frame);
    edit.change();

    // 0 means that the clip is no longer in the session; it can serve as "none" because track ids
    // start from 1.
    auto sourceTrackOf = [this] (juce::int64 clipId) -> int
    {
        int index = -1;
        return context.findClip (clipId, &index) != nullptr ? context.session.tracks[(size_t) index].id : 0;
    };

    // Gathered in a pass of its own, because the need for a male and female pair must be known
    // when a source track's first result creates the tracks, and the mixed clip may come later.
    std::set<int> voiceSplit;
    for (auto& r : results)
        if (voices::hasBothGenders (r.voices))
            if (const auto t = sourceTrackOf (r.clipId); t != 0)
                voiceSplit.insert (t);

    // source track id -> dialogue (or male), stem 1, stem 2, female
    std::map<int, std::array<int, 4>> created;
    int count = 0;

    for (auto& result : results)
    {
        const auto sourceTrackId = sourceTrackOf (result.clipId);
        if (sourceTrackId == 0)
            continue;

        const bool split = voiceSplit.count (sourceTrackId) != 0;

        if (created.count (sourceTrackId) == 0)
        {
            std::array<int, 4> ids { 0, 0, 0, 0 };
            const auto sourceName = context.findTrack (sourceTrackId)->name;

            for (int stem = 0; stem < 3; ++stem)
            {
                if (result.stems[(size_t) stem] == nullptr)
                    continue;

                // The one number picks the role's name, its colour and the output bus: stem 0
                // gives role 1 on bus 1.
                const int role = stem + 1;
                const juce::String roleName = (stem == 1 && ! twoStems) ? juce::String ("Musica")
                                                                        : juce::String (roleNames[(size_t) role]);
                const auto base = sourceName + " - " + roleName;
                const auto colour = roleColours[(size_t) role];

                if (stem == 0 && split)
                {
                    ids[0] = createRoleTrack (context, base + " voce maschile", role, colour, role);
                    ids[3] = createRoleTrack (context, base + " voce femminile", role, colour, role);
                    count += 2;
                }
                else
                {
                    ids[(size_t) stem] = createRoleTrack (context, base, role, colour, role);
                    ++count;
                }
            }
            created[sourceTrackId] = ids;
        }

        const auto ids = created[sourceTrackId];
        const auto source = *context.findClip (result.clipId);

        for (int stem = 0; stem < 3; ++stem)
        {
            const auto& asset = result.stems[(size_t) stem];
            // An id of 0 means that no track was made for this stem.
            if (asset == nullptr || ids[(size_t) stem] == 0)
                continue;

            // A stem's audio begins where the source clip does, so it is read from offset 0, here
            // and in the call of addVoiceClips below.
            const auto length = std::min (asset->getLength(), source.length);

            if (stem == 0 && split && voices::hasBothGenders (result.voices))
            {
                addVoiceClips (context, source, asset, 0, source.start, length, result.voices, ids[0], ids[3], context.nextClipId);
                continue;
            }

            Clip clip;
            clip.id = context.nextClipId++;
            clip.asset = asset;
            clip.start = source.start;
            clip.offset = 0;
            clip.length = length;
            clip.fadeIn = source.fadeIn;
            clip.fadeOut = source.fadeOut;
            clip.name = source.name;

            // A clip with a single voice, on a track that was split for another clip, stays whole.
            // Its first segment decides: female goes to ids[3], while male or no segments at all
            // stays on ids[0].
            int target = ids[(size_t) stem];
            if (stem == 0 && split && ! result.voices.empty() && result.voices.front().female)
                target = ids[3];
            context.findTrack (target)->clips.push_back (std::move (clip));
        }

        if (muteOriginals && context.findTrack (sourceTrackId)->isEditable())
            context.findClip (result.clipId)->muted = true;
    }

    // The break leaves only the inner loop, so later entries overwrite earlier ones: the current
    // track ends as the first one made for the source track with the highest id.
    for (auto& [sourceId, ids] : created)
        for (auto id : ids)
            if (id != 0)
            {
                context.selection.currentTrack = id;
                break;
            }

    return count;
}

} // namespace vesk
