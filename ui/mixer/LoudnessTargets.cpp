/*
 * Supplies the table of delivery targets that the loudness panel offers and judges its readings
 * against.
 */
#include "ui/mixer/LoudnessTargets.h"

namespace vesk
{

const std::vector<LoudnessTarget>& loudnessTargets()
{
    // A row's position is what the session settings store, so moving or inserting rows would give
    // existing settings another target; a new row belongs at the end. Row 0 has to remain the one
    // without a target, because the panel treats an index below 1 as none and never reads its
    // numbers. Texts are UTF-8 keys that the panel passes through translation.
    static const std::vector<LoudnessTarget> table {
        { "Nessuno", 0.0, 0.0, 0.0,
          "Nessun obiettivo: la misura LUFS resta attiva." },
        { "EBU R128 - TV e radio Europa", -23.0, -1.0, 0.5,
          "TV e radio in Europa, usato anche in Italia. Target -23 LUFS (tolleranza 0,5 LU), picco max -1 dBTP." },
        { "ATSC A/85 - TV USA", -24.0, -2.0, 2.0,
          "TV americana (CALM Act). Target -24 LKFS (tolleranza 2 LU), picco max -2 dBTP." },
        { "ARIB TR-B32 - TV Giappone", -24.0, -1.0, 1.0,
          "TV giapponese. Target -24 LKFS (tolleranza 1 LU), picco max -1 dBTP." },
        { "Netflix - dialoghi", -27.0, -2.0, 2.0,
          "Specifica Netflix: loudness dei dialoghi -27 LKFS (tolleranza 2 LU), picco max -2 dBTP." },
        { "Podcast - Apple / Amazon", -16.0, -1.0, 1.0,
          "Raccomandazione per podcast: -16 LUFS (tolleranza 1 LU), picco max -1 dBTP." },
        { "Streaming - Spotify, YouTube", -14.0, -1.0, 1.0,
          "Streaming e social video: -14 LUFS, picco max -1 dBTP." },
        { "Audiolibri - ACX / Audible", -20.0, -3.0, 2.0,
          "ACX: RMS tra -23 e -18 dB, picco max -3 dB. Target -20 LUFS (centro dell'intervallo)." },
    };
    return table;
}

} // namespace vesk
