#pragma once

#include <windows.h>

#include <string>

namespace qolt {

// Makes sure toolsDirectory (ending with "\") holds fileName; when it is missing,
// writes the program's RCDATA resource of that name there, byte for byte. Throws
// "Resource <name> not found" (with a Chinese lead), or what keeps the file
// from being written and what to do about it, in Chinese.
void ProvisionTool(HMODULE module, const std::string& toolsDirectory, const std::string& fileName,
                   const std::string& resourceName);

}  // namespace qolt
