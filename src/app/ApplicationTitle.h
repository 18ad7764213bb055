#pragma once

#include <QString>
#include <string_view>

namespace qolt {

// The application's title: the program file's name up to its first ".", its
// first character kept and every later one in lower case.
QString ApplicationTitle(std::string_view programFilePath);

}  // namespace qolt
