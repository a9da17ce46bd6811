/*
 * Fuzzes loadPresetFile with 400 files, each made by mutating one well-formed preset. After each
 * load it checks either the refusal rules, where name and state stay unchanged, or the load rules.
 * For a load, the name comes from the file, every value is a legal non-NaN value of its range, and
 * parameters the file doesn't name keep their values. Mutator draws every choice from one seeded
 * juce::Random, so the same files recur on each run. idsNamedIn reparses each loaded file with
 * JUCE's parser to learn which parameters it named.
 */
#include <gtest/gtest.h>

#include "engine/LimitProcessor.h"
#include "support/TempHome.h"

#include <cmath>
#include <set>

namespace
{
// A preset file as the product writes it, the seed of every mutation.
const char* const seedPreset =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
    "<ZELPRESET product=\"RIR-EVARE\">\r\n"
    "  <P id=\"threshold\" v=\"-6.0\"/>\r\n"
    "  <P id=\"ceiling\" v=\"-0.3000001907348633\"/>\r\n"
    "  <P id=\"release\" v=\"80.0\"/>\r\n"
    "  <P id=\"autorel\" v=\"1.0\"/>\r\n"
    "  <P id=\"mode\" v=\"1.0\"/>\r\n"
    "  <P id=\"truepeak\" v=\"1.0\"/>\r\n"
    "  <P id=\"dither\" v=\"1.0\"/>\r\n"
    "</ZELPRESET>\r\n";

// Text that replaceValue puts into a v attribute: overflows and underflows, NaN and infinity
// spellings, a hex float, empty and blank values, a decimal comma, values just beyond float's
// range, one past int's range, bytes that are not UTF-8, and character references to code point
// zero and to one past Unicode's range.
const char* const oddValues[] = { "1e309", "-1e309", "1e-400", "nan", "-nan", "inf", "-inf", "0x1p3", "99999999999999999999999999",
                                  "-0", "", " ", "1,5", "3.4028236e38", "-3.4028236e38", "2147483648", "\xff\xfe", "&#0;", "&#x110000;" };

class Mutator
{
public:
    explicit Mutator (juce::int64 seed) : random (seed) {}

    // Copies the seed and applies one to three edits drawn from eight kinds; positions are drawn
    // over size + 1 so an edit can also land at the very end.
    juce::MemoryBlock mutate (const juce::MemoryBlock& seedBytes)
    {
        juce::MemoryBlock bytes (seedBytes);

        // nextInt (3) yields 0 to 2, so rounds starts at 1 to 3, and the pre-decrement test runs
        // the body exactly that many times.
        for (int rounds = 1 + random.nextInt (3); --rounds >= 0;)
        {
            switch (random.nextInt (8))
            {
                case 0: bytes.setSize ((size_t) random.nextInt ((int) bytes.getSize() + 1)); break;                          // truncate
                case 1: for (int n = 1 + random.nextInt (8); --n >= 0 && bytes.getSize() > 0;)                                 // random bytes, non-UTF-8 and NUL included
                            static_cast<char*> (bytes.getData())[random.nextInt ((int) bytes.getSize())] = (char) random.nextInt (256);
                        break;
                case 2: insert (bytes, randomBytes (1 + random.nextInt (64))); break;
                case 3: insert (bytes, juce::String::repeatedString ("<a>", 1 + random.nextInt (60000))); break;             // deep nesting
                case 4: replaceValue (bytes, oddValues[random.nextInt ((int) std::size (oddValues))]); break;               // huge and odd numbers
                case 5: insert (bytes, juce::String ("<!DOCTYPE ZELPRESET [<!ENTITY e \"&e;\">]>")); break;                  // entities
                // length is drawn from what lies after from, so the chunk never passes the end;
                // its insertion point is drawn over the unchanged size.
                case 6: { const auto from = (size_t) random.nextInt ((int) bytes.getSize() + 1);                              // duplicate a chunk
                          const auto length = (size_t) random.nextInt ((int) (bytes.getSize() - from) + 1);
                          juce::MemoryBlock chunk (static_cast<const char*> (bytes.getData()) + from, length);
                          bytes.insert (chunk.getData(), chunk.getSize(), (size_t) random.nextInt ((int) bytes.getSize() + 1)); }
                        break;
                // As in case 6, from plus the removed length stays within the block.
                default: { const auto from = (size_t) random.nextInt ((int) bytes.getSize() + 1);                             // cut a range
                           bytes.removeSection (from, (size_t) random.nextInt ((int) (bytes.getSize() - from) + 1)); }
                         break;
            }
        }

        return bytes;
    }

private:
    juce::MemoryBlock randomBytes (int n)
    {
        juce::MemoryBlock b ((size_t) n);
        for (int i = 0; i < n; ++i)
            static_cast<char*> (b.getData())[i] = (char) random.nextInt (256);
        return b;
    }

    void insert (juce::MemoryBlock& bytes, const juce::MemoryBlock& what)
    {
        bytes.insert (what.getData(), what.getSize(), (size_t) random.nextInt ((int) bytes.getSize() + 1));
    }

    void insert (juce::MemoryBlock& bytes, const juce::String& what)
    {
        insert (bytes, juce::MemoryBlock (what.toRawUTF8(), what.getNumBytesAsUTF8()));
    }

    void replaceValue (juce::MemoryBlock& bytes, const char* value)
    {
        auto text = bytes.toString();
        // The search starts at a random character, so repeated calls reach different v attributes;
        // jmax keeps the bound at 1 for an empty text.
        const auto start = text.indexOf (random.nextInt (juce::jmax (1, text.length())), "v=\"");
        // With no v=" after the start point, the bytes are left as they were.
        if (start < 0)
            return;
        const auto end = text.indexOfChar (start + 3, '"');
        if (end < 0)
            return;
        // Only the text between the quotes is replaced; both quotes are kept.
        text = text.substring (0, start + 3) + juce::String (juce::CharPointer_UTF8 (value)) + text.substring (end);
        bytes = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::Random random;
};

juce::MemoryBlock stateOf (LimitProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** The ids a loaded file names, read independently of the product's loader. */
std::set<juce::String> idsNamedIn (const juce::File& file)
{
    std::set<juce::String> ids;
    // A file JUCE can't parse yields an empty set, so every parameter then counts as unnamed.
    if (auto xml = juce::parseXML (file.loadFileAsString()))
        for (auto* child : xml->getChildIterator())
            if (child->hasTagName ("P"))
                ids.insert (child->getStringAttribute ("id"));
    return ids;
}

// Each mutated file either loads by the rules (its name current, every value legal, parameters
// it does not name untouched) or changes nothing at all; none may crash the process.
TEST (UserPresetsFuzz, MutatedFilesLoadByTheRulesOrChangeNothing)
{
    ScopedTempHome home;
    LimitProcessor processor;
    auto& bank = processor.presetBank;
    const auto folder = FactoryPresetBank::getPresetsFolder();
    const juce::MemoryBlock seed (seedPreset, strlen (seedPreset));
    // A fixed seed produces the same 400 files on every run, so any failure can be reproduced.
    Mutator mutator (20240611);

    int loaded = 0, refused = 0;

    for (int i = 0; i < 400; ++i)
    {
        // Cycles through the ten programs, so mutants are applied over different starting states.
        processor.setCurrentProgram (i % 10);
        bank.currentPresetName = "Before";
        const auto before = stateOf (processor);

        // Normalised values, in getParameters order, compared with each parameter's getValue after
        // a load.
        float valuesBefore[7];
        for (int k = 0; k < 7; ++k)
            valuesBefore[k] = processor.getParameters()[k]->getValue();

        const auto file = folder.getChildFile ("Mutant " + juce::String (i) + ".zelp");
        const auto bytes = mutator.mutate (seed);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        if (bank.loadPresetFile (file))
        {
            ++loaded;
            EXPECT_EQ (bank.currentPresetName, file.getFileNameWithoutExtension()) << "file " << i;
            const auto named = idsNamedIn (file);

            for (int k = 0; k < 7; ++k)
            {
                auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[k]);
                const auto plain = processor.apvts.getRawParameterValue (parameter->getParameterID())->load();
                const auto& range = parameter->getNormalisableRange();

                EXPECT_FALSE (std::isnan (plain)) << "file " << i << " " << parameter->getParameterID();
                // Snapping a legal value returns it unchanged, so equality means the load left a
                // value on the range's grid.
                EXPECT_EQ (range.snapToLegalValue (plain), plain) << "file " << i << " " << parameter->getParameterID();

                // Only parameters the reparsed file doesn't name must keep their normalised value;
                // named ones may change.
                if (named.count (parameter->getParameterID()) == 0)
                {
                    EXPECT_EQ (parameter->getValue(), valuesBefore[k]) << "file " << i << " changed " << parameter->getParameterID();
                }
            }
        }
        else
        {
            ++refused;
            EXPECT_EQ (bank.currentPresetName, juce::String ("Before")) << "file " << i;
            EXPECT_EQ (stateOf (processor), before) << "file " << i;
        }

        // Deleting each mutant leaves at most one in the folder at a time.
        file.deleteFile();
    }

    // The mutations must exercise both outcomes.
    EXPECT_GT (loaded, 40);
    EXPECT_GT (refused, 40);
}
} // namespace
