/*
 * Writes a tool from the program's Qt resources into a directory, unless a file of that name in
 * any ASCII case is there already; such a file is kept whatever it holds. The resource is read
 * before the target is opened, so a missing resource creates no file.
 */
#include "ToolResources.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/DirectoryListing.h"
#include "platform/Files.h"
#include "platform/OwnedFd.h"
#include "platform/Path.h"
#include "window-text/MissingToolText.h"

namespace qolt {

// The directory must end with "/", since names are appended to it directly.
bool HasFileIgnoringCase(const std::string& directory, std::string_view name) {
    const std::string wanted = AsciiUpper(name);
    DirectoryListing listing(directory);
    DirectoryEntry entry;
    while (listing.Next(entry)) {
        if (!entry.IsDirectory && AsciiUpper(entry.Name) == wanted &&
            FileExists(directory + entry.Name))
            return true;
    }
    return false;
}

void ProvisionTool(const std::string& directory, std::string_view fileName,
                   std::string_view resourceName) {
    if (HasFileIgnoringCase(directory, fileName)) return;

    const std::string name(resourceName);
    QFile resource(QStringLiteral(":/") +
                   QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (!resource.open(QIODevice::ReadOnly))
        throw std::runtime_error(MissingToolText(fileName, directory, name));
    const QByteArray bytes = resource.readAll();

    const std::string path = directory + std::string(fileName);
    const auto fail = [&path](int error) {
        throw std::runtime_error("Cannot create file \"" + path + "\". " + std::strerror(error));
    };
    // The umask may take bits away from 0755.
    OwnedFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755));
    if (!fd.IsOpen()) fail(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        // A write may accept fewer bytes than offered, so done advances by what was taken and the
        // rest is offered again. EINTR means nothing was written, and the same bytes are retried.
        const ssize_t n =
            write(fd.Get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        done += n;
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (!fd.Close()) fail(errno);
}

}  // namespace qolt
