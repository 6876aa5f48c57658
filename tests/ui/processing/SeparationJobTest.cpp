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

/** An engine of the given model installed in the test's HOME, and a job that separates one
    clip of a 330 Hz tone into a fresh folder, with what it handed on. */
struct Setting
{
    explicit Setting (const juce::MemoryBlock& model) : installed (writeInstalledEngine (stems::engineFolder(), model))
    {
        formats.registerBasicFormats();
    }

    void launch (double seconds)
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
        job = stems::makeJob (request, [this] (stems::Outcome o) {
            doneAt = juce::Time::getMillisecondCounterHiRes();
            modalWhenDone = job->getAlertWindow()->isCurrentlyModal (false);
            done = std::move (o);
        });
        job->launch();
    }

    const bool installed;
    juce::AudioFormatManager formats;
    const juce::File folder = scratchFolder();
    std::unique_ptr<stems::Job> job;
    std::optional<stems::Outcome> done;
    double doneAt = 0.0;
    bool modalWhenDone = true;
};

bool anyModal()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}
} // namespace

TEST (SeparationJob, HandsTheOutcomeOnWhenTheWindowHasClosed)
{
    QUILLORY_REQUIRE_DISPLAY()
    Setting setting (scaledStemsModel());
    ASSERT_TRUE (setting.installed);
    setting.launch (10.0);
    EXPECT_TRUE (setting.job->getAlertWindow()->isCurrentlyModal (false));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return setting.done.has_value(); }, 60000));
    EXPECT_FALSE (setting.modalWhenDone);
    const auto& done = *setting.done;
    ASSERT_TRUE (done.ok) << done.message;
    EXPECT_EQ (done.message, "File creati in " + setting.folder.getFullPathName());
    ASSERT_EQ (done.entries.size(), 1u);
    EXPECT_EQ (done.entries[0].clipId, 5);
    for (const auto& stem : done.entries[0].stems)
        ASSERT_NE (stem, nullptr);
    EXPECT_EQ (namesIn (setting.folder), juce::StringArray ({ "Guida_dialoghi.wav", "Guida_effetti.wav", "Guida_musica.wav" }));
}

// Cancel a second into the model's work: the run ends long before the model could have
// finished (it works for minutes), no stem file is left, and the window closes with nothing
// else shown.
TEST (SeparationJob, CancelEndsTheModelsWorkAtOnce)
{
    QUILLORY_REQUIRE_DISPLAY()
    Setting setting (slowModel());
    ASSERT_TRUE (setting.installed);
    setting.launch (60.0);
    // The stem files are opened just before the first chunks start.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        return setting.folder.getChildFile ("Guida_dialoghi.wav").existsAsFile() || setting.done.has_value();
    }, 120000));
    runMessageLoopFor (1000);   // a second into the model's calls, by design: the cancel must end them
    ASSERT_FALSE (setting.done.has_value()) << setting.done->message;

    const auto cancelledAt = juce::Time::getMillisecondCounterHiRes();
    setting.job->pressCancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return setting.done.has_value(); }, 60000));
    EXPECT_LT (setting.doneAt - cancelledAt, 30000.0) << "the model's work ran on after the cancel";
    EXPECT_FALSE (setting.modalWhenDone);
    EXPECT_FALSE (setting.done->ok);
    EXPECT_TRUE (setting.done->cancelled);
    EXPECT_EQ (setting.done->message, "Annullato.");
    EXPECT_FALSE (setting.job->isThreadRunning());
    EXPECT_TRUE (namesIn (setting.folder).isEmpty()) << namesIn (setting.folder).joinIntoString (" ");
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_FALSE (anyModal());
}
