#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qolt {

// The archive password, held in one heap buffer that is wiped whenever it
// is replaced, grown or destroyed, so that no stale copy stays behind in
// freed memory. Copies are wiped the same way.
class SecretText {
  public:
    SecretText() = default;
    // Implicit, so that literals and test strings pass where a password goes.
    SecretText(std::string_view text);    // NOLINT(google-explicit-constructor)
    SecretText(const std::string& text);  // NOLINT(google-explicit-constructor)
    SecretText(const char* text);         // NOLINT(google-explicit-constructor)
    SecretText(const SecretText& other);
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    void Assign(const char* data, size_t size);
    void Append(char c);
    void PopBack();
    void Clear();

    bool Empty() const { return Length == 0; }
    size_t Size() const { return Length; }
    const char* Data() const { return Bytes ? Bytes : ""; }
    std::string_view View() const { return {Data(), Length}; }

  private:
    void Reserve(size_t capacity);
    void Release();

    char* Bytes = nullptr;
    size_t Length = 0;
    size_t Capacity = 0;
};

// Overwrites memory so that the compiler cannot drop the write.
void WipeBytes(void* data, size_t size);

}  // namespace qolt
