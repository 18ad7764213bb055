#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qolt {

// Where an archive is written. Failures are sticky: after the first one
// every call fails and ErrorText() says why.
class OutputSink {
  public:
    virtual ~OutputSink() = default;
    [[nodiscard]] virtual bool Write(const void* data, size_t size) = 0;
    // Overwrites bytes already written (a header patched once its data is known).
    [[nodiscard]] virtual bool WriteAt(uint64_t offset, const void* data, size_t size) = 0;
    virtual uint64_t Position() const = 0;
    virtual const std::string& ErrorText() const = 0;
};

// An in-memory archive, for tests and for the reader's own tests.
class MemorySink : public OutputSink {
  public:
    [[nodiscard]] bool Write(const void* data, size_t size) override;
    [[nodiscard]] bool WriteAt(uint64_t offset, const void* data, size_t size) override;
    uint64_t Position() const override { return Bytes.size(); }
    const std::string& ErrorText() const override { return Error; }

    const std::string& Data() const { return Bytes; }

  private:
    std::string Bytes;
    std::string Error;
};

}  // namespace qolt
