/*
 * Passes the URL to QDesktopServices and returns its answer unchanged.
 */
#include "UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace qolt {

bool DesktopUrlOpener::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace qolt
