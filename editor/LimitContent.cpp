#include "editor/LimitContent.h"

#include "editor/GainToMeter.h"
#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"
#include "engine/Parameters.h"
#include "engine/ProductInfo.h"
#include "engine/ui/PresetMenu.h"
#include "kit/Painters.h"
#include "kit/SharedGfx.h"
#include "kit/Theme.h"
#include "platform/SafeFiles.h"

#include <algorithm>

namespace
{
// The maker's web site, opened from the gear menu.
const juce::String makerDomain { "vantir-audio.com" };
const juce::String makerSiteAddress { "https://vantir-audio.com" };
constexpr int visitSiteItemId = 5;

const juce::String infinitySign = juce::String::charToString ((juce::juce_wchar) 0x221E);
const juce::String arrowSign = juce::String::charToString ((juce::juce_wchar) 0x2192);
const juce::String middleDot = juce::String::charToString ((juce::juce_wchar) 0x00B7);

constexpr float meterFloorDb = -48.0f;
constexpr float historyFloorDb = -60.0f;
constexpr int peakHoldTicks = 45;
constexpr float recordSafeAlpha = 0.35f;

// The boxes the live texts are drawn in, and the areas repainted when one of them changes: the
// box with a pixel of margin for antialiasing, widened to the right past the rounded card around
// it (the software renderer rasterises shapes against the right edge of the clip, and a card cut
// there would shade the last column differently from a paint of the whole card). The ATTEN area
// stops a pixel above the history (whose scaled background would be resampled along different
// spans when clipped) and still holds the text's ink, which has no descenders.
const juce::Rectangle<float> gainReductionBox { 860.0f, 128.0f, 200.0f, 26.0f };
const juce::Rectangle<float> loudnessCard { 780.0f, 452.0f, 132.0f, 70.0f };
const juce::Rectangle<int> helpTextBox { 780, 536, 280, 44 };
const juce::Rectangle<int> gainReductionRepaintArea { 859, 127, 203, 24 };
const juce::Rectangle<int> loudnessRepaintArea { 793, 481, 121, 31 };
const juce::Rectangle<int> outPeakRepaintArea { 937, 481, 121, 31 };
const juce::Rectangle<int> helpTextRepaintArea { 779, 535, 283, 46 };

// Every pixel the ATTEN text can mark: the right-aligned text fits its box (it is cut short with
// an ellipsis otherwise), and its ink stays above the history's top edge at y 152.
const juce::Rectangle<int> gainReductionInkArea { 850, 112, 220, 40 };

// The value box of a readout card.
juce::Rectangle<float> cardValueBox (juce::Rectangle<float> card)
{
    return { card.getX() + 14.0f, card.getY() + 30.0f, card.getWidth() - 20.0f, 28.0f };
}

juce::String oneDecimal (float v)
{
    return juce::String ((double) v, 1);
}
} // namespace

LimitContent::LimitContent (LimitProcessor& p, std::function<void()> onThemeChanged)
    : processor (p),
      header (ProductInfo::name, "BRICKWALL LIMITER"),
      thresholdFader (p.apvts, ParameterIds::threshold, "THRESHOLD"),
      ceilingFader (p.apvts, ParameterIds::ceiling, "CEILING"),
      releaseKnob (p.apvts, ParameterIds::release, "RELEASE", [] (float v) { return formatMilliseconds (v); }),
      modeSelector (p.apvts, ParameterIds::mode, modeLabels (p.apvts)),
      truePeakToggle (p.apvts, ParameterIds::truePeak, "TRUE PEAK"),
      autoReleaseToggle (p.apvts, ParameterIds::autoRelease, "AUTO RELEASE"),
      ditherToggle (p.apvts, ParameterIds::dither, "DITHER 24 " + arrowSign + " 16 BIT"),
      thresholdDb (rawParameterValue (p.apvts, ParameterIds::threshold)),
      ceilingDb (rawParameterValue (p.apvts, ParameterIds::ceiling)),
      modeIndex (rawParameterValue (p.apvts, ParameterIds::mode))
{
    for (auto* child : std::initializer_list<juce::Component*> { &header, &thresholdFader, &ceilingFader, &history,
                                                                 &releaseKnob, &modeSelector, &truePeakToggle,
                                                                 &autoReleaseToggle, &ditherToggle })
        addAndMakeVisible (child);

    header.themeToggle.onChange = std::move (onThemeChanged);
    refreshPresetName();
    header.presetBox.onClick = [this] { openPresetMenu(); };
    header.prevButton.onClick = [this] { selectPreviousPreset(); };
    header.nextButton.onClick = [this] { selectNextPreset(); };
    header.gearButton.onClick = [this] { showBrandMenu(); };

    // The cached background fills the whole surface, so what lies under it need not be painted.
    setOpaque (true);
    shown = currentReadouts();
    setSize (1100, 700);
}

LimitContent::Readouts LimitContent::currentReadouts() const
{
    return { gainReductionText (gainReductionDb), gainReductionDb > 0.05f, loudnessText (shownLufs),
             outPeakText (maxOutPeak), juce::roundToInt (modeIndex.load()), ceilingDb.load() };
}

void LimitContent::repaintChangedReadouts()
{
    auto now = currentReadouts();

    if (now.gainReduction != shown.gainReduction || now.isReducing != shown.isReducing)
        repaint (gainReductionRepaintArea);

    if (now.loudness != shown.loudness)
        repaint (loudnessRepaintArea);

    if (now.outPeak != shown.outPeak)
        repaint (outPeakRepaintArea);

    if (now.mode != shown.mode || now.helpCeilingDb != shown.helpCeilingDb)
        repaint (helpTextRepaintArea);

    shown = std::move (now);
}

LimitContent::~LimitContent() = default;

void LimitContent::releaseCachedLayers()
{
    backdrop.clear();
    history.releaseCachedLayers();
}

void LimitContent::refreshPresetName()
{
    header.presetBox.setName (processor.presetBank.currentPresetName);
}

void LimitContent::openPresetMenu()
{
    showPresetMenu (processor.presetBank, &header.presetBox, [this] { refreshPresetName(); });
}

void LimitContent::selectPreviousPreset()
{
    processor.presetBank.stepPreset (-1);
    refreshPresetName();
}

void LimitContent::selectNextPreset()
{
    processor.presetBank.stepPreset (1);
    refreshPresetName();
}

void LimitContent::showBrandMenu()
{
    juce::PopupMenu menu;
    menu.addItem (visitSiteItemId, "Visit " + makerDomain);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&header.gearButton),
                        juce::ModalCallbackFunction::create ([] (int result) { handleBrandMenuResult (result); }));
}

void LimitContent::handleBrandMenuResult (int result)
{
    // Dismissing the menu gives 0; a failed launch is not reported. Not URL::launchInDefaultBrowser,
    // which leaves its shell child unreaped.
    if (result == visitSiteItemId)
        platform::openWithDesktop (makerSiteAddress);
}

void LimitContent::resized()
{
    header.setBounds (0, 0, getWidth(), 92);
    thresholdFader.setBounds (40, 120, 140, 520);
    ceilingFader.setBounds (190, 120, 140, 520);
    history.setBounds (384, 152, 677, 230);
    modeSelector.setBounds (388, 450, 360, 38);
    truePeakToggle.setBounds (388, 510, 200, 22);
    autoReleaseToggle.setBounds (388, 546, 200, 22);
    ditherToggle.setBounds (388, 582, 230, 22);
    releaseKnob.setBounds (622, 500, 96, 122);
}

void LimitContent::mouseUp (const juce::MouseEvent& e)
{
    // Any button counts; only the release position matters.
    if (outPeakCardArea().contains (e.getPosition()))
    {
        maxOutPeak = 0.0f;
        repaintChangedReadouts();
    }
}

void LimitContent::tick()
{
    auto& meters = processor.engine.meters;

    // Every gain reduction the audio thread raised since the last tick is seen exactly once.
    const float gr = meters.maxGainReductionDb.exchange (0.0f);
    gainReductionDb = gr > gainReductionDb ? gr : 0.15f * gr + 0.85f * gainReductionDb;

    const float in = meters.inputPeak.load();
    const float out = meters.outputPeak.load();
    inLevel = std::max (inLevel * 0.86f, in);
    outLevel = std::max (outLevel * 0.86f, out);

    const auto holdPeak = [] (float peak, float& held, int& ticksLeft)
    {
        if (peak >= held)
        {
            held = peak;
            ticksLeft = peakHoldTicks;
        }
        else if (--ticksLeft <= 0)
        {
            held *= 0.9f;
        }
    };
    holdPeak (in, inPeakHold, inHoldTicks);
    holdPeak (out, outPeakHold, outHoldTicks);

    maxOutPeak = std::max (out, maxOutPeak);
    shownLufs = meters.loudnessLufs.load();

    thresholdFader.setLevels (gainToMeter (inLevel, meterFloorDb), gainToMeter (inPeakHold, meterFloorDb));
    ceilingFader.setLevels (gainToMeter (outLevel, meterFloorDb), gainToMeter (outPeakHold, meterFloorDb));

    // The history shows the input as it enters the limiter, after the threshold drive.
    const float ceiling = ceilingDb.load();
    const float drive = juce::Decibels::decibelsToGain (-thresholdDb.load());
    history.push (gainReductionDb, juce::Decibels::gainToDecibels (drive * in, historyFloorDb),
                  juce::Decibels::gainToDecibels (out, historyFloorDb), ceiling);

    // RECORD SAFE ignores release and auto release; the dimming only says so, both stay usable.
    const int mode = juce::roundToInt (modeIndex.load());
    if (mode != lastMode)
    {
        lastMode = mode;
        const float alpha = LimitMode (mode) == LimitMode::recordSafe ? recordSafeAlpha : 1.0f;
        releaseKnob.setAlpha (alpha);
        autoReleaseToggle.setAlpha (alpha);
    }

    repaintChangedReadouts();
}

juce::String LimitContent::gainReductionText (float gainReductionDb)
{
    return gainReductionDb > 0.05f ? minusSign() + oneDecimal (gainReductionDb) + " dB" : juce::String ("0.0 dB");
}

juce::String LimitContent::loudnessText (float lufs)
{
    if (lufs <= -69.5f)
        return minusSign() + infinitySign;

    return lufs < 0.0f ? minusSign() + oneDecimal (-lufs) : oneDecimal (lufs);
}

juce::String LimitContent::outPeakText (float peakGain)
{
    if (peakGain > 0.0f)
    {
        const float db = juce::Decibels::gainToDecibels (peakGain, historyFloorDb);
        if (db > -59.5f)
            return formatDecibels (db).upToFirstOccurrenceOf (" ", false, false);
    }

    return minusSign() + infinitySign;
}

juce::String LimitContent::modeHelpText (LimitMode mode, float ceilingDb)
{
    if (mode == LimitMode::recordSafe)
        return juce::String::fromUTF8 ("RECORD SAFE: el cantante puede gritar y la grabación nunca pasa de ")
               + formatDecibels (ceilingDb) + ".";

    if (mode == LimitMode::mix)
        return "MIX: limitador limpio para mezclas y beats. Usa la perilla RELEASE.";

    return juce::String::fromUTF8 ("LOUD: más volumen y densidad para el master final.");
}

void LimitContent::paintStaticLayer (juce::Graphics& g) const
{
    const auto& palette = zel::getPalette();
    const auto& accents = zel::getAccentColours();
    const bool light = zel::isLightTheme.load();
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const juce::Rectangle<float> area { 0.0f, 0.0f, w, h };

    g.setColour (palette.windowBackground);
    g.fillRect (area);

    g.setGradientFill (juce::ColourGradient (accents.accent1.withAlpha ((juce::uint8) (light ? 41 : 33)), 0.12f * w, 0.0f,
                                             accents.accent1.withAlpha ((juce::uint8) 0), 0.12f * w + 700.0f, 120.0f, true));
    g.fillRect (area);
    g.setGradientFill (juce::ColourGradient (accents.accent2.withAlpha ((juce::uint8) 41), 0.92f * w, h,
                                             accents.accent2.withAlpha ((juce::uint8) 0), 0.92f * w + 800.0f, h - 120.0f, true));
    g.fillRect (area);

    zel::drawCard (g, { 21.0f, 108.0f, 330.0f, 541.0f }, 14.0f);
    zel::drawCard (g, { 366.0f, 108.0f, 713.0f, 290.0f }, 14.0f);
    zel::drawCard (g, { 366.0f, 414.0f, 713.0f, 235.0f }, 14.0f);

    const auto caption = [&g, &palette] (const juce::String& text, juce::Rectangle<float> box, float height, int justification)
    {
        g.setColour (palette.textSecondary);
        zel::drawTrackedText (g, text, box, zel::getKitFont (height, 2), 3.0f, justification);
    };

    caption ("GAIN REDUCTION " + (" " + middleDot + " ") + " HISTORY", { 386.0f, 124.0f, 400.0f, 14.0f },
             10.0f, juce::Justification::centredLeft);
    caption ("ATTEN", { 900.0f, 118.0f, 160.0f, 12.0f }, 9.0f, juce::Justification::centredRight);
    caption ("MODE", { 390.0f, 430.0f, 200.0f, 14.0f }, 10.0f, juce::Justification::centredLeft);
    caption ("LOUDNESS", { 780.0f, 430.0f, 200.0f, 14.0f }, 10.0f, juce::Justification::centredLeft);

    g.setColour (palette.textSecondary.withAlpha ((juce::uint8) 204));
    g.setFont (zel::getKitFont (9.0f, 0));
    g.drawText ("Clic en OUT PEAK para reiniciar", juce::Rectangle<float> (780.0f, 596.0f, 280.0f, 14.0f),
                juce::Justification::centredLeft, true);

    g.setColour (palette.outline);
    g.fillRect (0.0f, 664.0f, w, 1.0f);

    g.setColour (palette.textSecondary);
    const juce::Rectangle<float> footer { 26.0f, 664.0f, std::max (w - 52.0f, 0.0f), 36.0f };
    const auto footerFont = zel::getKitFont (10.5f, 0);
    zel::drawTrackedText (g, juce::String (ProductInfo::name) + "   v" + ProductInfo::version, footer, footerFont, 3.5f,
                          juce::Justification::centredLeft);
    zel::drawTrackedText (g, "LOUD. NEVER CLIPS.", footer, footerFont, 3.5f, juce::Justification::centredRight);
}

void LimitContent::paint (juce::Graphics& g)
{
    // The history paints opaque pixels over most of its area, so nothing under them is drawn.
    juce::RectangleList<int> historyEdges (history.getBounds());

    for (const auto& r : history.opaqueArea())
    {
        g.excludeClipRegion (r + history.getPosition());
        historyEdges.subtract (r + history.getPosition());
    }

    // Background, glows, cards and the fixed texts come from the cached layer; none of them
    // overlaps the live readouts drawn over it, so the result equals painting them in order.
    // It is copied zone by zone around what a tick repaints: the faders, the history's edges
    // and the readouts.
    juce::RectangleList<int> zones (historyEdges);
    zones.add (thresholdFader.getBounds());
    zones.add (ceilingFader.getBounds());
    zones.add (gainReductionInkArea);
    zones.add (loudnessCard.expanded (2.0f).getSmallestIntegerContainer());
    zones.add (outPeakCardArea().expanded (2));
    zones.add (helpTextBox.expanded (4));
    backdrop.draw (g, *this, [this] (juce::Graphics& layer) { paintStaticLayer (layer); }, zones);

    const auto& palette = zel::getPalette();
    const bool light = zel::isLightTheme.load();

    // Most paints are clipped to a fader strip or the history: a readout with no pixel in the
    // clip is not drawn at all.
    const auto clip = g.getClipBounds();

    if (clip.intersects (gainReductionInkArea))
    {
        const bool reducing = gainReductionDb > 0.05f;
        g.setColour (reducing ? juce::Colour (light ? 0xFFE0567A : 0xFFFF6B8B) : palette.textPrimary);
        g.setFont (zel::getKitFont (24.0f, 2));
        g.drawText (gainReductionText (gainReductionDb), gainReductionBox, juce::Justification::centredRight, true);
    }

    const auto drawReadoutCard = [&g, &palette, &clip] (juce::Rectangle<float> r, const juce::String& title, const juce::String& value)
    {
        const auto ink = r.expanded (2.0f).getSmallestIntegerContainer();

        if (! clip.intersects (ink))
            return;

        // A shape is rasterised over the whole clip's bounds and then cut to its rectangles;
        // when a tick repaints regions far apart, that is most of the content. Clipped to the
        // card first, the shapes cost only the card's rows, with the same pixels.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (ink);

        g.setColour (palette.controlBackground);
        g.fillRoundedRectangle (r, 10.0f);
        g.setColour (palette.outline);
        g.drawRoundedRectangle (r, 10.0f, 1.0f);

        g.setColour (palette.textSecondary);
        zel::drawTrackedText (g, title, { r.getX() + 14.0f, r.getY() + 12.0f, r.getWidth() - 20.0f, 12.0f },
                              zel::getKitFont (8.5f, 2), 2.5f, juce::Justification::centredLeft);

        g.setColour (palette.textPrimary);
        g.setFont (zel::getKitFont (22.0f, 2));
        g.drawText (value, cardValueBox (r), juce::Justification::centredLeft, true);
    };

    drawReadoutCard (loudnessCard, "LUFS", loudnessText (shownLufs));
    drawReadoutCard (outPeakCardArea().toFloat(), "OUT PEAK", outPeakText (maxOutPeak));

    if (! clip.intersects (helpTextBox.expanded (4)))
        return;

    g.setColour (palette.textSecondary);
    g.setFont (zel::getKitFont (10.5f, 0));
    g.drawFittedText (modeHelpText (LimitMode (juce::roundToInt (modeIndex.load())), ceilingDb.load()),
                      helpTextBox, juce::Justification::topLeft, 3, 0.0f);
}
