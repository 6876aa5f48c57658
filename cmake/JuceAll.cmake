# JUCE's modules compiled once into one static library that the program,
# the tests and the benchmarks all link.
pkg_check_modules(JUCE_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
    flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib alsa jack)

add_library(juce_all STATIC)
target_link_libraries(juce_all
    PRIVATE
        juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
        juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_devices
        juce::juce_audio_formats juce::juce_audio_processors juce::juce_audio_utils
        juce::juce_cryptography juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS
        PkgConfig::JUCE_SYSTEM_CODECS
        ${CMAKE_DL_LIBS})
target_compile_definitions(juce_all
    PUBLIC
        JUCE_WEB_BROWSER=1 JUCE_USE_CURL=1 JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_JACK=1 JUCE_ALSA=1
        JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0 JUCE_PLUGINHOST_ARA=0
        JUCE_USE_MP3AUDIOFORMAT=1 JUCE_USE_LAME_AUDIO_FORMAT=1 JUCE_USE_FLAC=1 JUCE_USE_OGGVORBIS=1
        JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
    INTERFACE
        $<TARGET_PROPERTY:juce_all,COMPILE_DEFINITIONS>)
target_include_directories(juce_all INTERFACE $<TARGET_PROPERTY:juce_all,INCLUDE_DIRECTORIES>)
set_target_properties(juce_all PROPERTIES POSITION_INDEPENDENT_CODE ON)

# One precompiled header of the JUCE module headers, built per consuming target.
set(QUILLORY_JUCE_PCH_HEADERS
    <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h> <juce_gui_extra/juce_gui_extra.h>
    <juce_audio_basics/juce_audio_basics.h> <juce_audio_devices/juce_audio_devices.h>
    <juce_audio_formats/juce_audio_formats.h> <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_utils/juce_audio_utils.h> <juce_cryptography/juce_cryptography.h> <juce_dsp/juce_dsp.h>
    <atomic> <functional> <memory> <mutex> <condition_variable> <set> <map> <vector>)

function(quillory_use_juce_pch target)
    target_precompile_headers(${target} PRIVATE ${QUILLORY_JUCE_PCH_HEADERS})
endfunction()
