#pragma once

/** The product's identity, shared by the processor, the state, the preset files, the editor and
    the product's folder under the maker's folder (platform/MakerFolder.h). Library code reads
    these, never the JucePlugin_* macros, so it compiles the same for the application, the tests
    and the benchmarks. */
namespace ProductInfo
{
inline constexpr const char* name = "RIR-EVARE";
inline constexpr const char* maker = "VANTIR";
inline constexpr const char* version = "1.0.0";

/** The tag of the plug-in state's root element and the parameter state's tree type. */
inline constexpr const char* stateType = "RIREVARE";
} // namespace ProductInfo
