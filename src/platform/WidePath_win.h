#pragma once

#include <string>
#include <string_view>

namespace qolt {

// UTF-8 inside, UTF-16 at every Windows call. Invalid UTF-8 becomes U+FFFD
// (such a name cannot exist on Windows, so the call then fails cleanly).
std::wstring ToWide(std::string_view utf8);
std::string FromWide(std::wstring_view wide);

// A path for a "W" file call: absolute drive and UNC paths of MAX_PATH or more
// get the \\?\ form (which also takes "/" literally, so it becomes "\").
std::wstring WidePath(std::string_view utf8);

// The full path (\\?\ form) of what the descriptor fd holds open; empty when
// Windows cannot tell.
std::wstring HandlePath(int fd);

// HandlePath(dirFd) + "\" + name: a name in an open folder, the way Windows
// names it. The folder's handle shares no deletion, so the folder cannot be
// renamed or removed while it is held and the path keeps meaning that folder.
std::wstring ChildPath(int dirFd, const std::string& name);

// errno for the calling thread's last Windows error, so callers that report
// strerror(errno) say something true on both platforms.
void SetErrnoFromLastError();

}  // namespace qolt
