#pragma once

#include "fx/PluginHost.h"
#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "ui/fx/InsertWindows.h"
#include "ui/mixer/ChannelStrip.h"

#include <memory>

namespace vesk::test
{

/** A project on a transport the test sets, a plug-in host with its windows and the channel strips made on them. */
struct StripFixture
{
    StripFixture() : project (formats, 48000.0, ProjectLinks { nullptr, &transport, nullptr }) {}

    std::unique_ptr<ChannelStrip> track (std::shared_ptr<TrackLive> live = std::make_shared<TrackLive>(), int id = 7)
    {
        return std::make_unique<ChannelStrip> (project, host, windows, std::move (live), id, false, false);
    }
    std::unique_ptr<ChannelStrip> master()
    {
        return std::make_unique<ChannelStrip> (project, host, windows, project.session().master, -1, true, false);
    }
    std::unique_ptr<ChannelStrip> bus (int index = 0)
    {
        return std::make_unique<ChannelStrip> (project, host, windows, project.session().groups[(size_t) index], -10 - index, false, true);
    }

    juce::AudioFormatManager formats;
    SetTransport transport;   // stopped at 0 until a test moves it
    Project project;
    PluginHost host { [] { return 48000.0; } };
    InsertWindows windows { host };
};

/** A built-in effect appended to the strip. */
inline std::shared_ptr<InsertSlot> addEffect (PluginHost& host, const std::shared_ptr<TrackLive>& live,
                                              BuiltinFx::Kind kind = BuiltinFx::Kind::delay)
{
    host.addBuiltin (live, kind);
    return live->chain->slots.back();
}

/** A click through the window system at a point of a component on the desktop. */
inline void click (juce::Component& c, juce::Point<float> where)
{
    SyntheticMouse mouse;
    mouse.moveTo (c, where);
    mouse.press();
    mouse.release();
    runPostedMessageChain();
}

} // namespace vesk::test
