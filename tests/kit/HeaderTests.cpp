#include <gtest/gtest.h>

#include "BinaryData.h"
#include "kit/Header.h"
#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "support/ImageProbe.h"
#include "support/ThemeRestore.h"

namespace
{
class HeaderTest : public ::testing::Test
{
protected:
    ~HeaderTest() override
    {
        // Leave the shared object as a process that never painted a header has it.
        auto* gfx = zel::SharedGfx::getInstance();
        gfx->logo = {};
        gfx->logoLight = {};
    }

    // The product's header: 1100 x 92, painted alone into a transparent image.
    static juce::Image paintHeader (const juce::String& title, bool light, const juce::String& subtitle = "BRICKWALL LIMITER")
    {
        zel::isLightTheme = light;
        zel::zel_default::Header header (title, subtitle);
        header.setBounds (0, 0, 1100, 92);
        return probe::render (1100, 92, [&] (juce::Graphics& g) { header.paint (g); });
    }

    // Where the title's pieces go, worked out from the same font and measure as the header's.
    struct TitleGeometry
    {
        float x0, widthA, widthB, baseline;
    };

    static TitleGeometry titleGeometry (const juce::String& afterHyphen)
    {
        const auto font = zel::getKitFont (46.0f, 2);
        const float wA = zel::measureTextWidth (font, "ZE");
        const float wB = zel::measureTextWidth (font, "L") + zel::measureTextWidth (font, "-");
        const float wR = zel::measureTextWidth (font, afterHyphen);
        const float ascent = font.getAscent();
        return { 550.0f - (wA + wB + wR - 1.0f) / 2.0f, wA, wB, 34.0f + (ascent - (font.getHeight() - ascent)) / 2.0f };
    }

    static juce::Image crop (const juce::Image& image, juce::Rectangle<int> area)
    {
        return image.getClippedImage (area).createCopy();
    }

    ScopedThemeRestore theme;
};

TEST_F (HeaderTest, ChildrenAreLaidOutFromTheRightEdge)
{
    zel::zel_default::Header header ("RIR-EVARE", "BRICKWALL LIMITER");
    header.setBounds (0, 0, 1100, 92);

    EXPECT_EQ (header.gearButton.getBounds(), juce::Rectangle<int> (1044, 28, 34, 34));
    EXPECT_EQ (header.themeToggle.getBounds(), juce::Rectangle<int> (974, 28, 62, 34));
    EXPECT_EQ (header.nextButton.getBounds(), juce::Rectangle<int> (932, 28, 34, 34));
    EXPECT_EQ (header.prevButton.getBounds(), juce::Rectangle<int> (890, 28, 34, 34));
    EXPECT_EQ (header.presetBox.getBounds(), juce::Rectangle<int> (732, 28, 150, 34));

    // Added back to front in this order, all shown.
    const std::vector<juce::Component*> expected { &header.presetBox, &header.prevButton, &header.nextButton,
                                                   &header.themeToggle, &header.gearButton };
    ASSERT_EQ (header.getNumChildComponents(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (header.getChildComponent (i), expected[(size_t) i]) << i;
        EXPECT_TRUE (expected[(size_t) i]->isVisible()) << i;
    }
}

TEST_F (HeaderTest, NarrowHeaderPushesThePresetBoxLeftAndKeepsSizes)
{
    zel::zel_default::Header header ("RIR-EVARE", "BRICKWALL LIMITER");
    header.setBounds (0, 0, 300, 92);
    EXPECT_EQ (header.presetBox.getBounds(), juce::Rectangle<int> (-68, 28, 150, 34));
    EXPECT_EQ (header.gearButton.getBounds(), juce::Rectangle<int> (244, 28, 34, 34));
}

TEST_F (HeaderTest, WordmarkIsDecodedOnceAndItsLightVariantMadeOnce)
{
    paintHeader ("RIR-EVARE", false);
    auto* gfx = zel::SharedGfx::getInstance();
    ASSERT_TRUE (gfx->logo.isValid());
    ASSERT_TRUE (gfx->logoLight.isValid());
    EXPECT_EQ (gfx->logo.getBounds(), juce::Rectangle<int> (0, 0, 500, 200));
    EXPECT_EQ (gfx->logoLight.getBounds(), juce::Rectangle<int> (0, 0, 500, 200));

    // Held here, so a new decode or conversion could not reuse their memory unnoticed.
    const auto firstLogo = gfx->logo;
    const auto firstLight = gfx->logoLight;
    EXPECT_NE (firstLogo.getPixelData(), firstLight.getPixelData());

    for (const bool light : { true, false, true, false })
        paintHeader ("RIR-EVARE", light);

    EXPECT_EQ (gfx->logo.getPixelData(), firstLogo.getPixelData());
    EXPECT_EQ (gfx->logoLight.getPixelData(), firstLight.getPixelData());

    // logo stays as decoded; the light variant is it with saturation x 1.4 (at most 1) and
    // brightness x 0.55 in the HSB model of juce::Colour, hue and alpha kept.
    const auto decoded = juce::ImageFileFormat::loadFrom (BinaryData::wordmark_png, (size_t) BinaryData::wordmark_pngSize);
    ASSERT_TRUE (decoded.isValid());
    EXPECT_TRUE (probe::samePixels (gfx->logo, decoded));

    int opaque = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 500; ++x)
        {
            const auto c = decoded.getPixelAt (x, y);
            float h, s, b;
            c.getHSB (h, s, b);
            const auto expected = juce::Colour (h, juce::jmin (1.0f, s * 1.4f), b * 0.55f, c.getAlpha());
            // Compared as stored, premultiplied: a faint pixel's unpremultiplied colour is coarse.
            const auto actual = gfx->logoLight.getPixelAt (x, y).getPixelARGB();
            const auto wanted = expected.getPixelARGB();
            ASSERT_TRUE (probe::near (juce::Colour (actual.getNativeARGB()), juce::Colour (wanted.getNativeARGB()), 1))
                << x << "," << y;
            opaque += c.getAlpha() == 255 ? 1 : 0;
        }
    EXPECT_GT (opaque, 1000);
}

// The part of the title before its first hyphen is never drawn: the family word's pieces stand
// there. A title without a hyphen draws those pieces alone, centred.
TEST_F (HeaderTest, TitleDrawsTheFamilyWordThenThePartAfterTheHyphen)
{
    const juce::Rectangle<int> titleArea (150, 0, 800, 60);
    for (const bool light : { false, true })
    {
        const auto product = crop (paintHeader ("RIR-EVARE", light), titleArea);
        EXPECT_TRUE (probe::samePixels (product, crop (paintHeader ("ABC-EVARE", light), titleArea))) << light;

        const auto noHyphen = crop (paintHeader ("EVARE", light), titleArea);
        EXPECT_TRUE (probe::samePixels (noHyphen, crop (paintHeader ("SOMETHING-", light), titleArea))) << light;
        EXPECT_FALSE (probe::samePixels (noHyphen, product)) << light;
    }

    // Placement: pieces A and R start where their glyph outlines put them, on the common
    // baseline, for a title with and without a part after the hyphen (centred on x = 550).
    const auto font = zel::getKitFont (46.0f, 2);
    const auto textColour = juce::Colour (0xFFE6E9F0u);
    for (const juce::String afterHyphen : { "EVARE", "" })
    {
        const auto image = paintHeader (afterHyphen.isEmpty() ? "RIR" : "RIR-" + afterHyphen, false);
        const auto g = titleGeometry (afterHyphen);
        const auto inkA = zel::createTextPath (font, "ZE", g.x0, g.baseline).getBounds();

        // Fully covered pixels of the pieces drawn in the text colour (piece B is in the gradient).
        int leftA = 1100, leftR = 1100, bottomA = -1;
        for (int y = 5; y < 60; ++y)
            for (int x = 300; x < 800; ++x)
                if (image.getPixelAt (x, y) == textColour)
                {
                    if ((float) x < inkA.getRight()) { leftA = juce::jmin (leftA, x); bottomA = juce::jmax (bottomA, y); }
                    else if ((float) x > g.x0 + g.widthA + g.widthB - 3.0f) leftR = juce::jmin (leftR, x);
                }

        EXPECT_GE ((float) leftA, std::floor (inkA.getX())) << afterHyphen;
        EXPECT_LE ((float) leftA, inkA.getX() + 1.0f) << afterHyphen;
        EXPECT_GE ((float) bottomA, g.baseline - 2.0f) << afterHyphen;
        EXPECT_LE ((float) bottomA, g.baseline) << afterHyphen;

        if (afterHyphen.isEmpty())
        {
            EXPECT_EQ (leftR, 1100);
        }
        else
        {
            const auto inkR = zel::createTextPath (font, afterHyphen, g.x0 + g.widthA + g.widthB - 1.0f, g.baseline).getBounds();
            EXPECT_GE ((float) leftR, std::floor (inkR.getX())) << afterHyphen;
            EXPECT_LE ((float) leftR, inkR.getX() + 1.0f) << afterHyphen;
        }
    }
}

TEST_F (HeaderTest, LightAndDarkThemesPaintDifferently)
{
    const auto dark = paintHeader ("RIR-EVARE", false);
    const auto light = paintHeader ("RIR-EVARE", true);

    // Background gradient at the top row, away from the spotlight: white 0.85 / black 0.35.
    EXPECT_TRUE (probe::near (light.getPixelAt (200, 0), juce::Colour (0xFFFFFFFFu).withAlpha ((juce::uint8) 216), 2));
    EXPECT_TRUE (probe::near (dark.getPixelAt (200, 0), juce::Colour (0xFF000000u).withAlpha ((juce::uint8) 89), 2));

    // The bottom hairline in the palette outline; the accent line above it in the middle.
    EXPECT_EQ (light.getPixelAt (200, 91), juce::Colour (0xFFD6DCE8u));
    EXPECT_EQ (dark.getPixelAt (200, 91), juce::Colour (0xFF1C2432u));
    EXPECT_EQ (light.getPixelAt (355, 91), juce::Colour (0xFFD6DCE8u));
    for (const auto* image : { &light, &dark })
    {
        const auto mid = image->getPixelAt (550, 90);
        EXPECT_EQ (mid.getAlpha(), 255);
        EXPECT_GT (mid.getBlue(), 240);
        EXPECT_GT (mid.getRed(), 80);  // halfway between the two accents
    }

    // Title: fully covered glyph pixels in textPrimary (light) or 0xFFE6E9F0 (dark).
    const auto g = titleGeometry ("EVARE");
    const auto countExactly = [] (const juce::Image& image, juce::Colour colour, int x1, int x2, int y1, int y2)
    {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    };
    const int titleLeft = (int) g.x0, titleRight = (int) (1100.0f - g.x0), titleTop = 5, titleBottom = 60;
    EXPECT_GT (countExactly (light, juce::Colour (0xFF121826u), titleLeft, titleRight, titleTop, titleBottom), 200);
    EXPECT_EQ (countExactly (light, juce::Colour (0xFFE6E9F0u), titleLeft, titleRight, titleTop, titleBottom), 0);
    EXPECT_GT (countExactly (dark, juce::Colour (0xFFE6E9F0u), titleLeft, titleRight, titleTop, titleBottom), 200);

    // Dark only: black shadows 2 px below pieces A and R. Z and E stand on flat bottom bars, so
    // the row just under the baseline is shadow under them.
    const int belowBaseline = (int) std::ceil (g.baseline);
    const int underZ = (int) (g.x0 + g.widthA * 0.25f);
    const int underRStart = (int) (g.x0 + g.widthA + g.widthB - 1.0f + 8.0f);
    for (const int x : { underZ, underRStart })
    {
        const auto shadowed = dark.getPixelAt (x, belowBaseline);
        EXPECT_GT (shadowed.getAlpha(), 150) << x;
        EXPECT_LT (shadowed.getBrightness(), 0.1f) << x;

        const auto plain = light.getPixelAt (x, belowBaseline);
        EXPECT_GT (plain.getBrightness(), 0.9f) << x;
        EXPECT_LT (plain.getAlpha(), 200) << x;
    }

    // Subtitle: accent1 in the dark theme, accent1 taken 35 % toward black in the light theme.
    const auto accent1 = zel::getAccentColours().accent1;
    const auto strongestInSubtitle = [] (const juce::Image& image, juce::Colour wanted)
    {
        int best = 1000;
        for (int y = 62; y < 78; ++y)
            for (int x = 333; x < 773; ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() >= 250)
                    best = juce::jmin (best, std::abs (p.getRed() - wanted.getRed()) + std::abs (p.getGreen() - wanted.getGreen())
                                             + std::abs (p.getBlue() - wanted.getBlue()));
        return best;
    };
    const auto darkened = accent1.interpolatedWith (juce::Colours::black, 0.35f);
    EXPECT_LT (strongestInSubtitle (dark, accent1), 30);
    EXPECT_LT (strongestInSubtitle (light, darkened), 30);
    EXPECT_GT (strongestInSubtitle (light, accent1), 60);

    // Wordmark in (26, 27, 90, 36): the decoded light letters in the dark theme, the darkened
    // variant in the light theme.
    const auto brightestOpaque = [] (const juce::Image& image)
    {
        float best = 0.0f;
        for (int y = 27; y < 63; ++y)
            for (int x = 26; x < 116; ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 255)
                    best = juce::jmax (best, p.getBrightness());
        return best;
    };
    EXPECT_GT (brightestOpaque (dark), 0.85f);
    EXPECT_LT (brightestOpaque (light), 0.6f);
    EXPECT_GT (brightestOpaque (light), 0.3f);
}
} // namespace
