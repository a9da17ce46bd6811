#include "kit/ScaledEditor.h"

#include "kit/Theme.h"
#include "platform/SafeFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zel
{
void repaintRecursively (juce::Component& component)
{
    component.repaint();

    for (auto* child : component.getChildren())
        repaintRecursively (*child);
}

namespace zel_default
{
namespace
{
// The remembered width: the trimmed text read as an optional sign and leading decimal digits,
// accepted only within the window limits. strtol rather than atoi, because atoi's result for a
// number beyond int is undefined (glibc wraps "4294968296" to 1000, which would pass the range test).
// Only a regular file within the bound is read, so a FIFO or a device there cannot stall the window.
int readRememberedWidth (const juce::File& file)
{
    const auto contents = platform::readRegularTextFile (file, ScaledEditor::maxWindowSizeFileBytes);

    if (! contents.has_value())
        return ScaledEditor::designWidth;

    const auto text = contents->trim();
    errno = 0;
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);

    if (errno == ERANGE || value < ScaledEditor::minimumWidth || value > ScaledEditor::maximumWidth)
        return ScaledEditor::designWidth;

    return (int) value;
}
} // namespace

ScaledEditor::ScaledEditor (juce::AudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse)
{
    loadThemeFile();
    applyThemeColours (kitLookAndFeel);
    setLookAndFeel (&kitLookAndFeel);

    // paint covers every pixel with an opaque colour (the content, or the window background
    // around it), so the host window need not paint its own background under the editor.
    setOpaque (true);
}

ScaledEditor::~ScaledEditor()
{
    stopTimer();

    if (widthSavePending)
        saveWindowWidth();

    setLookAndFeel (nullptr);
}

void ScaledEditor::setContent (juce::Component* content)
{
    contentComponent = content;
    addAndMakeVisible (contentComponent);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const int width = readRememberedWidth (getWindowSizeFile());
    const int height = juce::roundToInt ((float) width * (float) designHeight / (float) designWidth);
    setBounds (getX(), getY(), width, height);

    initialised = true;
    startTimer (timerIntervalMs);
}

juce::File ScaledEditor::getWindowSizeFile() const
{
    return getSettingsFolder().getChildFile ("window_" + processor.getName() + ".txt");
}

void ScaledEditor::saveWindowWidth()
{
    // A failed write (a full disk) keeps the previous file whole; the width is not retried.
    platform::replaceFileContent (getWindowSizeFile(), juce::String (getWidth()));
    widthSavePending = false;
}

void ScaledEditor::paint (juce::Graphics& g)
{
    // An opaque content paints over every pixel it covers whole, so the background is filled
    // only around it (the framework skips parents under opaque children itself only when the
    // children are not transformed). A pixel the scaled content covers in part is filled.
    if (contentComponent != nullptr && contentComponent->isOpaque() && contentComponent->isVisible())
    {
        const auto covered = contentComponent->getBounds().toFloat().transformedBy (contentComponent->getTransform());
        g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
                                                                      (int) std::floor (covered.getRight()),
                                                                      (int) std::floor (covered.getBottom())));
    }

    g.fillAll (getPalette().windowBackground);
}

void ScaledEditor::resized()
{
    if (contentComponent == nullptr)
        return;

    // Only the transform follows the window: the content is laid out once, at its design size.
    const float scale = (float) getWidth() / (float) designWidth;
    contentComponent->setBounds (0, 0, designWidth, designHeight);
    contentComponent->setTransform (juce::AffineTransform::scale (scale));

    if (initialised)
    {
        widthSavePending = true;
        widthSaveCountdown = widthSaveDelayTicks;
    }
}

void ScaledEditor::timerCallback()
{
    tick();

    if (widthSavePending && widthSaveCountdown > 0)
        if (--widthSaveCountdown == 0)
            saveWindowWidth();
}
} // namespace zel_default
} // namespace zel
