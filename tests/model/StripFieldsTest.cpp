// The strip table's round trip: every setting of a list, set away from its default, comes
// back through that list, and every setting outside it is left alone.

#include "model/SessionReader.h"
#include "model/StripFields.h"
#include "support/SessionFixtures.h"
#include "support/StripFieldValues.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;
using test::StripList;

namespace
{
constexpr int sent = 1, held = 2;   // seeds: the values sent through a list, the target's own

ProjectFiles::LoadResult saveAndRead (Project& p, const juce::String& name)
{
    const auto file = test::testHome().getChildFile (name);
    juce::String error;
    EXPECT_TRUE (p.files().save (file, error)) << error;
    auto r = readSessionFile (p, file, p.getSampleRate(), p.getFormatManager(), 0, {});
    EXPECT_TRUE (r.ok) << r.messages;
    return r;
}
} // namespace

TEST (StripFields, EveryListCarriesEachOfItsFieldsAndNoOther)
{
    struct Case
    {
        const char* name;
        StripList list;
        // Sends the first track's strip through the list into a strip that holds the `held`
        // values (or, for a read file, a new strip); returns that strip.
        std::function<std::shared_ptr<TrackLive> (Project&)> send;
        bool intoNewStrip;
    };

    const Case cases[] = {
        { "file", StripList::file, [] (Project& p)
          {
              const auto r = saveAndRead (p, "strip.qly");
              return r.ok ? r.session->tracks[0].live : std::make_shared<TrackLive>();
          }, true },

        { "preset", StripList::preset, [] (Project& p)
          {
              const auto text = juce::JSON::toString (p.presets().trackPresetToVar (p.session().tracks[0].id), false, 15);
              p.presets().applyTrackPreset ({ p.session().tracks[1].id }, juce::JSON::parse (text));
              return p.session().tracks[1].live;
          }, false },

        // Stored, saved with the session, read back and recalled over other values.
        { "snapshot", StripList::snapshot, [] (Project& p)
          {
              p.presets().storeSnapshot ("A");
              const auto r = saveAndRead (p, "snapshot.qly");
              fieldsOf (p).session = *r.session;
              int id = 1;
              for (auto& t : fieldsOf (p).session.tracks)
                  t.id = id++;   // as a load numbers them
              p.files().applyLoadedSettings (r);
              test::setStripFields (*p.session().tracks[0].live, StripList::all, held);
              p.presets().recallSnapshot (fieldsOf (p).snapshots.front().id);
              return p.session().tracks[0].live;
          }, false },

        { "copy", StripList::copy, [] (Project& p)
          {
              copyStripSettings (*p.session().tracks[1].live, *p.session().tracks[0].live);
              return p.session().tracks[1].live;
          }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::PublishingProject fixture;
        auto& p = *fixture.project;
        test::setStripFields (*p.session().tracks[0].live, StripList::all, sent);
        test::setStripFields (*p.session().tracks[1].live, StripList::all, held);

        const auto target = c.send (p);
        ASSERT_NE (target, nullptr);
        EXPECT_EQ (test::differingStripFields (*target, c.list, sent), "") << "not carried";

        if (c.intoNewStrip)
            EXPECT_EQ (test::differingStripFields (*target, test::outside (c.list), TrackLive()), "")
                << "not a new strip's";
        else
            EXPECT_EQ (test::differingStripFields (*target, test::outside (c.list), held), "")
                << "touched outside the list";
    }
}
