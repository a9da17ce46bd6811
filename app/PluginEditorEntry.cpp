// Where the processor and its editor meet: the processor library knows nothing of the editor,
// the editor library knows the processor, and this one definition joins them for every program
// that shows the limiter's window (the application, the editor tests and benchmarks).

#include "editor/LimitEditor.h"
#include "engine/LimitProcessor.h"

juce::AudioProcessorEditor* LimitProcessor::createEditor()
{
    return new LimitEditor (*this);
}
