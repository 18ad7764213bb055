#pragma once

#include <QString>

namespace qolt {

// Text from the file system as a widget shows it: each bidirectional control
// becomes "?", as on the console, so that a name cannot reorder itself or the
// rest of its line ("考生\u202Egpj.exe" must not read as "考生exe.jpg").
QString ShownText(const QString& text);

}  // namespace qolt
