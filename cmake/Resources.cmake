# Embedded resources: the three Poppins typefaces (from their npm package, cached by
# scripts/setup.sh outside the tree) and our own wordmark image, compiled in as binary data.

set(RIR_FONT_DIR "$ENV{HOME}/.cache/rir-evare/poppins-0.4.1" CACHE PATH
    "Folder holding Poppins_400Regular.ttf, Poppins_500Medium.ttf, Poppins_700Bold.ttf and LICENSE_FONT")

# Package file names and the names they are embedded under; the embedded name fixes the
# binary-data identifier (PoppinsRegular_ttf, PoppinsMedium_ttf, PoppinsBold_ttf).
set(_rir_font_files Poppins_400Regular.ttf Poppins_500Medium.ttf Poppins_700Bold.ttf)
set(_rir_font_names PoppinsRegular.ttf     PoppinsMedium.ttf     PoppinsBold.ttf)

set(RIR_RESOURCE_FILES)
foreach(from to IN ZIP_LISTS _rir_font_files _rir_font_names)
    if(NOT EXISTS "${RIR_FONT_DIR}/${from}")
        message(FATAL_ERROR "${RIR_FONT_DIR}/${from} is missing: run scripts/setup.sh first")
    endif()
    configure_file("${RIR_FONT_DIR}/${from}" "${CMAKE_BINARY_DIR}/resources/${to}" COPYONLY)
    list(APPEND RIR_RESOURCE_FILES "${CMAKE_BINARY_DIR}/resources/${to}")
endforeach()

set(RIR_FONT_LICENCE "${RIR_FONT_DIR}/LICENSE_FONT")
list(APPEND RIR_RESOURCE_FILES "${CMAKE_SOURCE_DIR}/resources/wordmark.png")

juce_add_binary_data(rir_resources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${RIR_RESOURCE_FILES})
