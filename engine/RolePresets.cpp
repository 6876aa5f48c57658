// The five track-role presets: EQ, compressor, limiter and level of each role.

#include "model/TrackLive.h"

#include <algorithm>

namespace vesk
{

namespace
{
// Both preset structs are filled by position in the table below, so the order of their fields is
// part of the data: a moved field would still compile and put numbers in the wrong place.
struct BandPreset
{
    int type;
    float freq, gain, q;
};

struct RolePreset
{
    // applyRolePreset() walks eq.bands.size() entries of this array, so the track EQ must not have
    // more than four bands.
    BandPreset bands[4];
    bool eqOn;
    bool compOn;
    float thr, ratio, atk, rel, knee, makeup;
    bool limiterOn;
    float ceiling;
    float volumeDb;
};

// The flat bands have a gain of 0 dB and no pass type, so TrackEq::process() leaves them out even
// when they are switched on.
constexpr BandPreset flatLowShelf { TrackEq::lowShelf, 100.0f, 0.0f, 0.7f };
constexpr BandPreset flatLowMid { TrackEq::peak, 500.0f, 0.0f, 1.0f };
constexpr BandPreset flatHighMid { TrackEq::peak, 2500.0f, 0.0f, 1.0f };
constexpr BandPreset flatHighShelf { TrackEq::highShelf, 8000.0f, 0.0f, 0.7f };

// The index is the role number that applyRolePreset() stores in trackType, so reordering the rows
// changes what a stored number means.
constexpr RolePreset rolePresets[5] = {
    // 0 "Nessuno"
    { { flatLowShelf, flatLowMid, flatHighMid, flatHighShelf },
      false, false, -18.0f, 3.0f, 10.0f, 120.0f, 6.0f, 0.0f, false, -1.0f, 0.0f },
    // 1 "Dialoghi"
    { { { TrackEq::highPass, 80.0f, 0.0f, 0.707f }, { TrackEq::peak, 250.0f, -2.5f, 1.2f },
        { TrackEq::peak, 3500.0f, 2.5f, 1.0f }, { TrackEq::highShelf, 10000.0f, 1.5f, 0.7f } },
      true, true, -20.0f, 3.0f, 10.0f, 120.0f, 6.0f, 2.0f, true, -3.0f, 0.0f },
    // 2 "M&E"
    { { { TrackEq::highPass, 30.0f, 0.0f, 0.707f }, { TrackEq::peak, 300.0f, -1.5f, 0.8f },
        { TrackEq::peak, 2800.0f, -2.0f, 0.9f }, { TrackEq::highShelf, 9000.0f, 1.0f, 0.7f } },
      true, true, -18.0f, 2.0f, 30.0f, 200.0f, 8.0f, 1.0f, true, -1.0f, -6.0f },
    // 3 "Effetti"
    { { { TrackEq::highPass, 40.0f, 0.0f, 0.707f }, { TrackEq::peak, 350.0f, -1.5f, 1.0f },
        { TrackEq::peak, 5000.0f, 1.5f, 0.8f }, { TrackEq::highShelf, 10000.0f, 1.0f, 0.7f } },
      true, true, -14.0f, 4.0f, 5.0f, 80.0f, 4.0f, 1.0f, true, -2.0f, -3.0f },
    // 4 "Guida"
    { { flatLowShelf, flatLowMid, flatHighMid, flatHighShelf },
      false, false, -18.0f, 3.0f, 10.0f, 120.0f, 6.0f, 0.0f, false, -1.0f, -6.0f },
};
} // namespace

void TrackLive::applyRolePreset (int role) noexcept
{
    // An out-of-range role takes the nearest row: -1 becomes 0 and 7 becomes 4. The clamped number
    // is also the one stored at the end.
    role = std::clamp (role, 0, 4);
    const auto& p = rolePresets[role];

    for (size_t b = 0; b < eq.bands.size(); ++b)
    {
        auto& band = eq.bands[b];
        band.type.store (p.bands[b].type);
        band.freq.store (p.bands[b].freq);
        band.gain.store (p.bands[b].gain);
        band.q.store (p.bands[b].q);
        // Each band is switched on, flat ones included; whether the EQ runs at all is left to
        // eqOn.
        band.on.store (true);
    }
    eq.enabled.store (p.eqOn);

    comp.on.store (p.compOn);
    comp.thr.store (p.thr);
    comp.ratio.store (p.ratio);
    comp.atk.store (p.atk);
    comp.rel.store (p.rel);
    comp.knee.store (p.knee);
    comp.makeup.store (p.makeup);

    limiter.store (p.limiterOn);
    ceiling.store (p.ceiling);
    volumeDb.store (p.volumeDb);
    trackType.store (role);
}

} // namespace vesk
