#pragma once

#include <string>
#include <vector>

namespace qolt {

enum class ColourMode { Auto, Always, Never };

struct CliOptions {
    ColourMode Colour = ColourMode::Auto;
    bool Help = false;
    bool Version = false;
    bool Fix = false;
    bool Each = false;  // --each: the one folder is a parent; each exam site in it is run  //
                        // --fix: corrected copies of exactly one folder instead of a pack
    std::vector<std::string> Folders;
    // Set when the arguments cannot be used; the rest is then meaningless.
    std::string Error;
};

// "--" ends the options, so a folder whose name starts with "-" can follow it.
CliOptions ParseCliOptions(const std::vector<std::string>& args);

}  // namespace qolt
