#pragma once

class QUrl;

namespace qolt {

// Hands a URL to the desktop (a folder to its file manager), behind a seam so
// that tests see the call and nothing opens.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;

    // False when the desktop could not open it.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The opener the program uses: QDesktopServices::openUrl.
class DesktopUrlOpener : public UrlOpener {
  public:
    bool OpenUrl(const QUrl& url) override;
};

}  // namespace qolt
