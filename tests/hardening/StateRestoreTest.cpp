#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"

#include <cstring>

namespace
{
// A state block as the framework wraps one: magic, text length, the text and a zero byte.
juce::MemoryBlock wrap (const std::string& xml)
{
    juce::MemoryBlock block;
    const std::uint32_t magic = 0x21324356u, length = (std::uint32_t) xml.size();
    block.append (&magic, 4);
    block.append (&length, 4);
    block.append (xml.data(), xml.size());
    block.append ("", 1);
    return block;
}

juce::MemoryBlock saved (LimitProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Found by the state fuzzer: JUCE's parser keeps both of two attributes of one name, the value
// tree then set the parameter from the first while the next save wrote the last, so saving and
// restoring moved the ceiling from -0.3 dB to 0 dB. Such a document is not well-formed XML and is
// refused whole.
TEST (StateRestore, RepeatedAttributeRefusesTheWholeState)
{
    LimitProcessor processor;
    processor.setCurrentProgram (2);
    const auto before = saved (processor);

    const auto block = wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <RIREVARE preset=\"Loud Club\">"
                             "<PARAM id=\"ceiling\" value=\"-0.3\" value=\"2.0\"/>"
                             "<PARAM id=\"threshold\" value=\"-10.0\"/></RIREVARE>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (saved (processor), before);
    EXPECT_EQ (processor.presetBank.currentPresetName, "Vocal Catch");
}

TEST (StateRestore, RepeatedAttributeNamesDifferingInCaseAreDistinct)
{
    LimitProcessor processor;
    const auto block = wrap ("<RIREVARE preset=\"Mine\" Preset=\"Other\">"
                             "<PARAM id=\"ceiling\" value=\"-3.0\" Value=\"2.0\"/></RIREVARE>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (processor.presetBank.currentPresetName, "Mine");
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("ceiling")->load(), -3.0f);
}
} // namespace

namespace
{
// Found by the state fuzzer: a state text with bytes that are not UTF-8 made JUCE's XML parser
// read past the end of the text (AddressSanitizer: heap-buffer-overflow in
// XmlDocument::skipNextWhiteSpace). Such a text is refused before it reaches the parser, for
// states and preset files alike.
const std::string invalidUtf8Header = "<?xml version=\"1.0\"\xff\xff\xff\xff encoding=\"UTF-8\"?> <RIREVARE>\xff";
const std::string invalidUtf8Preset = "<?xml version=\"1.0\"\xff\xff\xff\xff encoding=\"UTF-8\"?> <ZELPRESET>\xff";

TEST (StateRestore, TextThatIsNotUtf8IsRefused)
{
    LimitProcessor processor;
    processor.setCurrentProgram (5);
    const auto before = saved (processor);

    const auto block = wrap (invalidUtf8Header);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (saved (processor), before);
}

TEST (StateRestore, PresetFileThatIsNotUtf8IsRefused)
{
    LimitProcessor processor;
    const juce::TemporaryFile file (".zelp");
    ASSERT_TRUE (file.getFile().replaceWithData (invalidUtf8Preset.data(), invalidUtf8Preset.size()));
    const auto before = saved (processor);

    EXPECT_FALSE (processor.presetBank.loadPresetFile (file.getFile()));
    EXPECT_EQ (saved (processor), before);
}
} // namespace

namespace
{
// Found by the preset file fuzzer: JUCE's parser looped forever on a processing instruction
// followed by text inside an element. Such a file is refused at once.
TEST (StateRestore, ProcessingInstructionInsideTheDocumentIsRefused)
{
    LimitProcessor processor;
    const juce::TemporaryFile file (".zelp");
    ASSERT_TRUE (file.getFile().replaceWithText ("<ZELPRESET><?pi?>text<P id=\"ceiling\" v=\"-3\"/></ZELPRESET>"));
    const auto before = saved (processor);

    EXPECT_FALSE (processor.presetBank.loadPresetFile (file.getFile()));
    EXPECT_EQ (saved (processor), before);
}

// Found by the state fuzzer: a five-byte UTF-8 form, which JUCE's own validity test accepts, sent
// the parser's position past the end of the text.
TEST (StateRestore, FiveByteUtf8FormIsRefused)
{
    LimitProcessor processor;
    const auto before = saved (processor);

    const auto block = wrap ("<RIREVARE preset=\"x\xf8\x88\x80\x80\x80\"><PARAM id=\"ceiling\" value=\"-3\"/></RIREVARE>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (saved (processor), before);
}
} // namespace
