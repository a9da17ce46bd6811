// The processor's editor for headless test and fuzz programs, which link the processor library
// without the editor and the UI kit: there is none. The application and the GUI tests link the
// real one (app/PluginEditorEntry.cpp) instead.

#include "engine/LimitProcessor.h"

juce::AudioProcessorEditor* LimitProcessor::createEditor()
{
    return nullptr;
}
