/*
 * Places the header's child controls at fixed offsets from the right edge and paints the bar
 * behind them in layers: a theme-dependent wash, a bottom outline, a spotlight, an accent line,
 * the wordmark, a three-piece title and a tracked subtitle. Each paint reads the shared
 * isLightTheme flag once and draws every layer from that value. The wordmark images live in the
 * SharedGfx singleton, so all headers share one decode and one light copy. The first paint whose
 * decode succeeds fills them in.
 */
#include "kit/Header.h"

#include "BinaryData.h"
#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"

namespace zel::zel_default
{
namespace
{
// The product-family word whose pieces stand in front of the part of the title after its hyphen.
const char* const familyWord = "ZEL";

// The wordmark for the light theme: saturation x 1.4 (capped at 1) and brightness x 0.55 in
// juce::Colour's HSB model, hue and alpha kept. One pass over every pixel, so it is made once.
juce::Image makeLightWordmark (const juce::Image& logo)
{
    // createCopy gives a private pixel buffer, so recolouring never touches the image held by the
    // image cache and by gfx.logo.
    auto copy = logo.createCopy();
    juce::Image::BitmapData pixels (copy, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            float hue, saturation, brightness;
            c.getHSB (hue, saturation, brightness);
            // For example, a pixel with saturation 0.8 and brightness 0.9 becomes saturation 1.0
            // (1.12, capped) and brightness 0.495.
            pixels.setPixelColour (x, y, juce::Colour (hue, juce::jmin (1.0f, saturation * 1.4f),
                                                       brightness * 0.55f, c.getAlpha()));
        }
    }

    return copy;
}

// Decodes the wordmark into the shared object on the first paint (tried again while it fails)
// and makes its light variant right after the decode.
void prepareWordmark (SharedGfx& gfx)
{
    // A non-null logo means an earlier paint already decoded it. A failed decode leaves the logo
    // null, so the next call tries again.
    if (! gfx.logo.isNull())
        return;

    gfx.logo = juce::ImageCache::getFromMemory (BinaryData::wordmark_png, BinaryData::wordmark_pngSize);

    // logoLight is made only from a valid decode. While it is null, paint skips the wordmark in
    // the light theme.
    if (gfx.logo.isValid())
        gfx.logoLight = makeLightWordmark (gfx.logo);
}
} // namespace

Header::Header (juce::String titleText, juce::String subtitleText)
    : title (std::move (titleText)),
      subtitle (std::move (subtitleText))
{
    addAndMakeVisible (presetBox);
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (themeToggle);
    addAndMakeVisible (gearButton);
}

Header::~Header() = default;

void Header::resized()
{
    const int w = getWidth();
    // Every control is 34 px high at y 28 with 8 px gaps. For w = 800 the gear spans 744..778, the
    // toggle 674..736, next 632..666, previous 590..624 and the preset box 432..582.
    gearButton.setBounds (w - 56, 28, 34, 34);
    themeToggle.setBounds (w - 126, 28, 62, 34);
    nextButton.setBounds (w - 168, 28, 34, 34);
    prevButton.setBounds (w - 210, 28, 34, 34);
    presetBox.setBounds (w - presetBoxWidth - 218, 28, presetBoxWidth, 34);
}

void Header::paint (juce::Graphics& g)
{
    // Read once, so every layer of one paint uses the same theme even if the flag changes
    // meanwhile.
    const bool isLight = isLightTheme.load();
    const auto& palette = getPalette();
    const auto& accents = getAccentColours();
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float cx = w / 2.0f;

    if (isLight)
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.85f), 0.0f, 0.0f,
                                                 juce::Colours::white.withAlpha (0.35f), 0.0f, h, false));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), 0.0f, 0.0f,
                                                 juce::Colours::black.withAlpha (0.0f), 0.0f, h, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));

    g.setColour (palette.outline);
    g.fillRect (juce::Rectangle<float> (0.0f, h - 1.0f, w, 1.0f));

    juce::Path spotlight;
    // A trapezoid 440 px wide at the top and 378 px at the bottom, centred on cx. Its tint fades
    // to transparent downward.
    spotlight.startNewSubPath (cx - 220.0f, 0.0f);
    spotlight.lineTo (cx + 220.0f, 0.0f);
    spotlight.lineTo (cx + 189.0f, h);
    spotlight.lineTo (cx - 189.0f, h);
    spotlight.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (isLight ? 0x0A141E46u : 0x09FFFFFFu), 0.0f, 0.0f,
                                             juce::Colour (0x00000000u), 0.0f, h, false));
    g.fillPath (spotlight);

    // The line is transparent at both ends and at full colour from 30% to 70%. Over its 380 px the
    // accent fades in across the first 114 px and out across the last 114 px.
    juce::ColourGradient accentLine (accents.accent1.withAlpha (0.0f), cx - 190.0f, 0.0f,
                                     accents.accent2.withAlpha (0.0f), cx + 190.0f, 0.0f, false);
    accentLine.addColour (0.3, accents.accent1);
    accentLine.addColour (0.7, accents.accent2);
    g.setGradientFill (accentLine);
    g.fillRect (juce::Rectangle<float> (cx - 190.0f, h - 2.0f, 380.0f, 2.0f));

    auto& gfx = *SharedGfx::getInstance();
    // Must run before the images are read. Until a decode succeeds the images stay null, and the
    // validity test below skips the draw.
    prepareWordmark (gfx);

    if (const auto& wordmark = isLight ? gfx.logoLight : gfx.logo; wordmark.isValid())
    {
        // Scales the wordmark to 36 px high and keeps its aspect ratio: a 300 x 100 image gets a
        // 108 px wide box at x 26.
        const float boxWidth = (float) wordmark.getWidth() * 36.0f / (float) wordmark.getHeight();
        // drawImage uses the context's current opacity, so it is set to full before the image is
        // drawn.
        g.setOpacity (1.0f);
        g.drawImage (wordmark, juce::Rectangle<float> (26.0f, 27.0f, boxWidth, 36.0f), juce::RectanglePlacement::centred);
    }

    // The title: piece A is the family word without its last letter, piece B that letter and a
    // hyphen (in the accent gradient, with a glow), piece R the title after its first hyphen.
    const auto font = getKitFont (46.0f, 2);
    const juce::String family (familyWord);
    const auto lastLetter = family.getLastCharacters (1);
    const auto pieceA = family.dropLastCharacters (1);
    const auto pieceB = lastLetter + "-";
    // fromFirstOccurrenceOf returns an empty string when the title has no hyphen; then only the
    // family pieces show.
    const auto pieceR = title.fromFirstOccurrenceOf ("-", false, false);

    const float widthA = measureTextWidth (font, pieceA);
    // B's width is the letter and the hyphen measured separately and added.
    const float widthB = measureTextWidth (font, lastLetter) + measureTextWidth (font, "-");
    const float widthR = measureTextWidth (font, pieceR);
    // B starts 0.5 px inside A and R starts another 0.5 px inside B, so the run is 1 px narrower
    // than the three widths. x0 centres that narrower run on cx.
    const float x0 = cx - (widthA + widthB + widthR - 1.0f) / 2.0f;

    const float ascent = font.getAscent();
    const float descent = font.getHeight() - ascent;
    // Puts the middle of the ascent-descent band at y 34. With ascent 40 and descent 10 the
    // baseline is 49 and the glyphs span 9..59.
    const float baseline = 34.0f + (ascent - descent) / 2.0f;

    const auto pathA = createTextPath (font, pieceA, x0, baseline);
    const auto pathB = createTextPath (font, pieceB, x0 + widthA - 0.5f, baseline);
    const auto pathR = createTextPath (font, pieceR, x0 + widthA + widthB - 1.0f, baseline);
    const auto textColour = isLight ? palette.textPrimary : juce::Colour (0xFFE6E9F0);

    // In the dark theme A and R get a black copy 2 px lower. B gets the accent glow instead.
    if (! isLight)
    {
        const auto down = juce::AffineTransform::translation (0.0f, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillPath (pathA, down);
        g.fillPath (pathR, down);
    }

    g.setColour (textColour);
    g.fillPath (pathA);

    // The glow is a zero-offset shadow of radius 14, drawn before B's fill so the fill lies on top
    // of it.
    juce::DropShadow (accents.accent1.withAlpha (0.55f), 14, {}).drawForPath (g, pathB);

    const auto boundsB = pathB.getBounds();
    // The gradient runs vertically over B's own bounds, from accent1 at its top to accent2 at its
    // bottom.
    g.setGradientFill (juce::ColourGradient (accents.accent1, boundsB.getX(), boundsB.getY(),
                                             accents.accent2, boundsB.getX(), boundsB.getBottom(), false));
    g.fillPath (pathB);

    g.setColour (textColour);
    g.fillPath (pathR);

    // In the light theme the subtitle uses accent1 moved 35% toward black.
    g.setColour (isLight ? accents.accent1.interpolatedWith (juce::Colours::black, 0.35f) : accents.accent1);
    // The 440 px box spans cx - 217 to cx + 223, so the subtitle is centred 3 px right of cx.
    drawTrackedText (g, subtitle, { cx - 217.0f, 62.0f, 440.0f, 16.0f }, getKitFont (11.5f, 1), 6.0f,
                     juce::Justification::centred);
}
} // namespace zel::zel_default
