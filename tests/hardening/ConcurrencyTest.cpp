/*
 * Stress tests that run the limiter's audio path on a thread of its own while the message thread
 * keeps changing the processor: presets, preset files, state saves and restores, re-prepares,
 * editor widgets, the theme switch and meter ticks. AudioThread loops processBlock under the
 * processor's callback lock, and every round of message-thread work ends by waiting for one more
 * finished block, so the two sides interleave instead of one racing ahead. The fixture prepares
 * the processor at 48 kHz, writes a user preset under a temporary home and restores the global
 * theme flag afterwards. A test passes when no output sample was ever non-finite and, where
 * checked, at least one block ran per round.
 */
#include <gtest/gtest.h>

#include "support/MessageDispatch.h"
#include "support/TempHome.h"

#include "editor/LimitEditor.h"
#include "editor/LimitFader.h"
#include "engine/LimitProcessor.h"
#include "kit/Theme.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
// The audio side as the standalone player runs it: processBlock over and over, under the
// processor's callback lock (which prepareToPlay also takes), on a thread of its own, with a
// signal loud enough to keep the limiter working. Counts blocks and non-finite samples.
class AudioThread
{
public:
    // The thread starts running run() here, which is safe because members are initialised in
    // declaration order and thread is declared after processor and running.
    explicit AudioThread (LimitProcessor& p) : processor (p), thread ([this] { run(); }) {}

    // Joining here means a test that leaves early through a failed ASSERT still ends the thread;
    // destroying a joinable std::thread would call std::terminate.
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        // Calling stop twice is harmless: after the first join the thread is no longer joinable.
        if (thread.joinable())
            thread.join();
    }

    /** Waits until the audio thread has finished one more block, so message-thread actions and
        blocks always interleave. */
    void waitForNextBlock() const
    {
        const auto seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    }

    std::atomic<long> blocks { 0 };
    std::atomic<long> nonFiniteSamples { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // A fixed seed gives every run the same noise; samples up to ±4 sit about 12 dB over full
        // scale, so the limiter always has work.
        std::minstd_rand rng (99);
        std::uniform_real_distribution<float> noise (-4.0f, 4.0f);

        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, noise (rng));
            {
                // prepareToPlay in changeProcessorState takes the same lock, so a re-prepare can
                // never land in the middle of a block.
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ++nonFiniteSamples;
            ++blocks;
        }
    }

    LimitProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

void dispatchPendingMessages()
{
    // Each call handles at most one pending message and returns false once none is left; the cap
    // of 100 stops a message that posts another from looping forever.
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

template <typename Widget>
void collect (juce::Component& root, std::vector<Widget*>& found)
{
    // Depth-first, and the root itself counts when it is a Widget.
    if (auto* w = dynamic_cast<Widget*> (&root))
        found.push_back (w);
    for (auto* child : root.getChildren())
        collect (*child, found);
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    // A single click (count 1) at p, with the component as both event and originating component,
    // and the press time equal to the event time.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

juce::Point<float> randomPointIn (juce::Component& c, std::minstd_rand& rng)
{
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    // u is below 1, so for a width of 40 floor gives 0..39: always a pixel inside the component.
    return { std::floor (u (rng) * (float) c.getWidth()), std::floor (u (rng) * (float) c.getHeight()) };
}

class Concurrency : public ::testing::Test
{
protected:
    Concurrency()
    {
        processor.prepareToPlay (48000.0, 256);
        userPreset = processor.presetBank.getPresetsFolder().getChildFile ("Loud Night.zelp");
        userPreset.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ZELPRESET product=\"RIR-EVARE\">\n"
                                    "  <P id=\"threshold\" v=\"-12.0\"/>\n  <P id=\"ceiling\" v=\"-0.3\"/>\n"
                                    "  <P id=\"release\" v=\"20.0\"/>\n  <P id=\"mode\" v=\"2.0\"/>\n"
                                    "  <P id=\"dither\" v=\"1.0\"/>\n</ZELPRESET>\n");
    }

    // The theme toggle and the preset rounds change the global flag, so each test gives it back as
    // it found it.
    ~Concurrency() override { zel::isLightTheme = savedTheme; }

    /** One round of what the message thread does to the processor without an editor: presets,
        preset files, stepping, state saves and restores, a re-prepare as a device restart. */
    void changeProcessorState (int round)
    {
        auto& bank = processor.presetBank;
        // Rounds cycle through six actions. Round 2 steps forward and round 8 steps back (8 % 4 ==
        // 0); in the default branch round 5 re-prepares at 44100 and round 35 at 48000, so a
        // device restart comes every 30 rounds with the rate alternating.
        switch (round % 6)
        {
            case 0: bank.applyFactoryPreset (round % 10); break;
            case 1: EXPECT_TRUE (bank.loadPresetFile (userPreset)); break;
            case 2: bank.stepPreset (round % 4 == 0 ? -1 : 1); break;
            case 3: processor.getStateInformation (savedState); break;
            // Round 3 always comes before round 4, yet the check keeps a restore from running
            // before any state was saved.
            case 4: if (! savedState.isEmpty()) processor.setStateInformation (savedState.getData(), (int) savedState.getSize()); break;
            default:
                if (round % 30 == 5)
                {
                    const juce::ScopedLock sl (processor.getCallbackLock());
                    processor.prepareToPlay (round % 60 == 5 ? 44100.0 : 48000.0, 256);
                }
                break;
        }
    }

    // Declared first, so the temporary home exists before the processor and the preset file and
    // outlives them.
    ScopedTempHome home;
    bool savedTheme = zel::isLightTheme.load();
    LimitProcessor processor;
    juce::File userPreset;
    juce::MemoryBlock savedState;
    std::minstd_rand rng { 5 };
};

TEST_F (Concurrency, PresetsAndStateRestoresWhileAudioRuns)
{
    AudioThread audio (processor);
    for (int round = 0; round < 600; ++round)
    {
        changeProcessorState (round);
        dispatchPendingMessages();
        audio.waitForNextBlock();
    }
    audio.stop();

    // Each round waited for a new block, so 600 rounds mean at least 600 blocks.
    EXPECT_GE (audio.blocks.load(), 600);
    EXPECT_EQ (audio.nonFiniteSamples.load(), 0);
}

TEST_F (Concurrency, EditorWidgetsThemeAndMeterTicksWhileAudioRuns)
{
    AudioThread audio (processor);
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* editor = dynamic_cast<LimitEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    auto& content = editor->getContent();

    std::vector<juce::Slider*> knobSliders;
    collect (content.releaseKnob, knobSliders);
    // The knob is driven through its one inner slider; finding any other count means the widget
    // tree changed.
    ASSERT_EQ (knobSliders.size(), 1u);

    LimitFader* const faders[] = { &content.thresholdFader, &content.ceilingFader };
    juce::Component* const clickables[] = { &content.modeSelector, &content.truePeakToggle,
                                            &content.autoReleaseToggle, &content.ditherToggle };
    auto& themeToggle = content.header.themeToggle;

    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int round = 0; round < 400; ++round)
    {
        // Parameters move through the widgets' own attachments: a fader drag, a knob move, a
        // click on a switch or a segment.
        auto& fader = *faders[round % 2];
        const auto from = randomPointIn (fader, rng), to = randomPointIn (fader, rng);
        fader.mouseDown (mouseAt (fader, from));
        fader.mouseDrag (mouseAt (fader, to));
        fader.mouseUp (mouseAt (fader, to));

        auto& slider = *knobSliders.front();
        // A synchronous notification makes the slider's attachment set the parameter before the
        // round goes on.
        slider.setValue (slider.proportionOfLengthToValue (unit (rng)), juce::sendNotificationSync);

        auto& clickable = *clickables[round % 4];
        clickable.mouseUp (mouseAt (clickable, randomPointIn (clickable, rng)));

        // The theme switch as clicked: flips the flag, rewrites the theme file, recolours.
        if (round % 7 == 0)
            themeToggle.mouseUp (mouseAt (themeToggle, { 1.0f, 1.0f }));

        changeProcessorState (round);

        // A timer tick: the meter update reads LimitMeters while the audio thread writes them.
        editor->timerCallback();
        dispatchPendingMessages();
        audio.waitForNextBlock();
    }
    audio.stop();
    // The editor goes only after the audio thread has stopped, and before the fixture's processor.
    created.reset();

    EXPECT_GE (audio.blocks.load(), 400);
    EXPECT_EQ (audio.nonFiniteSamples.load(), 0);
}

TEST_F (Concurrency, EditorOpensAndClosesWhileAudioRuns)
{
    AudioThread audio (processor);
    for (int round = 0; round < 20; ++round)
    {
        // The editor is created and destroyed each round, with five meter ticks in between, each
        // one after a fresh block.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* limitEditor = dynamic_cast<LimitEditor*> (editor.get());
        ASSERT_NE (limitEditor, nullptr);
        for (int tick = 0; tick < 5; ++tick)
        {
            limitEditor->timerCallback();
            audio.waitForNextBlock();
        }
        changeProcessorState (round);
        dispatchPendingMessages();
    }
    audio.stop();

    EXPECT_EQ (audio.nonFiniteSamples.load(), 0);
}
} // namespace
