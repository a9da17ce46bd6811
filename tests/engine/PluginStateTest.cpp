/*
 * Tests how LimitProcessor saves and restores its state. A saved block is a magic number, a
 * little-endian length, the XML text and a zero byte, and the tests check its layout, that saving
 * is repeatable, round trips, and that the preset name is set before the parameters change. They
 * also check that malformed blocks are refused without any change and how accepted XML is read.
 * wrap builds blocks the way the framework would, xmlTextOf reads the text back, and whole states
 * are compared as byte vectors. MovedProcessor starts each test away from the defaults, so any
 * change a restore makes shows up.
 */
#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"
#include "engine/ParameterIds.h"

#include <iterator>
#include <ostream>
#include <vector>

namespace
{
// What a newly constructed processor saves: the framework's XML declaration, one blank, then the
// whole tree on one line, the children in id order and every value in JUCE's double format.
const char* const newProcessorState =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
    "<RIREVARE preset=\"Default\" version=\"1.0.0\">"
    "<PARAM id=\"autorel\" value=\"1.0\"/>"
    "<PARAM id=\"ceiling\" value=\"-1.0\"/>"
    "<PARAM id=\"dither\" value=\"0.0\"/>"
    "<PARAM id=\"mode\" value=\"0.0\"/>"
    "<PARAM id=\"release\" value=\"60.0\"/>"
    "<PARAM id=\"threshold\" value=\"0.0\"/>"
    "<PARAM id=\"truepeak\" value=\"1.0\"/>"
    "</RIREVARE>";

// Copies the block into a vector so gtest can compare two states and print where they differ.
std::vector<unsigned char> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return { data, data + block.getSize() };
}

// Takes a fresh block on each call, so two calls on an unchanged processor must give equal bytes.
juce::MemoryBlock stateOf (LimitProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes (magic and length) and drops the trailing zero: size - 8 - 1 = size
    // - 9. It assumes the block holds at least a header and the terminator.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

/** A block as the framework wraps one: magic, little-endian length, the text, a zero byte. */
juce::MemoryBlock wrap (const juce::String& xml, juce::int32 lengthField)
{
    // writeInt writes low byte first. The length is a parameter so a test can give a length that
    // does not match the text.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (lengthField);
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The honest length counts UTF-8 bytes, not characters.
juce::MemoryBlock wrap (const juce::String& xml) { return wrap (xml, (juce::int32) xml.getNumBytesAsUTF8()); }

void restore (LimitProcessor& p, const juce::MemoryBlock& block) { p.setStateInformation (block.getData(), (int) block.getSize()); }

// The raw value is the parameter's plain value, so tests compare in the parameter's own units (dB,
// ms, mode index).
float rawValue (LimitProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

/** A processor whose every control and preset name differ from the defaults. */
struct MovedProcessor
{
    MovedProcessor()
    {
        // The program is set first because setCurrentProgram also sets the preset name. The
        // switches and release are then moved away from what the preset set.
        p.setCurrentProgram (8);  // CD 16-bit: dither on, MIX
        setParameterFromPlainValue (*p.apvts.getParameter ("truepeak"), 0.0f);
        setParameterFromPlainValue (*p.apvts.getParameter ("autorel"), 0.0f);
        setParameterFromPlainValue (*p.apvts.getParameter ("release"), 321.0f);
        // Assigned after the program, so the preset would otherwise have overwritten it.
        p.presetBank.currentPresetName = "Before";
    }

    LimitProcessor p;
};

TEST (PluginStateSave, NewProcessorWritesTheDocumentedBlockByteForByte)
{
    LimitProcessor p;
    const auto block = stateOf (p);
    const auto bytes = bytesOf (block);
    const auto text = juce::String (newProcessorState);

    // Expected size = 8 header bytes + the text's UTF-8 bytes + 1 terminator.
    ASSERT_EQ (bytes.size(), 8u + (size_t) text.getNumBytesAsUTF8() + 1u);
    // These four bytes are the magic number, written low byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    // Rebuilds the little-endian length field. It must count the text bytes without the
    // terminator, which is size - 9.
    const auto length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16) | ((juce::uint32) bytes[7] << 24);
    EXPECT_EQ (length, (juce::uint32) bytes.size() - 9);
    EXPECT_EQ (xmlTextOf (block), text);
    EXPECT_EQ (bytes.back(), 0);
}

// Saving must be read-only. Two saves in a row must match, and the preset name must stay as it
// was.
TEST (PluginStateSave, SavingChangesNeitherParametersNorName)
{
    MovedProcessor moved;
    const auto first = stateOf (moved.p);
    const auto second = stateOf (moved.p);
    EXPECT_EQ (bytesOf (first), bytesOf (second));
    EXPECT_EQ (moved.p.presetBank.currentPresetName, juce::String ("Before"));
}

TEST (PluginStateRestore, RoundTripIntoAnotherProcessorGivesSameValuesAndName)
{
    MovedProcessor moved;
    // -0.3 has no exact float form, so this checks that the saved decimal text restores the very
    // same float.
    setParameterFromPlainValue (*moved.p.apvts.getParameter ("ceiling"), -0.3f);

    LimitProcessor other;
    restore (other, stateOf (moved.p));

    // Every parameter id is compared. Streaming the id names the one that differs.
    for (const auto* id : ParameterIds::all)
        EXPECT_EQ (rawValue (other, id), rawValue (moved.p, id)) << id;

    EXPECT_EQ (other.presetBank.currentPresetName, juce::String ("Before"));
    // The re-saved bytes must match as well, so the tree itself survives the trip, not only the
    // values.
    EXPECT_EQ (bytesOf (stateOf (other)), bytesOf (stateOf (moved.p)));
}

TEST (PluginStateRestore, PresetNameIsSetBeforeTheParametersChange)
{
    LimitProcessor source;
    // Program 6 gives a threshold that differs from the target's default. Without that difference
    // the listener would never fire and seen would stay empty.
    source.setCurrentProgram (6);

    struct NameAtFirstChange : juce::AudioProcessorValueTreeState::Listener
    {
        explicit NameAtFirstChange (LimitProcessor& p) : processor (p) {}
        void parameterChanged (const juce::String&, float) override
        {
            // Only the first change is recorded: the name at that moment shows whether the restore
            // set it before touching the parameters.
            if (seen.isEmpty())
                seen = processor.presetBank.currentPresetName;
        }
        LimitProcessor& processor;
        juce::String seen;
    };

    LimitProcessor target;
    NameAtFirstChange listener (target);
    target.apvts.addParameterListener ("threshold", &listener);
    restore (target, stateOf (source));
    // The listener is destroyed before target, so it must be removed first or target would keep a
    // dangling pointer.
    target.apvts.removeParameterListener ("threshold", &listener);

    EXPECT_EQ (listener.seen, juce::String ("Loud Club"));
}

// A real saved block, from a processor other than the one each test restores into, used as the
// base for every corrupted case.
juce::MemoryBlock validBlock()
{
    LimitProcessor source;
    source.setCurrentProgram (5);
    return stateOf (source);
}

// Takes the block by value so that the caller's copy stays intact.
juce::MemoryBlock truncatedTo (juce::MemoryBlock block, size_t size)
{
    block.setSize (size);
    return block;
}

// Changing the first byte breaks the magic number.
juce::MemoryBlock withFirstByte (juce::MemoryBlock block, char value)
{
    static_cast<char*> (block.getData())[0] = value;
    return block;
}

// A threshold child that a wrongly accepted block would apply, so accepting a bad block would
// change a value.
const juce::String validParams = "<PARAM id=\"threshold\" value=\"-20.0\"/><PARAM id=\"dither\" value=\"0.0\"/>";

// Puts depth levels of <a> before the parameters, so a parser has to descend that deep first.
juce::String nested (int depth)
{
    return "<RIREVARE preset=\"Deep\">" + juce::String::repeatedString ("<a>", depth)
           + juce::String::repeatedString ("</a>", depth) + validParams + "</RIREVARE>";
}

// Index i names case i of badBlock's switch, so the two must stay in the same order.
const char* const badBlockNames[] = {
    "eightBytes", "empty", "wrongMagic", "lengthZero", "lengthNegative", "lengthBeyondTheData",
    "unparsableXml", "notXmlAtAll", "otherRootTag", "presetFileRoot", "selfReferencingEntity", "nestedDeeperThanTheStack",
};

juce::MemoryBlock badBlock (int index)
{
    const auto valid = validBlock();
    const auto validText = xmlTextOf (valid);

    switch (index)
    {
        // Header only, with no text and no terminator.
        case 0:  return truncatedTo (valid, 8);
        case 1:  return {};
        case 2:  return withFirstByte (valid, 'X');
        // The text is there, but the length field claims none of it.
        case 3:  return wrap (validText, 0);
        case 4:  return wrap (validText, -5);
        // Claims 100000 bytes while holding only half the text.
        case 5:  return wrap (validText.substring (0, validText.length() / 2), 100000);
        // An unclosed tag that cannot be parsed.
        case 6:  return wrap ("<RIREVARE preset=\"X\"><PARAM id=\"threshold\" value=\"-20.0\"");
        case 7:  return wrap ("just some text");
        case 8:  return wrap ("<OTHERPLUGIN preset=\"X\">" + validParams + "</OTHERPLUGIN>");
        // A preset file's root tag is not accepted as plugin state.
        case 9:  return wrap ("<ZELPRESET preset=\"X\">" + validParams + "</ZELPRESET>");
        // JUCE's parser recurses per entity expansion and per nesting level; such blocks are refused unparsed.
        case 10: return wrap ("<!DOCTYPE RIREVARE [<!ENTITY a \"x&a;\">]><RIREVARE preset=\"&a;\">" + validParams + "</RIREVARE>");
        // 40000 nested levels.
        case 11: return wrap (nested (40000));
        default: return {};
    }
}

class PluginStateBadBlock : public ::testing::TestWithParam<int> {};

// Any effect of a restore would show either in the preset name or in the saved bytes, so both are
// compared.
TEST_P (PluginStateBadBlock, ChangesNothingAtAll)
{
    const auto block = badBlock (GetParam());
    MovedProcessor moved;
    const auto before = bytesOf (stateOf (moved.p));

    restore (moved.p, block);

    EXPECT_EQ (moved.p.presetBank.currentPresetName, juce::String ("Before"));
    EXPECT_EQ (bytesOf (stateOf (moved.p)), before);
}

// The test count comes from the size of the names array, and each index is passed to badBlock.
INSTANTIATE_TEST_SUITE_P (Table, PluginStateBadBlock, ::testing::Range (0, (int) std::size (badBlockNames)),
                          [] (const auto& testCase) { return std::string (badBlockNames[testCase.param]); });

TEST (PluginStateBadBlock, NullDataChangesNothing)
{
    MovedProcessor moved;
    const auto before = bytesOf (stateOf (moved.p));
    // A null pointer with a nonzero size must be ignored.
    moved.p.setStateInformation (nullptr, 100);
    EXPECT_EQ (bytesOf (stateOf (moved.p)), before);
}

struct AcceptedCase
{
    const char* name;
    const char* xml;
    const char* expectedPreset;
    const char* id;
    float expectedValue;
};
void PrintTo (const AcceptedCase& row, std::ostream* os) { *os << row.name; }

class PluginStateAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P (PluginStateAccepted, RestoresWhatTheBlockHolds)
{
    const auto& c = GetParam();
    MovedProcessor moved;
    // Dither is read before the restore, so it can be checked afterwards.
    const auto ditherBefore = rawValue (moved.p, "dither");

    restore (moved.p, wrap (c.xml));

    EXPECT_EQ (moved.p.presetBank.currentPresetName, juce::String (c.expectedPreset));
    EXPECT_EQ (rawValue (moved.p, c.id), c.expectedValue);
    // No case holds a dither child: a parameter without a child keeps its value.
    EXPECT_EQ (rawValue (moved.p, "dither"), ditherBefore);
}

// Rows pin how values are read. Release 5000 is clamped to 1000. "fast" reads as zero and is
// lifted to release's minimum of 1.0, and "nan" reads as zero. A missing value gives the default
// of 60, not the 321 that was set before. -6.04 snaps to -6.0, and an unknown id is skipped while
// the rest still apply.
INSTANTIATE_TEST_SUITE_P (Table, PluginStateAccepted, ::testing::Values (
    AcceptedCase { "rootInLowerCase",      "<rirevare preset=\"Low\"><PARAM id=\"threshold\" value=\"-12.0\"/></rirevare>", "Low", "threshold", -12.0f },
    AcceptedCase { "missingPresetIsDefault", "<RIREVARE><PARAM id=\"threshold\" value=\"-12.0\"/></RIREVARE>", "Default", "threshold", -12.0f },
    AcceptedCase { "emptyPresetIsEmpty",   "<RIREVARE preset=\"\"><PARAM id=\"threshold\" value=\"-12.0\"/></RIREVARE>", "", "threshold", -12.0f },
    AcceptedCase { "versionIsNotRead",     "<RIREVARE preset=\"V\" version=\"99\"><PARAM id=\"mode\" value=\"2.0\"/></RIREVARE>", "V", "mode", 2.0f },
    AcceptedCase { "releaseAboveRange",    "<RIREVARE preset=\"R\"><PARAM id=\"release\" value=\"5000\"/></RIREVARE>", "R", "release", 1000.0f },
    AcceptedCase { "nonNumericReadsZero",  "<RIREVARE preset=\"N\"><PARAM id=\"release\" value=\"fast\"/></RIREVARE>", "N", "release", 1.0f },
    AcceptedCase { "notANumberReadsZero",  "<RIREVARE preset=\"N\"><PARAM id=\"threshold\" value=\"nan\"/></RIREVARE>", "N", "threshold", 0.0f },
    AcceptedCase { "missingValueIsDefault","<RIREVARE preset=\"D\"><PARAM id=\"release\"/></RIREVARE>", "D", "release", 60.0f },
    AcceptedCase { "valueSnapsToTheStep",  "<RIREVARE preset=\"S\"><PARAM id=\"threshold\" value=\"-6.04\"/></RIREVARE>", "S", "threshold", -6.0f },
    AcceptedCase { "unknownIdIgnored",     "<RIREVARE preset=\"U\"><PARAM id=\"volume\" value=\"-3\"/><PARAM id=\"ceiling\" value=\"-3\"/></RIREVARE>", "U", "ceiling", -3.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (PluginStateRestore, RestoredTreeIsWhatTheNextSaveWrites)
{
    LimitProcessor p;
    restore (p, wrap ("<rirevare version=\"0.9\" extra=\"kept\" preset=\"Old\">"
                      "<PARAM value=\"1.0\" id=\"dither\"/><NOTE text=\"kept too\"/>"
                      "</rirevare>"));
    // Renamed after the restore, so the save must write the current name, not the one stored in
    // the block.
    p.presetBank.currentPresetName = "New";

    // The lower-case tag stays, the root keeps its attribute order with preset and version
    // updated, the restored children keep their place and attribute order, and the missing
    // parameters are appended in id order.
    EXPECT_EQ (xmlTextOf (stateOf (p)),
               juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                             "<rirevare version=\"1.0.0\" extra=\"kept\" preset=\"New\">"
                             "<PARAM value=\"1.0\" id=\"dither\"/><NOTE text=\"kept too\"/>"
                             "<PARAM id=\"autorel\" value=\"1.0\"/>"
                             "<PARAM id=\"ceiling\" value=\"-1.0\"/>"
                             "<PARAM id=\"mode\" value=\"0.0\"/>"
                             "<PARAM id=\"release\" value=\"60.0\"/>"
                             "<PARAM id=\"threshold\" value=\"0.0\"/>"
                             "<PARAM id=\"truepeak\" value=\"1.0\"/>"
                             "</rirevare>"));

    // After the lower-case restore the state type is the lower-case tag; upper case still matches.
    restore (p, wrap ("<RIREVARE preset=\"Up\"><PARAM id=\"threshold\" value=\"-3.0\"/></RIREVARE>"));
    // The preset name and the threshold both change, which shows the upper-case block was
    // accepted.
    EXPECT_EQ (p.presetBank.currentPresetName, juce::String ("Up"));
    EXPECT_EQ (rawValue (p, "threshold"), -3.0f);
}

TEST (PluginStateSave, InexactStepValuesUseJucesDoubleFormat)
{
    LimitProcessor p;
    p.setCurrentProgram (6);  // Loud Club: ceiling -0.3 on the ceiling's 0.1 grid
    // Quotes, an ampersand and angle brackets test that the preset attribute is escaped on save.
    p.presetBank.currentPresetName = "A \"quoted\" & <odd> name";

    const auto text = xmlTextOf (stateOf (p));
    // The float nearest -0.3 is written as a double, which gives these digits instead of "-0.3".
    EXPECT_TRUE (text.contains ("<PARAM id=\"ceiling\" value=\"-0.3000001907348633\"/>")) << text;
    EXPECT_TRUE (text.contains ("preset=\"A &quot;quoted&quot; &amp; &lt;odd&gt; name\"")) << text;
}
} // namespace
