#pragma once

namespace vesk
{

/** The edit tools of the timeline, in the edit bar's order. The comments give the names
    the user sees. */
enum class Tool : int
{
    select = 0,       // Selezione
    blade = 1,        // Lama
    slip = 2,         // Slip
    hand = 3,         // Mano
    zoom = 4,         // Zoom
    automation = 5,   // Automazione
    stretch = 6,      // Stretch
    range = 7,        // Range
    mute = 8,         // Mute
    erase = 9,        // Gomma
    comp = 10,        // Comp
    timeWarp = 11,    // Time Warp
    scrub = 12,       // Scrub
    clipEnvelope = 13 // Inviluppo del clip
};

} // namespace vesk
