#pragma once

#include <string>

#include "platform/Path.h"

namespace qolt::test {

// The password as every logged command line shows it.
inline const std::string LoggedMask(15, '*');

// The archiver's command line as the run log shows it, for tools in toolDir
// (ending with the delimiter), the folder without recursion.
inline std::string LoggedRarLine(const std::string& toolDir, const std::string& archive,
                                 const std::string& folder) {
    return "\"" + toolDir + "rar" + ExecutableSuffix + "\" a  -m3  -hp" + LoggedMask +
           " -rr5p  -ep  \"" + archive + "\"  \"" + folder + "\"";
}

// The tester's command line as the run log shows it.
inline std::string LoggedUnrarLine(const std::string& toolDir, const std::string& archive) {
    return "\"" + toolDir + "unrar" + ExecutableSuffix + "\" t  -hp" + LoggedMask + " \"" +
           archive + "\" ";
}

}  // namespace qolt::test
