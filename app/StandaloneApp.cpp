// The standalone application: JUCE's standalone window and settings, as the stock application
// class uses them (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP), with three differences. The settings
// file is checked before the framework reads it and written all or nothing (SettingsFile), and
// the processor player works on private buffers, so the device's outputs never hold the raw
// input (PrivateBufferCallback).

#include "app/PrivateBufferCallback.h"
#include "app/SettingsFile.h"
#include "engine/ProductInfo.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>

namespace
{
// The holder registers its device callback, a private member, with its device manager itself,
// and nothing public names it. An explicit instantiation is the one place where C++ lets code
// name a private member: this yields the member's address without copying the framework's
// window and holder. The JUCE version is fixed by the Debian package; a member renamed by
// another version fails to compile here.
template <auto member, typename Tag>
struct PrivateMemberAccess
{
    friend constexpr auto memberPointer (Tag) noexcept { return member; }
};

struct HolderDeviceCallback
{
    friend constexpr auto memberPointer (HolderDeviceCallback) noexcept;
};

template struct PrivateMemberAccess<&juce::StandalonePluginHolder::maxSizeEnforcer, HolderDeviceCallback>;

/** The holder's own device callback: it mutes the input when asked, cuts the device's blocks to
    the announced size and runs the processor player. */
juce::AudioIODeviceCallback& holderDeviceCallback (juce::StandalonePluginHolder& holder)
{
    return holder.*memberPointer (HolderDeviceCallback {});
}

/** The framework's standalone window, with the holder's device callback run through a
    PrivateBufferCallback: the device manager calls this window's callback, which calls the
    holder's on private buffers. Everything else (menu, audio settings, input muting, state) is
    the framework's. Message thread. */
class StandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    StandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow (title, background, settings, false),
          finishedOutput (holderDeviceCallback (*pluginHolder))
    {
        // Swapping the callbacks stops and restarts the player once, before any window shows.
        auto& devices = pluginHolder->deviceManager;
        devices.removeAudioCallback (&holderDeviceCallback (*pluginHolder));
        devices.addAudioCallback (&finishedOutput);
    }

    ~StandaloneWindow() override
    {
        // The holder unregisters only its own callback when it goes; this one calls into the
        // holder, so it leaves first.
        pluginHolder->deviceManager.removeAudioCallback (&finishedOutput);
    }

private:
    PrivateBufferCallback finishedOutput;

    JUCE_DECLARE_NON_COPYABLE (StandaloneWindow)
};

class StandaloneApp final : public juce::JUCEApplication,
                            private juce::Timer
{
public:
    StandaloneApp() { appProperties.setStorageParameters (SettingsFile::getOptions()); }

    const juce::String getApplicationName() override { return ProductInfo::name; }
    const juce::String getApplicationVersion() override { return ProductInfo::version; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<StandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            openSettings());
        mainWindow->setVisible (true);

        // PropertiesFile's own delay before it would have saved a change.
        startTimer (3000);
    }

    void shutdown() override
    {
        stopTimer();
        mainWindow = nullptr;  // the window and its holder store their last values
        saveSettings();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    void timerCallback() override { saveSettings(); }

    /** Writes the settings file when a value changed since the last write; a failed write leaves
        the previous file as it was and is tried again later. */
    void saveSettings()
    {
        if (settingsFile == nullptr || ! settingsFile->needsToBeSaved())
            return;

        if (SettingsFile::write (*settingsFile, settingsFile->getFile()))
            settingsFile->setNeedsToBeSaved (false);
        else if (! reportedFailedWrite)
            std::fprintf (stderr, "%s: the settings file %s cannot be written; it is left as it was.\n",
                          ProductInfo::name, settingsFile->getFile().getFullPathName().toRawUTF8());

        reportedFailedWrite = settingsFile->needsToBeSaved();
    }

    /** The settings the window keeps its state, device set-up and position in: the settings
        file once it has passed the checks (or when there is none yet), otherwise settings that
        live only as long as this run, so the framework never touches a file it cannot read. */
    juce::PropertySet* openSettings()
    {
        const auto file = SettingsFile::getOptions().getDefaultFile();
        const auto check = SettingsFile::checkAndMoveAside (file);
        using Outcome = SettingsFile::Check::Outcome;

        if (check.outcome == Outcome::movedAside)
            std::fprintf (stderr, "%s: the settings file %s %s; it is kept as %s, and the application starts with default settings.\n",
                          ProductInfo::name, file.getFullPathName().toRawUTF8(), check.fault.toRawUTF8(),
                          check.keptAs.getFullPathName().toRawUTF8());

        if (check.outcome == Outcome::unusable)
        {
            std::fprintf (stderr, "%s: the settings file %s %s and cannot be moved aside; the application starts with default settings and leaves the file alone.\n",
                          ProductInfo::name, file.getFullPathName().toRawUTF8(), check.fault.toRawUTF8());
            return &sessionSettings;
        }

        settingsFile = appProperties.getUserSettings();
        return settingsFile;
    }

    juce::ApplicationProperties appProperties;
    juce::PropertiesFile* settingsFile = nullptr;  // owned by appProperties; null for session settings
    juce::PropertySet sessionSettings;
    bool reportedFailedWrite = false;
    std::unique_ptr<StandaloneWindow> mainWindow;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (StandaloneApp)
