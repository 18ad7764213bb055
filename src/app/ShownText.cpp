#include "ShownText.h"

#include "platform/TerminalText.h"

namespace qolt {

QString ShownText(const QString& text) {
    QString shown = text;
    // Every bidirectional control lies in the Basic Multilingual Plane: one code unit each.
    for (QChar& unit : shown) {
        if (IsBidiControl(unit.unicode())) unit = QLatin1Char('?');
    }
    return shown;
}

}  // namespace qolt
