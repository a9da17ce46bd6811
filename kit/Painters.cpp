#include "kit/Painters.h"

#include "kit/Theme.h"

namespace zel
{
namespace
{
// Poppins has no arrows and no geometric shapes (the dither caption's U+2192, for one), and JUCE 7 has no
// font fallback of its own: FreeType hands back the .notdef box for a character the face lacks. So a code
// point whose outline is that box is laid out in the system's sans-serif font at the same height and
// style instead. ASCII is always in the kit typefaces and is never looked up.
bool typefaceLacks (const juce::Font& font, juce::juce_wchar c)
{
    if (c < 0x80 || juce::CharacterFunctions::isWhitespace (c))
        return false;

    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return false;

    // U+10FFFD is a private-use code point that no text font maps: its outline is the face's .notdef glyph.
    juce::Path glyph, notdef;
    typeface->getOutlineForGlyph ((int) c, glyph);
    typeface->getOutlineForGlyph (0x10FFFD, notdef);
    return glyph == notdef;
}

juce::Font fallbackFontFor (const juce::Font& font)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), font.getHeight(), font.getStyleFlags());
}

// Lays text out on one line from (x, baselineY), in runs: characters the font has in the font itself,
// the others in the fallback font, each run starting where the previous one's advance ends.
void addLineOfTextWithFallback (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                                float x, float baselineY)
{
    juce::String run;
    bool runUsesFallback = false;
    auto penX = x;

    const auto flushRun = [&]
    {
        if (run.isEmpty())
            return;
        const auto runFont = runUsesFallback ? fallbackFontFor (font) : font;
        glyphs.addLineOfText (runFont, run, penX, baselineY);
        penX += runFont.getStringWidthFloat (run);
        run.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto lacks = typefaceLacks (font, c);
        if (lacks != runUsesFallback)
        {
            flushRun();
            runUsesFallback = lacks;
        }
        run += juce::String::charToString (c);
    }
    flushRun();
}
} // namespace

float drawTrackedText (juce::Graphics& g, const juce::String& text, const juce::Rectangle<float>& box,
                       const juce::Font& font, float spacing, int justificationFlags)
{
    const auto textWidth = measureTextWidth (font, text);
    const auto numCodePoints = text.length();
    const auto drawnWidth = textWidth + (float) juce::jmax (0, numCodePoints - 1) * spacing;

    // Only the horizontal bits are looked at; the text is always centred vertically.
    auto x = box.getX();
    if ((justificationFlags & juce::Justification::horizontallyCentred) != 0)
        x = box.getX() + box.getWidth() / 2.0f - drawnWidth / 2.0f;
    else if ((justificationFlags & juce::Justification::right) != 0)
        x = box.getX() + box.getWidth() - drawnWidth;

    const auto baselineY = box.getY() + box.getHeight() / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f;

    juce::GlyphArrangement glyphs;
    addLineOfTextWithFallback (glyphs, font, text, x, baselineY);

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        glyphs.moveRangeOfGlyphs (i, 1, (float) i * spacing, 0.0f);

    glyphs.draw (g, juce::AffineTransform());
    return drawnWidth;
}

void drawCard (juce::Graphics& g, const juce::Rectangle<float>& box, float cornerRadius)
{
    const auto light = isLightTheme.load();
    const auto& p = getPalette();
    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();

    // Shadow: the box moved 6 px down and grown by 2 px on every side.
    g.setColour (juce::Colours::black.withAlpha (light ? 0.06f : 0.28f));
    g.fillRoundedRectangle (x - 2.0f, y + 4.0f, juce::jmax (0.0f, w + 4.0f), juce::jmax (0.0f, h + 4.0f),
                            cornerRadius + 2.0f);

    g.setGradientFill (juce::ColourGradient (p.cardTop, 0.0f, y, p.cardBottom, 0.0f, y + h, false));
    g.fillRoundedRectangle (box, cornerRadius);

    g.setColour (p.outline);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            cornerRadius, 1.0f);

    g.setColour (light ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0x0A));
    g.drawLine (x + cornerRadius, y + 1.0f, x + w - cornerRadius, y + 1.0f, 1.0f);
}

float measureTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    addLineOfTextWithFallback (glyphs, font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::Path createTextPath (const juce::Font& font, const juce::String& text, float x, float baselineY)
{
    juce::GlyphArrangement glyphs;
    addLineOfTextWithFallback (glyphs, font, text, x, baselineY);

    juce::Path path;
    glyphs.createPath (path);
    return path;
}
juce::Rectangle<float> drawControlBox (juce::Graphics& g, int width, int height, juce::Colour outlineColour)
{
    const juce::Rectangle<float> box (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1));
    g.setColour (getPalette().controlBackground);
    g.fillRoundedRectangle (box, 9.0f);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (box, 9.0f, 1.0f);
    return box;
}
} // namespace zel
