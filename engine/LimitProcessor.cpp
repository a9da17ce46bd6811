#include "engine/LimitProcessor.h"

#include "engine/Parameters.h"
#include "engine/ProductInfo.h"
#include "engine/XmlGuard.h"

#include <algorithm>
#include <cmath>
#include <string_view>

// The plug-in state carries ProductInfo::version; the build must name the same one.
static_assert (std::string_view (ProductInfo::version) == RIR_PROJECT_VERSION,
               "ProductInfo::version differs from the project version in CMakeLists.txt");

namespace
{
/** The XML text of a state block, unwrapped by the rules of AudioProcessor::getXmlFromBinary:
    more than 8 bytes, the magic, a length above 0 read as signed; at most the bytes present. */
juce::String unwrapStateText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (data) + 8, std::min (sizeInBytes - 8, length));
}

/** XML forbids an attribute name twice in one element, but JUCE's parser keeps both, and the
    value tree then reads the first while a later save writes the last: a restored PARAM with two
    "value" attributes would set the parameter to one and save the other. Such a document is
    refused like any other that is not well-formed. The depth is bounded by isSafeToParseAsXml. */
bool hasRepeatedAttribute (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (names.contains (element.getAttributeName (i)))
            return true;
        names.add (element.getAttributeName (i));
    }

    for (const auto* child : element.getChildIterator())
        if (hasRepeatedAttribute (*child))
            return true;

    return false;
}

/** A "value" text "nan" would reach a parameter as NaN through the framework's restore; it is
    read as 0 instead, like any other text that is not a number. */
void replaceNotANumberValues (juce::ValueTree& state)
{
    static const juce::Identifier value ("value");

    for (auto child : state)
        if (const auto* v = child.getPropertyPointer (value); v != nullptr && std::isnan ((double) *v))
            child.setProperty (value, 0.0, nullptr);
}

/** JUCE 7.0.5 connects a parameter that a restored state lacks to a new child without a value,
    which resets the parameter to its default and leaves the child valueless in later saves. A
    partial state must leave such a parameter as it is: a child with its current value is
    appended for it instead, in id order after the restored children. */
void appendMissingParameters (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier id ("id"), value ("value");

    juce::StringArray ids;
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->paramID);
    ids.sort (false);

    for (const auto& parameterId : ids)
    {
        if (state.getChildWithProperty (id, parameterId).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty (id, parameterId, nullptr);
        child.setProperty (value, parameters.getRawParameterValue (parameterId)->load(), nullptr);
        state.appendChild (child, nullptr);
    }
}
} // namespace

LimitProcessor::LimitProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, ProductInfo::stateType, createParameterLayout()),
      presetBank (&apvts, createFactoryPresets()),
      rawThreshold (&rawParameterValue (apvts, ParameterIds::threshold)),
      rawCeiling (&rawParameterValue (apvts, ParameterIds::ceiling)),
      rawRelease (&rawParameterValue (apvts, ParameterIds::release)),
      rawAutoRelease (&rawParameterValue (apvts, ParameterIds::autoRelease)),
      rawMode (&rawParameterValue (apvts, ParameterIds::mode)),
      rawTruePeak (&rawParameterValue (apvts, ParameterIds::truePeak)),
      rawDither (&rawParameterValue (apvts, ParameterIds::dither))
{
    engine.prepare (48000.0, 2, 512);
    setLatencySamples (engine.latencySamples);
}

LimitProcessor::~LimitProcessor() = default;

const juce::String LimitProcessor::getName() const { return ProductInfo::name; }

void LimitProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, std::max (1, getTotalNumOutputChannels()), std::max (1, samplesPerBlock));
    setLatencySamples (engine.latencySamples);
}

void LimitProcessor::releaseResources()
{
    // The host stops calling processBlock (the device stopped, or its sound server went away),
    // so nothing will publish again until it restarts: the meters fall to silence instead of
    // showing the last block's levels for good. No processBlock runs concurrently.
    auto& meters = engine.meters;
    meters.inputPeak.store (0.0f);
    meters.outputPeak.store (0.0f);
    meters.maxGainReductionDb.store (0.0f);
    meters.loudnessLufs.store (LimitMeters {}.loudnessLufs.load());
}

void LimitProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numChannels < 1 || numSamples < 1)
        return;

    engine.settings = readSettings();

    // A block larger than announced runs in several chunks with the same snapshot.
    for (int start = 0; start < numSamples; start += engine.maxBlockSize)
    {
        const auto length = std::min (numSamples - start, engine.maxBlockSize);
        float* channels[2] = { buffer.getWritePointer (0, start),
                               numChannels > 1 ? buffer.getWritePointer (1, start) : nullptr };
        engine.process (channels, numChannels, length);
    }
}

LimitSettings LimitProcessor::readSettings() const noexcept
{
    LimitSettings s;
    s.thresholdDb = rawThreshold->load();
    s.ceilingDb = rawCeiling->load();
    s.releaseMs = rawRelease->load();
    s.autoRelease = rawAutoRelease->load() > 0.5f;
    s.mode = (int) std::nearbyint (rawMode->load());  // halves to even: 0.5 gives 0, 1.5 gives 2
    s.truePeak = rawTruePeak->load() > 0.5f;
    s.dither = rawDither->load() > 0.5f;
    return s;
}

double LimitProcessor::getTailLengthSeconds() const { return 0.0; }
bool LimitProcessor::acceptsMidi() const { return false; }
bool LimitProcessor::producesMidi() const { return false; }

bool LimitProcessor::hasEditor() const { return true; }

int LimitProcessor::getNumPrograms() { return (int) presetBank.factoryPresets.size(); }
int LimitProcessor::getCurrentProgram() { return 0; }
void LimitProcessor::setCurrentProgram (int index) { presetBank.applyFactoryPreset (index); }

const juce::String LimitProcessor::getProgramName (int index)
{
    if (index >= 0 && index < getNumPrograms())
        return presetBank.factoryPresets[(size_t) index].name;

    return {};
}

void LimitProcessor::changeProgramName (int, const juce::String&) {}

void LimitProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("preset", presetBank.currentPresetName, nullptr);
    state.setProperty ("version", ProductInfo::version, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void LimitProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto text = unwrapStateText (data, sizeInBytes);

    if (text.isEmpty() || ! isSafeToParseAsXml (text))
        return;

    const auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()) || hasRepeatedAttribute (*xml))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    replaceNotANumberValues (state);
    appendMissingParameters (state, apvts);

    presetBank.currentPresetName = state.getProperty ("preset", "Default").toString();
    apvts.replaceState (state);
}

bool LimitProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LimitProcessor();
}
