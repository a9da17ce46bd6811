# Language level and the floating-point rules every target of ours is compiled with.

set(CMAKE_CXX_STANDARD 17)                 # the stack is C++17
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)              # plain -std=c++17, no GNU dialect
set(CMAKE_POSITION_INDEPENDENT_CODE ON)    # JUCE's plug-in targets expect PIC objects
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)      # for clangd and clang-tidy

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# Every float operation is exactly the one the code names: no fused multiply-add contraction,
# no -ffast-math and no -march=native, so the DSP output is bit-identical on every x86-64 machine
# and in every build type.
add_compile_options(-ffp-contract=off)

# A compiler cache, when the machine has one, makes rebuilds in fresh build folders cheap.
find_program(RIR_CCACHE ccache)
if(RIR_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${RIR_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${RIR_CCACHE}")
endif()
