/*
 * Makes a title from a program's file name: "PhotoPack.v2.exe" gives "Photopack".
 */
#include "ApplicationTitle.h"

#include "platform/Path.h"

namespace qolt {

QString ApplicationTitle(std::string_view programFilePath) {
    std::string name = ExtractFileName(programFilePath);
    name = name.substr(0, name.find('.'));
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (text.isEmpty()) return text;
    // A first character outside the basic plane takes two UTF-16 units, which must stay together.
    const qsizetype first = text.size() > 1 && text.at(0).isHighSurrogate() ? 2 : 1;
    return text.left(first) + text.mid(first).toLower();
}

}  // namespace qolt
