// Temporary export files: each export gets a name of its own, even when many start at once.

#include "export/TemporaryRender.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace vesk;
using namespace vesk::test;

// Names follow "stem", "stem (2)", ... past names already on disk; each object deletes its
// own file and no other; a folder where nothing can be created gives an empty file.
TEST (TemporaryRender, FirstFreeNameIsCreatedAndDeletedByItsOwner)
{
    const auto folder = scratchFolder();
    ASSERT_TRUE (folder.getChildFile ("velmora_mix (2).wav").replaceWithText ("someone else's"));

    auto first = std::make_unique<TemporaryRender> ("velmora_mix", folder);
    auto third = std::make_unique<TemporaryRender> ("velmora_mix", folder);
    EXPECT_EQ (first->getFile(), folder.getChildFile ("velmora_mix.wav"));
    EXPECT_EQ (third->getFile(), folder.getChildFile ("velmora_mix (3).wav"));
    EXPECT_TRUE (first->getFile().existsAsFile());
    EXPECT_TRUE (third->getFile().existsAsFile());

    first.reset();
    EXPECT_FALSE (folder.getChildFile ("velmora_mix.wav").exists());
    EXPECT_TRUE (third->getFile().existsAsFile());
    EXPECT_EQ (folder.getChildFile ("velmora_mix (2).wav").loadFileAsString(), "someone else's");

    const TemporaryRender nowhere ("velmora_mix", folder.getChildFile ("missing"));
    EXPECT_EQ (nowhere.getFile(), juce::File());
    juce::String error;
    EXPECT_FALSE (nowhere.claimed (error));
    EXPECT_EQ (error, "Impossibile creare un file temporaneo.");
    EXPECT_TRUE (third->claimed (error));
}

// Many exports starting together in one folder never share a file.
TEST (TemporaryRender, ExportsStartingTogetherNeverShareAName)
{
    const auto folder = scratchFolder();
    constexpr int threads = 8, each = 25;
    std::vector<std::vector<std::unique_ptr<TemporaryRender>>> claimed (threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            for (int i = 0; i < each; ++i)
                claimed[(size_t) t].push_back (std::make_unique<TemporaryRender> ("velmora_stem", folder));
        });
    for (auto& w : workers)
        w.join();

    std::set<juce::String> names;
    for (auto& list : claimed)
        for (auto& c : list)
        {
            ASSERT_NE (c->getFile(), juce::File());
            names.insert (c->getFile().getFileName());
        }
    EXPECT_EQ (names.size(), (size_t) (threads * each));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), threads * each);
}
