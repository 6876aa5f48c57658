#pragma once

#include "media/Asset.h"
#include "model/VideoAsset.h"
#include "ui/dialogs/PatientJobWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** Copies media files into the session's folder behind the progress window "Raccolta dei
    media...": the items in order, each copy written whole beside its destination before it
    replaces it. The first that cannot be copied ends the job with "Impossibile copiare " and
    its name (the copies made before stay); a cancel ends it between files with no text.
    onDone gets the items and an empty text when every one was copied, else an empty list
    and the error, once, on the message thread when the window has closed. The owner
    launches and deletes it. Message thread, except run. */
class CollectJob : public PatientJobWindow
{
public:
    /** One copy order: the audio asset or the video being collected (the other null). */
    struct Item
    {
        std::shared_ptr<Asset> asset;
        std::shared_ptr<VideoAsset> video;
        juce::File source;
        juce::File destination;
    };

    CollectJob (std::vector<Item> items, std::function<void (std::vector<Item>, const juce::String& error)> onDone);
    ~CollectJob() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    std::vector<Item> items;
    std::function<void (std::vector<Item>, const juce::String&)> onDone;

    // Written by run, read once the thread has ended.
    bool ok = false;
    juce::String error;
};

} // namespace vesk
