#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace qolt::bench {

// A read buffer that starts on a page. The kernel's copy of a read runs at a
// fifth of its pace on AMD's Zen 3 when the buffer's place within its page is
// 1 to 31 bytes past the file offset's (its stores alias the loads that
// follow); the allocator's large blocks start 16 bytes into a page, and a
// whole file is read from offset 0. A floor is the fastest plain read.
class PageAlignedBuffer {
  public:
    PageAlignedBuffer() = default;
    explicit PageAlignedBuffer(size_t size) { Reserve(size); }
    void Reserve(size_t size) {
        if (size <= Size) return;
        Bytes.reset(static_cast<unsigned char*>(::operator new[](size, Alignment)));
        Size = size;
    }
    unsigned char* Data() { return Bytes.get(); }

  private:
    static constexpr std::align_val_t Alignment{4096};
    struct Free {
        void operator()(unsigned char* bytes) const { ::operator delete[](bytes, Alignment); }
    };
    std::unique_ptr<unsigned char[], Free> Bytes;
    size_t Size = 0;
};

}  // namespace qolt::bench
