#pragma once

namespace qolt {

// While it lives, a Windows console shows the program's output as UTF-8, and the
// code page it had comes back after. A POSIX terminal takes the bytes as they come.
class Utf8Console {
  public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    [[maybe_unused]] unsigned EarlierCodePage = 0;  // Windows only
};

}  // namespace qolt
