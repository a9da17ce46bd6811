# JUCE from Debian's juce-modules-source, compiled once into juce_shared and linked by everything.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's JUCE uses the system codec, image and font libraries instead of its embedded copies,
# so they are linked here by pkg-config.
pkg_check_modules(RIR_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib freetype2)

add_library(juce_shared STATIC)

# The modules' sources become this library's objects (PRIVATE), so no other target compiles them again.
target_link_libraries(juce_shared
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::RIR_SYSTEM_LIBS)

target_compile_definitions(juce_shared
    PUBLIC
        JUCE_WEB_BROWSER=0                       # no web view: no webkit at run time
        JUCE_USE_CURL=0                          # URLs are only handed to the desktop's browser
        JUCE_JACK=1                              # the standalone speaks JACK ...
        JUCE_ALSA=1                              # ... and ALSA
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)
# JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP is the application's (app/CMakeLists.txt): only the
# plug-in client module reads it, and that is compiled with the application alone.

# Re-export what the module targets gave us privately (include paths and module definitions),
# so code of ours that includes JUCE headers sees exactly the configuration compiled here.
target_include_directories(juce_shared INTERFACE
    $<TARGET_PROPERTY:juce_shared,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_shared INTERFACE
    $<TARGET_PROPERTY:juce_shared,COMPILE_DEFINITIONS>)

# JUCE's own warnings are not ours to fix.
set_target_properties(juce_shared PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
target_compile_options(juce_shared PRIVATE -w)

# Warnings for our own targets.
add_library(rir_warnings INTERFACE)
target_compile_options(rir_warnings INTERFACE -Wall -Wextra -Wshadow -Wno-unused-parameter)
