/*
 * Tests the resizable editor base, which restores its width from a per-processor text file, scales
 * a fixed 1100 x 700 content by width, and saves the width some ticks after the last resize. Each
 * test builds a TestEditor over a processor and content owned by the fixture, inside a temporary
 * home. It calls timerCallback directly, so the save countdown is counted in ticks and needs no
 * message loop, then reads the window file's bytes. Parameterised tables cover restoring, scaling
 * and opaque painting. A last test checks the order in which repaintRecursively visits a component
 * tree.
 */
#include <gtest/gtest.h>

#include "TestProcessor.h"
#include "WidgetTestSupport.h"
#include "kit/ScaledEditor.h"
#include "kit/Theme.h"
#include "support/ImageProbe.h"
#include "support/TempHome.h"
#include "support/ThemeRestore.h"

namespace
{
// An editor built the way a product builds one: the base, then its content handed over. The
// content lives outside (in the fixture), so the base destructor's own pending write is what
// closing exercises. tick records what it sees, to show when it runs relative to the write.
class TestEditor : public zel::zel_default::ScaledEditor
{
public:
    // Passing nullptr skips setContent; the tests use this for an editor whose timer is not
    // running, as the bare editor below shows.
    TestEditor (juce::AudioProcessor& p, juce::Component* content, const juce::File& windowFile)
        : ScaledEditor (p), watchedFile (windowFile)
    {
        if (content != nullptr)
            setContent (content);
    }

    // What one call of tick saw: whether a width save was still due and whether the window file
    // already existed at that moment.
    struct TickView
    {
        bool pending;
        bool fileExists;
    };

    std::vector<TickView> ticks;

    // Exposes the base's widthSavePending flag so a test can check that restoring a size arms no
    // write.
    bool isWidthSavePending() const { return widthSavePending; }
    juce::LookAndFeel& getKitLookAndFeel() { return kitLookAndFeel; }

private:
    // Called once per timerCallback, so the record count equals the tick count; the countdown test
    // relies on this to place each tick relative to the write.
    void tick() override { ticks.push_back ({ widthSavePending, watchedFile.existsAsFile() }); }

    // The window file path passed at construction, checked on every tick.
    juce::File watchedFile;
};

class ScaledEditorTest : public ::testing::Test
{
protected:
    juce::File settingsFolder() const { return home.kitSettingsFolder(); }
    // The name is built from the processor; WindowSizeFileIsNamedAfterTheProcessor checks that the
    // editor uses this same path.
    juce::File windowFile() const { return settingsFolder().getChildFile ("window_RIR-EVARE.txt"); }

    // Deletes first so no longer old text survives, and appends with no unicode and no line-ending
    // conversion, so the bytes are exactly the given text, e.g. " 1200\n" keeps its blank and line
    // feed.
    void writeWindowFile (const juce::String& text) const
    {
        settingsFolder().createDirectory();
        windowFile().deleteFile();
        ASSERT_TRUE (windowFile().create());
        ASSERT_TRUE (windowFile().appendText (text, false, false, nullptr));
    }

    std::string windowFileBytes() const { return ScopedTempHome::textOf (windowFile()); }

    // The content is the fixture's member and outlives the editor, so on closing only the base
    // destructor's own pending write runs.
    std::unique_ptr<TestEditor> makeEditor()
    {
        return std::make_unique<TestEditor> (processor, &content, windowFile());
    }

    // Drives the timer synchronously: n calls are n ticks of the countdown.
    static void ticks (TestEditor& editor, int n)
    {
        for (int i = 0; i < n; ++i)
            editor.timerCallback();
    }

    // Keeps the design ratio, e.g. 1250 * 700 / 1100 = 795.45, which rounds to 795.
    static void resizeTo (TestEditor& editor, int width)
    {
        editor.setSize (width, juce::roundToInt ((float) width * 700.0f / 1100.0f));
    }

    // Declared first, so the settings folder lies in the temporary home for every later member,
    // and this home is destroyed last.
    ScopedTempHome home;
    ScopedThemeRestore theme;
    TestProcessor processor;
    juce::Component content;
};

struct WindowFileCase
{
    const char* name;
    const char* text; // nullptr: no file
    // When true, a directory is created at the file's path instead of a file.
    bool isDirectory;
    // The size the editor is expected to open at.
    int width, height;
};

class RestoredWindowSize : public ScaledEditorTest, public ::testing::WithParamInterface<WindowFileCase> {};

TEST_P (RestoredWindowSize, FromTheWindowSizeFile)
{
    const auto& c = GetParam();
    if (c.isDirectory)
        ASSERT_TRUE (windowFile().createDirectory());
    else if (c.text != nullptr)
        writeWindowFile (c.text);

    const auto editor = makeEditor();
    EXPECT_EQ (editor->getWidth(), c.width);
    EXPECT_EQ (editor->getHeight(), c.height);
}

// Heights follow the 700 / 1100 ratio, rounded: 1200 gives 763.6, so 764, and 900 gives 572.7, so
// 573. A leading blank, a plus sign, a line end or trailing letters still parse. Widths outside
// 660 to 1760, no digits, an empty file, a value beyond int range, a missing file or a directory
// give the design size 1100 x 700.
INSTANTIATE_TEST_SUITE_P (Table, RestoredWindowSize, ::testing::Values (
    WindowFileCase { "width1200",          "1200",        false, 1200, 764 },
    WindowFileCase { "blanksAndLineEnd",   " 1200\n",     false, 1200, 764 },
    WindowFileCase { "trailingLetters",    "1200abc",     false, 1200, 764 },
    WindowFileCase { "plusSign",           "+900",        false,  900, 573 },
    WindowFileCase { "width1000",          "1000",        false, 1000, 636 },
    WindowFileCase { "minimumAccepted",    "660",         false,  660, 420 },
    WindowFileCase { "maximumAccepted",    "1760",        false, 1760, 1120 },
    WindowFileCase { "aboveMaximum",       "1761",        false, 1100, 700 },
    WindowFileCase { "belowMinimum",       "659",         false, 1100, 700 },
    WindowFileCase { "negative",           "-1000",       false, 1100, 700 },
    WindowFileCase { "lettersOnly",        "wide",        false, 1100, 700 },
    WindowFileCase { "empty",              "",            false, 1100, 700 },
    WindowFileCase { "beyondIntRange",     "4294968296",  false, 1100, 700 },
    WindowFileCase { "noFile",             nullptr,       false, 1100, 700 },
    WindowFileCase { "directoryOfThatName", nullptr,      true,  1100, 700 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (ScaledEditorTest, WindowSizeFileIsNamedAfterTheProcessor)
{
    const auto editor = makeEditor();
    EXPECT_EQ (editor->getWindowSizeFile(), windowFile());
}

// Restoring a size must not arm a save: even after 60 ticks and closing, no file appears.
TEST_F (ScaledEditorTest, RestoringArmsNoWrite)
{
    {
        const auto editor = makeEditor();
        EXPECT_FALSE (editor->isWidthSavePending());
        ticks (*editor, 60);
    }
    EXPECT_FALSE (windowFile().exists());
}

// Each resize restarts the 30-tick countdown. Four resizes 10 ticks apart never reach it; after
// the last resize, 29 ticks write nothing and the 30th writes "1250". Once written, nothing is
// pending, so 90 more ticks do not recreate a deleted file.
TEST_F (ScaledEditorTest, BurstOfResizesWritesOnceThirtyTicksAfterTheLast)
{
    const auto editor = makeEditor();
    for (const int width : { 900, 950, 1010, 1180 })
    {
        resizeTo (*editor, width);
        ticks (*editor, 10);
    }
    resizeTo (*editor, 1250);

    ticks (*editor, 29);
    EXPECT_FALSE (windowFile().exists());
    ticks (*editor, 1);
    EXPECT_EQ (windowFileBytes(), "1250");

    ASSERT_TRUE (windowFile().deleteFile());
    ticks (*editor, 90);
    EXPECT_FALSE (windowFile().exists());
}

// Closing with a write still due writes the latest width at once, from the destructor.
TEST_F (ScaledEditorTest, ClosingBeforeTheDelayWritesAtOnce)
{
    {
        const auto editor = makeEditor();
        resizeTo (*editor, 1250);
        ticks (*editor, 29);
        EXPECT_FALSE (windowFile().exists());
    }
    EXPECT_EQ (windowFileBytes(), "1250");
}

// After the timed write clears the pending flag, the destructor writes nothing, so the deleted
// file stays gone.
TEST_F (ScaledEditorTest, ClosingAfterTheWriteWritesNothingMore)
{
    {
        const auto editor = makeEditor();
        resizeTo (*editor, 700);
        ticks (*editor, 30);
        EXPECT_EQ (windowFileBytes(), "700");
        ASSERT_TRUE (windowFile().deleteFile());
    }
    EXPECT_FALSE (windowFile().exists());
}

// An editor without content has no running timer; with content the timer ticks every 33 ms.
TEST_F (ScaledEditorTest, TickRunsOnEveryTickBeforeTheCountdown)
{
    TestEditor bare (processor, nullptr, windowFile());
    EXPECT_FALSE (bare.isTimerRunning());

    const auto editor = makeEditor();
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 33);

    ticks (*editor, 3);
    resizeTo (*editor, 1000);
    ticks (*editor, 31);

    // 3 ticks before the resize plus 31 after it make 34 records; the first 3 see nothing due.
    ASSERT_EQ (editor->ticks.size(), 34u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE (editor->ticks[i].pending) << i;
    // Ticks 4 to 33 see the write still due and not yet done: the 30th of them writes only after
    // its tick; the one after that sees the write done.
    for (size_t i = 3; i < 33; ++i)
    {
        EXPECT_TRUE (editor->ticks[i].pending) << i;
        EXPECT_FALSE (editor->ticks[i].fileExists) << i;
    }
    EXPECT_FALSE (editor->ticks[33].pending);
    EXPECT_TRUE (editor->ticks[33].fileExists);
}

// The expected scale is width / 1100.
struct ScaleCase
{
    const char* name;
    int width;
    float scale;
};

class ContentScale : public ScaledEditorTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P (ContentScale, KeepsTheDesignSizeAndScalesByWidth)
{
    const auto& c = GetParam();
    const auto editor = makeEditor();
    resizeTo (*editor, c.width);

    // The content keeps its design bounds; only its transform changes, a pure scale with no
    // offset, so its width in the parent equals the editor's.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));
    const auto t = content.getTransform();
    EXPECT_FLOAT_EQ (t.mat00, c.scale);
    EXPECT_FLOAT_EQ (t.mat11, c.scale);
    EXPECT_EQ (t.mat01, 0.0f);
    EXPECT_EQ (t.mat10, 0.0f);
    EXPECT_EQ (t.mat02, 0.0f);
    EXPECT_EQ (t.mat12, 0.0f);
    EXPECT_EQ (content.getBoundsInParent().getWidth(), c.width);
}

// 660 / 1100 = 0.6 and 1760 / 1100 = 1.6, the two limits.
INSTANTIATE_TEST_SUITE_P (Table, ContentScale, ::testing::Values (
    ScaleCase { "minimum660",  660, 0.6f },
    ScaleCase { "design1100", 1100, 1.0f },
    ScaleCase { "width1250",  1250, 1250.0f / 1100.0f },
    ScaleCase { "maximum1760", 1760, 1.6f }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (ScaledEditorTest, ContentIsScaledByWidthOnlyAndAlreadyAtRestore)
{
    writeWindowFile ("880");
    const auto editor = makeEditor();
    EXPECT_FLOAT_EQ (content.getTransform().mat00, 0.8f);

    editor->setSize (1320, 500);
    EXPECT_FLOAT_EQ (content.getTransform().mat00, 1.2f);
    EXPECT_FLOAT_EQ (content.getTransform().mat11, 1.2f);
}

// The constrainer allows 660 to 1760 wide and 420 to 1120 high at the 1100 / 700 ratio, and the
// content is the editor's first child.
TEST_F (ScaledEditorTest, WindowIsResizableWithinTheLimitsAtTheDesignRatio)
{
    const auto editor = makeEditor();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 660);
    EXPECT_EQ (constrainer->getMinimumHeight(), 420);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1760);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1120);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1100.0 / 700.0);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (editor->getIndexOfChildComponent (&content), 0);
    EXPECT_TRUE (content.isVisible());

    // A user drag goes through the constrainer: too small a frame ends at the limit, on the ratio.
    editor->setBoundsConstrained ({ 0, 0, 300, 300 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 660, 420));
}

// The theme file's text " Light ", with blanks and a capital, still selects light before the
// look-and-feel colours are set.
TEST_F (ScaledEditorTest, LoadsTheThemeFileAndInstallsTheKitLookAndFeel)
{
    zel::isLightTheme = false;
    settingsFolder().createDirectory();
    ASSERT_TRUE (settingsFolder().getChildFile ("theme.txt").replaceWithText (" Light "));

    TestEditor editor (processor, nullptr, windowFile());
    EXPECT_TRUE (zel::isLightTheme.load());
    EXPECT_EQ (&editor.getLookAndFeel(), &editor.getKitLookAndFeel());
    // The colour table was filled again after the theme was read.
    EXPECT_EQ (editor.getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFFFFFFFFu));

    // A child added later picks up the kit look-and-feel through its parent.
    juce::Component child;
    editor.addChildComponent (child);
    EXPECT_EQ (&child.getLookAndFeel(), &editor.getKitLookAndFeel());
    editor.removeChildComponent (&child);
}

// The content is a plain component that paints nothing, so the sampled pixel shows the editor's
// own background for each theme.
TEST_F (ScaledEditorTest, PaintsTheWindowBackgroundOfTheTheme)
{
    const auto editor = makeEditor();
    for (const bool light : { false, true })
    {
        zel::isLightTheme = light;
        const auto image = widgettest::snapshot (*editor);
        EXPECT_EQ (image.getPixelAt (400, 300), juce::Colour (light ? 0xFFE7EBF3u : 0xFF070A10u)) << light;
    }
}

struct CoverCase
{
    const char* name;
    int width, height;
};

class OpaqueContent : public ScaledEditorTest, public ::testing::WithParamInterface<CoverCase> {};

// A content that fills its area opaquely (with antialiased edges where a scale puts them between
// pixels) and says so: the editor then leaves out the background only where the content paints
// over it whole, so the window shows exactly what it shows for a content that does not say so.
TEST_P (OpaqueContent, ShowsWhatTheSameContentShowsWhenNotOpaque)
{
    // Fills its float bounds, so a fractional scale leaves antialiased edges that do not fully
    // cover the background.
    struct FilledContent : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colour (0xFF3A7F22u));
            g.fillRect (getLocalBounds().toFloat());
        }
    } filled;

    const auto& c = GetParam();
    TestEditor editor (processor, &filled, windowFile());
    editor.setSize (c.width, c.height);
    EXPECT_TRUE (editor.isOpaque());

    // The reference paints the background under everything; the opaque snapshot must match it
    // pixel for pixel.
    filled.setOpaque (false);
    const auto reference = widgettest::snapshot (editor);
    filled.setOpaque (true);
    const auto shown = widgettest::snapshot (editor);

    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ (shown.getPixelAt (x, y), reference.getPixelAt (x, y)) << x << ", " << y;

    editor.removeChildComponent (&filled);
}

// 1373 x 874 gives a fractional scale of about 1.248, and 1237 x 787 comes from 787.18 rounded
// down. 1100 x 720 leaves a 20 px strip below the content where only the background shows.
INSTANTIATE_TEST_SUITE_P (Table, OpaqueContent, ::testing::Values (
    CoverCase { "design1100",          1100, 700 },
    CoverCase { "fractional1373",      1373, 874 },
    CoverCase { "roundedDown1237",     1237, 787 },
    CoverCase { "tallerThanContent",   1100, 720 },
    CoverCase { "minimum660",           660, 420 }),
    [] (const auto& row) { return std::string (row.param.name); });

// A small tree: root with children a and b, a with child c. Every component is asked to
// repaint as a whole, each parent before its children, children back to front.
TEST (RepaintRecursively, RepaintsEveryDescendantDepthFirst)
{
    juce::Component root, a, b, c;
    root.setBounds (0, 0, 100, 100);
    a.setBounds (0, 0, 50, 50);
    b.setBounds (50, 50, 50, 50);
    c.setBounds (0, 0, 10, 10);
    root.addAndMakeVisible (a);
    root.addAndMakeVisible (b);
    a.addAndMakeVisible (c);

    std::vector<std::string> order;
    struct OrderRecorder : juce::CachedComponentImage
    {
        // invalidateAll logs the bare name and a partial invalidate logs name plus "-part", so a
        // partial repaint would break the expected list.
        OrderRecorder (std::vector<std::string>& o, std::string n) : log (o), name (std::move (n)) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { log.push_back (name); return false; }
        bool invalidate (const juce::Rectangle<int>&) override { log.push_back (name + "-part"); return false; }
        void releaseResources() override {}
        std::vector<std::string>& log;
        std::string name;
    };
    // addAndMakeVisible shows only the children, so root is shown here too, to be visible when
    // asked to repaint.
    root.setVisible (true);
    // Each component takes ownership of its recorder.
    root.setCachedComponentImage (new OrderRecorder (order, "root"));
    a.setCachedComponentImage (new OrderRecorder (order, "a"));
    b.setCachedComponentImage (new OrderRecorder (order, "b"));
    c.setCachedComponentImage (new OrderRecorder (order, "c"));

    order.clear();  // installing a recorder asks for a repaint
    zel::repaintRecursively (root);
    EXPECT_EQ (order, (std::vector<std::string> { "root", "a", "c", "b" }));
}
} // namespace
