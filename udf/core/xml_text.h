// Large texts (documents read, unpacked and written) in memory straight from
// the system: freed, it goes back at once. The allocator would keep it for
// the thread that freed it, and the server runs calls on many threads, each
// keeping the largest buffers it ever had.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

// Blocks from kSystemFrom bytes on are mapped from the system and unmapped
// when freed; smaller ones come from the heap. Those from kHugePage on begin
// on a huge-page boundary and ask for huge pages: the first byte written into
// each 2 MiB of them faults in the whole 2 MiB at once, where available.
// Throw std::bad_alloc.
inline constexpr std::size_t kSystemFrom = std::size_t{256} << 10;
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
void* SystemAllocate(std::size_t size);
void SystemFree(void* block, std::size_t size);

template <class T>
struct TSystemAllocator {
  using value_type = T;
  TSystemAllocator() = default;
  template <class U>
  TSystemAllocator(const TSystemAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(SystemAllocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { SystemFree(p, n * sizeof(T)); }
  friend bool operator==(TSystemAllocator, TSystemAllocator) { return true; }
};

using TXMLTextBase = std::basic_string<char, std::char_traits<char>, TSystemAllocator<char>>;

// A std::string in that memory; it compares with and converts to the usual
// texts, so callers may read it as one.
class TXMLText : public TXMLTextBase {
 public:
  using TXMLTextBase::TXMLTextBase;
  TXMLText() = default;
  TXMLText(const TXMLTextBase& s) : TXMLTextBase(s) {}
  TXMLText(TXMLTextBase&& s) : TXMLTextBase(std::move(s)) {}
  explicit TXMLText(std::string_view s) : TXMLTextBase(s.data(), s.size()) {}
  operator std::string() const { return std::string(data(), size()); }
  TXMLText substr(size_type pos = 0, size_type n = npos) const { return TXMLTextBase::substr(pos, n); }

  friend bool operator==(const TXMLText& a, const TXMLText& b) { return a.View() == b.View(); }
  friend bool operator==(const TXMLText& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const TXMLText& a, const char* b) { return a.View() == std::string_view(b); }
  friend bool operator==(const TXMLText& a, const std::string& b) { return a.View() == std::string_view(b); }

 private:
  std::string_view View() const { return {data(), size()}; }
};

}  // namespace zv
