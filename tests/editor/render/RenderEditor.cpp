// Renders the limiter editor to PNG files while a loud generated signal runs through the
// processor and feeds its meters: 1100 x 700 in both themes, 660 and 1760 wide, and 1373 wide
// in both themes.
// Usage: render_editor <output folder>

#include "editor/LimitEditor.h"
#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"
#include "support/MouseEvents.h"
#include "support/TempHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace
{
// prepareToPlay and drive both use these, and drive fills blocks of exactly blockSize samples.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Kick-like bursts over a bass tone and a mid chord, about +6 dBFS at its loudest. */
float testSignal (juce::int64 n)
{
    const double t = (double) n / sampleRate;
    // beat is the position within a half-second period, so a kick starts twice a second.
    const double beat = std::fmod (t, 0.5);
    // The kick decays with exp(-18 beat), and its pitch falls from 145 Hz (55 + 90 at beat 0)
    // towards 55 Hz.
    const double kick = std::exp (-beat * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (55.0 + 90.0 * std::exp (-beat * 30.0)) * beat);
    const double bass = 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 82.4 * t);
    const double chord = 0.25 * (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)
                                 + std::sin (2.0 * juce::MathConstants<double>::pi * 554.4 * t));
    // The swell moves between 0.2 and 1.0 at 0.3 Hz, so levels and meter readings vary between
    // snapshots.
    const double swell = 0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.3 * t);
    return (float) (1.2 * kick + swell * (bass + chord));
}

/** Runs `seconds` of the signal through the processor, ticking the editor every 33 ms of audio. */
void drive (LimitProcessor& processor, LimitEditor& editor, juce::int64& sampleIndex, double seconds)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // 0.033 × 48000 gives 1584 samples per tick. Ticks land on block boundaries: the first comes
    // at sample 2048, the first block end past 1584.
    const auto samplesPerTick = (juce::int64) (0.033 * sampleRate);
    juce::int64 nextTick = sampleIndex + samplesPerTick;
    // Only whole blocks are processed, so a run can pass end by up to blockSize − 1 samples. For
    // example, 6 s is 288000 samples and ends at 288256. sampleIndex carries over, so the next run
    // continues the signal without a jump.
    const auto end = sampleIndex + (juce::int64) (seconds * sampleRate);

    while (sampleIndex < end)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float s = testSignal (sampleIndex + i);
            buffer.setSample (0, i, s);
            // The right channel is 0.9 of the left, so the two channel meters show different
            // levels.
            buffer.setSample (1, i, 0.9f * s);
        }
        processor.processBlock (buffer, midi);
        sampleIndex += blockSize;

        if (sampleIndex >= nextTick)
        {
            // Called directly rather than by a running timer, so the meters advance in step with
            // the audio and not with wall-clock time.
            editor.timerCallback();
            // Advancing nextTick from itself, rather than from sampleIndex, keeps ticks at 33 ms
            // on average despite block rounding.
            nextTick += samplesPerTick;
        }
    }
}

bool writePng (juce::Component& c, const juce::File& file)
{
    // A snapshot at scale 1.0, including children, so the PNG's size equals the editor's size in
    // pixels.
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    // JUCE's FileOutputStream appends to an existing file, so an older render is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")\n";
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScopedTempHome home;   // no theme or window file of the real user is read or written

    // A relative argument is resolved against the working directory. With no argument the folder
    // is "render".
    const juce::File outDir = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "render");
    outDir.createDirectory();

    LimitProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    // setValueNotifyingHost takes a normalised value, so the plain −9 dB is converted first.
    processor.apvts.getParameter (ParameterIds::threshold)->setValueNotifyingHost (processor.apvts.getParameter (ParameterIds::threshold)->convertTo0to1 (-9.0f));
    processor.apvts.getParameter (ParameterIds::mode)->setValueNotifyingHost (processor.apvts.getParameter (ParameterIds::mode)->convertTo0to1 (2.0f));
    // Sets only the name shown in the header; no preset values are applied.
    processor.presetBank.currentPresetName = "Trap Master Loud";

    std::unique_ptr<juce::AudioProcessorEditor> base (processor.createEditor());
    // A reference dynamic_cast throws std::bad_cast if createEditor returns some other editor
    // type.
    auto& editor = dynamic_cast<LimitEditor&> (*base);
    juce::int64 sampleIndex = 0;
    bool ok = true;

    // Six seconds first so the meters have settled. Later each state change gets one second.
    drive (processor, editor, sampleIndex, 6.0);
    ok &= writePng (editor, outDir.getChildFile ("editor-1100-dark.png"));

    auto& toggle = editor.getContent().header.themeToggle;
    // Each release inside the toggle flips the theme: here dark to light, at the next call back to
    // dark, then light again.
    toggle.mouseUp (mouse::eventAt (toggle, { 10.0f, 10.0f }));
    drive (processor, editor, sampleIndex, 1.0);
    ok &= writePng (editor, outDir.getChildFile ("editor-1100-light.png"));

    editor.setSize (1760, 1120);
    drive (processor, editor, sampleIndex, 1.0);
    ok &= writePng (editor, outDir.getChildFile ("editor-1760-light.png"));

    toggle.mouseUp (mouse::eventAt (toggle, { 10.0f, 10.0f }));
    // Normalised 0 is the lowest mode index, which the "recordsafe" file names follow.
    processor.apvts.getParameter (ParameterIds::mode)->setValueNotifyingHost (0.0f);
    editor.setSize (660, 420);
    drive (processor, editor, sampleIndex, 1.0);
    ok &= writePng (editor, outDir.getChildFile ("editor-660-dark-recordsafe.png"));

    // A width whose scale puts the content's parts between device pixels.
    editor.setSize (1373, 874);
    drive (processor, editor, sampleIndex, 1.0);
    ok &= writePng (editor, outDir.getChildFile ("editor-1373-dark-recordsafe.png"));

    toggle.mouseUp (mouse::eventAt (toggle, { 10.0f, 10.0f }));
    drive (processor, editor, sampleIndex, 1.0);
    ok &= writePng (editor, outDir.getChildFile ("editor-1373-light-recordsafe.png"));

    // The editor is destroyed before the processor's resources are released and before the
    // processor itself goes out of scope.
    base.reset();
    processor.releaseResources();
    return ok ? 0 : 1;
}
