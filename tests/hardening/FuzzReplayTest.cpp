#include <gtest/gtest.h>

#include "fuzz/FuzzEntries.h"
#include "support/TempHome.h"

#include "kit/Theme.h"

namespace
{
struct FuzzTarget
{
    const char* name;   // the fuzz executable without its "fuzz_" prefix; names its folders
    void (*entry) (const std::uint8_t*, std::size_t);
};

std::ostream& operator<< (std::ostream& os, const FuzzTarget& t) { return os << t.name; }

// Every seed and every input a fuzzer ever crashed on goes back through the same entry point, so
// a fixed fault that comes back fails the normal suite. A failing input aborts this process
// (RIR_FUZZ_CHECK) or trips a sanitizer in the sanitizer build; the trace names the file.
class FuzzReplay : public ::testing::TestWithParam<FuzzTarget>
{
protected:
    ~FuzzReplay() override { zel::isLightTheme = savedTheme; }

    ScopedTempHome home;
    bool savedTheme = zel::isLightTheme.load();
};

TEST_P (FuzzReplay, SeedsAndKeptCrashInputsKeepTheirPromises)
{
    const juce::File root (RIR_FUZZ_DIR);
    const juce::String name (GetParam().name);

    int replayed = 0;
    for (const auto* folder : { "corpus", "regressions" })
    {
        for (const auto& file : root.getChildFile (folder).getChildFile (name)
                                    .findChildFiles (juce::File::findFiles, false, "*"))
        {
            SCOPED_TRACE (file.getFullPathName().toStdString());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            std::fprintf (stderr, "replaying %s\n", file.getFullPathName().toRawUTF8());
            GetParam().entry (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }
    }
    // The seed corpus is committed; an empty one means the folder name went wrong.
    EXPECT_GT (replayed, 0);
}

INSTANTIATE_TEST_SUITE_P (Readers, FuzzReplay,
    ::testing::Values (FuzzTarget { "state_block", rirfuzz::stateBlock },
                       FuzzTarget { "preset_file", rirfuzz::presetFile },
                       FuzzTarget { "theme_file", rirfuzz::themeFile },
                       FuzzTarget { "window_size_file", rirfuzz::windowSizeFile },
                       FuzzTarget { "settings_file", rirfuzz::settingsFile }),
    [] (const ::testing::TestParamInfo<FuzzTarget>& row) { return std::string (row.param.name); });
} // namespace
