/*
 * Tests the shared graphics singleton that holds three embedded Poppins typefaces and two logo
 * images, and the kit font helpers built on it. getKitFont turns a weight number into one of the
 * shared typefaces at the given height. Rendering tests compare its pixels and widths with a
 * typeface built directly from the embedded bytes and with the system sans-serif. Lifecycle tests
 * delete every DeletedAtShutdown object and check that the next getInstance builds a fresh
 * instance, including when eight threads call it at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "BinaryData.h"
#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "support/ImageProbe.h"

namespace
{
// Chooses which of the three shared typeface pointers sharedFace returns.
enum class Face { regular, medium, bold };

// Reads from the instance that exists at the time of the call, so comparisons see the current
// typefaces.
juce::Typeface::Ptr sharedFace (Face face)
{
    auto* gfx = zel::SharedGfx::getInstance();
    return face == Face::regular ? gfx->regularTypeface : face == Face::medium ? gfx->mediumTypeface : gfx->boldTypeface;
}

struct WeightCase
{
    const char* name;
    int weight;
    Face face;
    const char* typefaceName;
    const char* typefaceStyle;
};
void PrintTo (const WeightCase& row, std::ostream* os) { *os << row.name; }

// The rows show weights at or below 0 choosing regular, 1 choosing medium, and 2 or more, 700
// included, choosing bold.
class KitFontWeight : public ::testing::TestWithParam<WeightCase> {};

TEST_P (KitFontWeight, PicksTheEmbeddedTypeface)
{
    const auto& c = GetParam();
    // The height passed in is kept exactly, as the last check shows.
    const auto font = zel::getKitFont (17.5f, c.weight);

    EXPECT_EQ (font.getTypefacePtr(), sharedFace (c.face));
    EXPECT_EQ (font.getTypefaceName(), c.typefaceName);
    EXPECT_EQ (font.getTypefaceStyle(), c.typefaceStyle);
    EXPECT_FLOAT_EQ (font.getHeight(), 17.5f);
}

// FreeType names the faces by their typographic family and style, so Medium is "Poppins" "Medium".
INSTANTIATE_TEST_SUITE_P (Table, KitFontWeight, ::testing::Values (
    WeightCase { "minusOne", -1,  Face::regular, "Poppins",        "Regular" },
    WeightCase { "zero",      0,  Face::regular, "Poppins",        "Regular" },
    WeightCase { "one",       1,  Face::medium,  "Poppins",        "Medium" },
    WeightCase { "two",       2,  Face::bold,    "Poppins",        "Bold" },
    WeightCase { "three",     3,  Face::bold,    "Poppins",        "Bold" },
    WeightCase { "w700",      700, Face::bold,   "Poppins",        "Bold" }),
    [] (const auto& row) { return std::string (row.param.name); });

// getMediumTypeface hands out the singleton's own pointer, not a copy.
TEST (KitFont, MediumTypefaceIsTheSharedOne)
{
    EXPECT_EQ (zel::getMediumTypeface(), zel::SharedGfx::getInstance()->mediumTypeface);
    EXPECT_EQ (zel::getMediumTypeface()->getStyle(), "Medium");
}

// Draws white text on a 260 x 60 image with its baseline at y 44, starting at x 4.
juce::Image renderText (const juce::Font& font, const juce::String& text)
{
    return probe::render (260, 60, [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (text, 4, 44);
    });
}

struct RenderCase
{
    const char* name;
    int weight;
    // The embedded font bytes and their length, used to build the reference typeface.
    const char* data;
    int size;
};
void PrintTo (const RenderCase& row, std::ostream* os) { *os << row.name; }

class KitFontRendering : public ::testing::TestWithParam<RenderCase> {};

// The kit font draws exactly what a typeface made independently from the embedded file draws, and
// not what the system's default family draws.
TEST_P (KitFontRendering, DrawsTheEmbeddedGlyphsNotASystemFallback)
{
    const auto& c = GetParam();
    const juce::String text ("VANTIR Limiter 0.5 dB");
    const auto kit = zel::getKitFont (28.0f, c.weight);

    // Built separately from the same bytes, so equal pixels show that the kit font draws the
    // embedded glyphs, while the system default at the same height must differ.
    const auto reference = juce::Font (juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size)).withHeight (28.0f);
    const auto system = juce::Font (juce::Font::getDefaultSansSerifFontName(), 28.0f, juce::Font::plain);

    const auto kitImage = renderText (kit, text);
    // More than 200 inked pixels rule out a blank image matching trivially.
    ASSERT_GT (probe::inkCount (kitImage), 200);
    EXPECT_TRUE (probe::samePixels (kitImage, renderText (reference, text)));
    EXPECT_FALSE (probe::samePixels (kitImage, renderText (system, text)));

    EXPECT_FLOAT_EQ (zel::measureTextWidth (kit, text), zel::measureTextWidth (reference, text));
    EXPECT_NE (zel::measureTextWidth (kit, text), zel::measureTextWidth (system, text));
}

INSTANTIATE_TEST_SUITE_P (Table, KitFontRendering, ::testing::Values (
    RenderCase { "regular", 0, BinaryData::PoppinsRegular_ttf, BinaryData::PoppinsRegular_ttfSize },
    RenderCase { "medium",  1, BinaryData::PoppinsMedium_ttf,  BinaryData::PoppinsMedium_ttfSize },
    RenderCase { "bold",    2, BinaryData::PoppinsBold_ttf,    BinaryData::PoppinsBold_ttfSize }),
    [] (const auto& row) { return std::string (row.param.name); });

// Bold draws more pixels above level 128 than regular, and neither of the other weights matches
// regular's image.
TEST (KitFont, TheThreeWeightsDrawDifferently)
{
    const juce::String text ("GAIN REDUCTION");
    const auto regular = renderText (zel::getKitFont (24.0f, 0), text);
    EXPECT_FALSE (probe::samePixels (regular, renderText (zel::getKitFont (24.0f, 1), text)));
    EXPECT_FALSE (probe::samePixels (regular, renderText (zel::getKitFont (24.0f, 2), text)));
    EXPECT_LT (probe::inkCount (regular, 128), probe::inkCount (renderText (zel::getKitFont (24.0f, 2), text), 128));
}

// The typefaces are loaded at creation; the logos stay null until something assigns them.
TEST (SharedGfx, OneInstanceWithThreeTypefacesAndEmptyImages)
{
    auto* gfx = zel::SharedGfx::getInstance();
    ASSERT_NE (gfx, nullptr);
    EXPECT_EQ (zel::SharedGfx::getInstance(), gfx);
    EXPECT_NE (gfx->regularTypeface, nullptr);
    EXPECT_NE (gfx->mediumTypeface, nullptr);
    EXPECT_NE (gfx->boldTypeface, nullptr);
    EXPECT_TRUE (gfx->logo.isNull());
    EXPECT_TRUE (gfx->logoLight.isNull());
}

TEST (SharedGfx, IsDeletedAtShutdownAndMadeAgainAfterwards)
{
    auto* first = zel::SharedGfx::getInstance();
    first->logo = juce::Image (juce::Image::ARGB, 500, 200, true);
    first->logoLight = juce::Image (juce::Image::ARGB, 500, 200, true);
    // Holding a reference keeps the old typeface alive, so its address cannot be reused and the
    // inequality below is meaningful.
    const juce::Typeface::Ptr oldBold = first->boldTypeface;

    // What the framework does at shutdown: delete every registered object.
    juce::DeletedAtShutdown::deleteAll();

    // The new instance has null logos, since the images set on the old one went with it, and a new
    // bold typeface, which getKitFont then uses.
    auto* second = zel::SharedGfx::getInstance();
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->logo.isNull());
    EXPECT_TRUE (second->logoLight.isNull());
    EXPECT_NE (second->boldTypeface, oldBold);
    EXPECT_EQ (zel::SharedGfx::getInstance(), second);
    EXPECT_EQ (zel::getKitFont (12.0f, 2).getTypefacePtr(), second->boldTypeface);
}

TEST (SharedGfx, ConcurrentFirstCallsShareOneInstance)
{
    // Clears any existing instance so the threads race to create it.
    juce::DeletedAtShutdown::deleteAll();

    constexpr int numThreads = 8;
    std::vector<zel::SharedGfx*> seen (numThreads, nullptr);
    // Threads spin until go is set, so their first calls land close together.
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&, i]
        {
            while (! go.load()) std::this_thread::yield();
            seen[(size_t) i] = zel::SharedGfx::getInstance();
        });
    go = true;
    for (auto& t : threads)
        t.join();

    // Every thread got the pointer that a later call returns, so only one instance was created.
    for (auto* p : seen)
        EXPECT_EQ (p, zel::SharedGfx::getInstance());
    EXPECT_NE (seen[0], nullptr);
}
} // namespace
