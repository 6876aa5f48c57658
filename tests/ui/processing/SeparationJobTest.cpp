// The separation job behind its progress window on the test display, on the real ONNX
// Runtime with an engine written into the test's HOME: a run that completes, and a cancel
// while eight chunk threads are inside a model that would take minutes.

#include "ui/processing/SeparationJob.h"

#include "processing/stems/EngineFiles.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/OnnxModels.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;

stems::Request requestOf (double seconds, const juce::File& folder, juce::AudioFormatManager& formats)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "guida";
    asset->buffer.setSize (2, (int) (seconds * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < asset->buffer.getNumSamples(); ++i)
            asset->buffer.setSample (ch, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 330.0 * i / rate));

    stems::Request request;
    request.clips.push_back ({ 5, "Guida", asset, 0, asset->buffer.getNumSamples() });
    request.outputFolder = folder;
    request.formatManager = &formats;
    return request;
}

bool anyModal()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}
} // namespace

TEST (SeparationJob, HandsTheOutcomeOnWhenTheWindowHasClosed)
{
    QUILLORY_REQUIRE_DISPLAY()
    ASSERT_TRUE (writeInstalledEngine (stems::engineFolder(), scaledStemsModel()));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = scratchFolder();

    std::optional<stems::Outcome> done;
    bool modalWhenDone = true;
    std::unique_ptr<stems::Job> job;
    job = std::make_unique<stems::Job> (requestOf (10.0, folder, formats), [&] (stems::Outcome o) {
        modalWhenDone = job->getAlertWindow()->isCurrentlyModal (false);
        done = std::move (o);
    });
    job->launch();
    EXPECT_TRUE (job->getAlertWindow()->isCurrentlyModal (false));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return done.has_value(); }, 60000));
    EXPECT_FALSE (modalWhenDone);
    ASSERT_TRUE (done->ok) << done->message;
    EXPECT_EQ (done->message, "File creati in " + folder.getFullPathName());
    ASSERT_EQ (done->entries.size(), 1u);
    EXPECT_EQ (done->entries[0].clipId, 5);
    for (const auto& stem : done->entries[0].stems)
        ASSERT_NE (stem, nullptr);
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Guida_dialoghi.wav", "Guida_effetti.wav", "Guida_musica.wav" }));
}

// Cancel a second into the model's work: the run ends within two seconds, no stem file is
// left, and the window closes with nothing else shown.
TEST (SeparationJob, CancelEndsTheModelsWorkAtOnce)
{
    QUILLORY_REQUIRE_DISPLAY()
    ASSERT_TRUE (writeInstalledEngine (stems::engineFolder(), slowModel()));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = scratchFolder();

    std::optional<stems::Outcome> done;
    double doneAt = 0.0;
    auto job = std::make_unique<stems::Job> (requestOf (60.0, folder, formats), [&] (stems::Outcome o) {
        doneAt = juce::Time::getMillisecondCounterHiRes();
        done = std::move (o);
    });
    job->launch();
    // The stem files are opened just before the first chunks start.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return folder.getChildFile ("Guida_dialoghi.wav").existsAsFile() || done; }, 30000));
    runMessageLoopFor (1000);
    ASSERT_FALSE (done.has_value()) << done->message;

    const auto cancelledAt = juce::Time::getMillisecondCounterHiRes();
    job->pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return done.has_value(); }, 60000));
    EXPECT_LT (doneAt - cancelledAt, 2000.0);
    EXPECT_FALSE (done->ok);
    EXPECT_TRUE (done->cancelled);
    EXPECT_EQ (done->message, "Annullato.");
    EXPECT_FALSE (job->isThreadRunning());
    EXPECT_TRUE (namesIn (folder).isEmpty()) << namesIn (folder).joinIntoString (" ");
    runMessageLoopFor (100);
    EXPECT_FALSE (anyModal());
}
