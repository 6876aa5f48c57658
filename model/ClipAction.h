#pragma once

namespace vesk
{

/** What the logical editor does to the clips it finds. */
enum ClipAction
{
    actionSelect,
    actionMute,
    actionUnmute,
    actionDelete,
    actionSetGain,
    actionAddGain,
    actionSetFades,
    actionRate,
    actionReject,
    numClipActions
};

} // namespace vesk
