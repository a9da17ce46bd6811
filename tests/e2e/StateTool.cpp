// rir_e2e_state: writes and reads the plug-in state as the standalone wrapper keeps it in its
// settings file, with the framework's own functions (the binary XML wrapper of
// juce::AudioProcessor and juce::MemoryBlock's base64 form, which is not RFC 4648 base64).
//
//   rir_e2e_state encode             reads a state XML text on standard input and prints the
//                                    value to store under "filterState"
//   rir_e2e_state decode FILE        prints the state saved in the settings file FILE, one
//                                    line per fact: "preset=NAME", then "ID=VALUE" per PARAM
// Exits 1 when the input is not a state (no filterState, bad wrapper, no XML).

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <iterator>
#include <string>

namespace
{
int encode()
{
    const std::string text { std::istreambuf_iterator<char> (std::cin), std::istreambuf_iterator<char>() };
    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    if (xml == nullptr)
    {
        std::cerr << "rir_e2e_state: the input is not XML\n";
        return 1;
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    std::cout << block.toBase64Encoding() << "\n";
    return 0;
}

int decode (const juce::File& settingsFile)
{
    const auto settings = juce::parseXMLIfTagMatches (settingsFile, "PROPERTIES");
    if (settings == nullptr)
    {
        std::cerr << "rir_e2e_state: " << settingsFile.getFullPathName() << " is not a settings file\n";
        return 1;
    }

    juce::String encoded;
    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            encoded = value->getStringAttribute ("val");

    juce::MemoryBlock block;
    if (encoded.isEmpty() || ! block.fromBase64Encoding (encoded) || block.getSize() == 0)
    {
        std::cerr << "rir_e2e_state: the settings hold no filterState\n";
        return 1;
    }

    const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (state == nullptr)
    {
        std::cerr << "rir_e2e_state: filterState is not binary-wrapped XML\n";
        return 1;
    }

    std::cout << "root=" << state->getTagName() << "\n";
    std::cout << "preset=" << state->getStringAttribute ("preset") << "\n";
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        std::cout << param->getStringAttribute ("id") << "=" << param->getStringAttribute ("value") << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "encode" && argc == 2)
        return encode();
    if (command == "decode" && argc == 3)
        return decode (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    std::cerr << "usage: rir_e2e_state encode < state.xml | rir_e2e_state decode SETTINGS-FILE\n";
    return 2;
}
