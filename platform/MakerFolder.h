#pragma once

namespace platform
{
/** The maker's folder under the documents folder (getDocumentsFolder): it holds the kit's
    settings folder and one folder per product. Named here, below both the kit and the processor,
    because the two share it but know nothing of each other. */
inline constexpr const char* makerFolderName = "KELDA-AUDIO";
} // namespace platform
