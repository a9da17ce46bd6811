#pragma once

#include "editor/LimitContent.h"
#include "kit/ScaledEditor.h"

#include <memory>

class LimitProcessor;

/** The limiter's editor: the kit's scaled editor with the limiter accents and one LimitContent,
    refreshed by the base's 33 ms tick. Created by LimitProcessor::createEditor on the message
    thread; the host deletes it before the processor. */
class LimitEditor : public zel::zel_default::ScaledEditor
{
public:
    explicit LimitEditor (LimitProcessor& limitProcessor);
    ~LimitEditor() override;

    /** The meter update; the content exists for as long as the timer runs. */
    void tick() override;

    LimitContent& getContent() noexcept { return *content; }

private:
    std::unique_ptr<LimitContent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimitEditor)
};
