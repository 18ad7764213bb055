#pragma once

#include <string>
#include <string_view>

namespace qolt {

// True when directory holds a file (not a directory) whose name equals name
// without regard to the case of a-z.
bool HasFileIgnoringCase(const std::string& directory, std::string_view name);

// Makes sure directory holds the tool fileName. When it is missing, the Qt
// resource ":/" + resourceName is written there byte for byte and made
// executable. Throws std::runtime_error when the program carries no such
// resource, with a line naming the tool and the folder it was expected in,
// then "Resource <name> not found"; or "Cannot create file "<path>". <reason>"
// when the file cannot be written.
void ProvisionTool(const std::string& directory, std::string_view fileName,
                   std::string_view resourceName);

}  // namespace qolt
