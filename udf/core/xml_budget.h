// The memory of the plug-in's calls: what one call may hold (a bound on its
// thread) and what the calls of one process hold together (a budget), and how
// a call waits for its turn when the budget is taken.
//
// A bound counts every tree made on its thread and every buffer charged to
// it; with a budget it enters before the call touches anything and grows as
// the call learns what it needs, so the budget counts all it hands out before
// it is touched.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zv {


// The trees of one call: room for a 16 MiB document of one element per field
// (about 17 bytes of tree a byte), which is the most a blob input holds.
inline constexpr std::size_t kXMLMaxCallMemory = std::size_t{320} << 20;

// The exact message of a store that would go beyond its bound.
inline constexpr const char* kXMLTooLarge = "XML document is too large";

// How long a call waits at most for memory that other calls hold, all its
// waits together.
inline constexpr std::chrono::milliseconds kXMLMaxWait{60'000};

// A call that had to give way: it has given back all it held and starts
// again (see TXMLCallTurn). Not an error a caller sees: RunInBudget catches it.
struct EXMLGiveWay {};

// One call's standing with a budget over all its starts: its place in line
// (taken when it first waits), the end of its wait, and what it enters with.
struct TXMLCallTurn {
  std::size_t Need = 0;           // what the next start enters with
  std::uint64_t Ticket = 0;       // 0 until the call first waits
  bool Again = false;             // gave way: enters ahead of calls not yet in
  bool Clocked = false;           // Deadline is set (at its first wait)
  bool Once = false;              // read input it cannot read again: no second start
  std::size_t Passed = 0;         // entered past waiting calls with this many bytes
  bool Big = false;               // what it holds counts against the big calls' share
  unsigned Starts = 0;            // times it entered
  std::chrono::steady_clock::time_point Deadline{};
};

// Memory shared by every bound that names it: the calls of one process
// together hold at most its limit. Safe to use from many threads at once.
// A call enters with what it expects to need. While nobody waits, entering,
// growing and giving back are one or two atomic updates each. Otherwise a
// call waits (holding nothing) in the order the calls came, and a running
// call that must grow waits ahead of them; a small call that fits in what is
// free now passes those that do not fit, as long as the first of them could
// not go on even if every call that passed were gone (so passing delays it by
// nothing that does not end soon). When every running call that could give
// back what the growing calls wait for waits to grow itself, the latest to
// have waited gives way: it gives back all it holds and starts again ahead of
// the calls not yet in.
// A budget may keep a part of its limit for small calls: the calls that are
// not small then hold at most the rest together, however long they run, so a
// small call finds room at once while the small calls running hold less than
// that part. A call is small while it holds at most a 32nd of the limit; one
// that grows past it counts with the big ones from then on.
class TXMLMemoryBudget {
 public:
  // Small: at most this share of the limit.
  static constexpr std::size_t kSmallShare = 32;

  explicit TXMLMemoryBudget(std::size_t limit, std::chrono::milliseconds maxWait = kXMLMaxWait,
                            std::size_t keptForSmall = 0)
      : FLimit(limit), FMaxWait(maxWait), FKept(keptForSmall < limit ? keptForSmall : 0) {}
  // Wakes and refuses any waiter first; the owner makes sure no call runs after.
  ~TXMLMemoryBudget() { Close(); }
  TXMLMemoryBudget(const TXMLMemoryBudget&) = delete;
  TXMLMemoryBudget& operator=(const TXMLMemoryBudget&) = delete;

  // Counts n bytes more when they fit at once, as memory no call holds; false
  // leaves the count as it was.
  bool TryTake(std::size_t n);
  void Give(std::size_t n);
  std::size_t Used() const { return FState.load(std::memory_order_relaxed) & kBytes; }
  std::size_t Limit() const { return FLimit; }
  // The most one call may hold: the limit less the part kept for small calls.
  std::size_t CallLimit() const { return FLimit - FKept; }
  std::size_t Kept() const { return FKept; }
  // What the calls that are not small hold together now.
  std::size_t BigUsed() const { return FBig.load(std::memory_order_relaxed) & kBytes; }
  std::chrono::milliseconds MaxWait() const { return FMaxWait; }
  // Whether a call of n bytes is small enough to pass calls that wait.
  bool IsSmall(std::size_t n) const { return n <= FLimit / kSmallShare; }

  // A call enters with turn.Need bytes. False, holding nothing, when that is
  // over CallLimit(), when no call holds what is missing (nothing would come
  // back), when the call's wait runs out, or once the budget is closed.
  bool Enter(TXMLCallTurn& turn);
  enum class TGrowth { Grown, Refused, GiveWay };
  // A call that entered and holds `held` needs n bytes more. Refused at once
  // when held + n is over CallLimit() (it could never fit); else it waits
  // ahead of every caller not yet in, and GiveWay tells it to give back and
  // start again. Refused too when its wait runs out or the budget is closed.
  TGrowth Grow(std::size_t held, std::size_t n, TXMLCallTurn& turn);
  // A call gives back n of the bytes it holds, and goes on.
  void Give(std::size_t n, const TXMLCallTurn& turn);
  // The call ends and gives back the n bytes it still holds.
  void Leave(std::size_t n, const TXMLCallTurn& turn);
  // Refuses every waiter and every later wait (the process ends): a waiting
  // call fails at once instead of holding the exit up.
  void Close();
  // Calls that have entered and not left; calls waiting to enter.
  std::size_t Running() const { return FState.load(std::memory_order_relaxed) >> kCallShift; }
  std::size_t Waiting() const;

 private:
  struct TWaiter;
  // A state word: bytes below kCallShift, calls above it, so that a call
  // enters or leaves with one atomic update of each word.
  static constexpr int kCallShift = 48;
  static constexpr std::uint64_t kBytes = (std::uint64_t{1} << kCallShift) - 1;
  static constexpr std::uint64_t kCall = std::uint64_t{1} << kCallShift;

  bool TakeIfFits(std::size_t n, std::uint64_t calls, std::uint64_t big = 0);
  // Outside FLock.
  bool TakeAtOnce(std::size_t n, std::uint64_t calls, std::uint64_t big);
  bool BigFits(std::uint64_t big) const;
  bool InKept(std::size_t n) const;
  bool MayPass(std::size_t n) const;
  bool Stuck() const;
  void Release(std::uint64_t amount, std::uint64_t big = 0);
  bool WaitFor(TWaiter& w, TXMLCallTurn& turn, std::unique_lock<std::mutex>& lock);
  void Dispatch();
  void Start(TXMLCallTurn& turn);

  const std::size_t FLimit;
  const std::chrono::milliseconds FMaxWait;
  const std::size_t FKept;
  alignas(64) std::atomic<std::uint64_t> FState{0};  // every call and TryTake
  alignas(64) std::atomic<std::uint64_t> FBig{0};    // the calls that are not small
  alignas(64) std::atomic<std::uint32_t> FWaiters{0};  // changed under FLock only
  alignas(64) mutable std::mutex FLock;
  std::uint64_t FNextTicket = 1;
  std::vector<TWaiter*> FEntering;  // callers waiting to enter, in order
  std::vector<TWaiter*> FGrowing;   // calls waiting to grow
  std::atomic<std::size_t> FPassHeld{0};  // what the calls that passed hold
  bool FClosed = false;
};

// Counts the memory of every tree made on this thread while it lives (their
// block stores, texts and list slots) against one limit; a store that would
// go beyond it throws "XML document is too large". Bounds nest: the innermost
// one counts. Every tree made under a bound must be freed before it ends.
// With a budget, the trees and every buffer charged here (documents read,
// texts written) also count against it: the bound enters the budget with
// reserve bytes (waiting its turn; it throws the message above when it may
// not enter), uses them first and grows beyond them as the call needs; all
// it holds goes back to the budget when the bound ends, however the call ended.
// A bound made with a turn throws EXMLGiveWay when it has to give way, having
// set the turn's Need to what it has learned the call needs; one made with a
// reserve alone throws the message above then.
class TXMLMemoryBound {
 public:
  explicit TXMLMemoryBound(std::size_t limit = kXMLMaxCallMemory, TXMLMemoryBudget* budget = nullptr,
                           std::size_t reserve = 0);
  TXMLMemoryBound(std::size_t limit, TXMLMemoryBudget* budget, TXMLCallTurn& turn);
  ~TXMLMemoryBound();
  TXMLMemoryBound(const TXMLMemoryBound&) = delete;
  TXMLMemoryBound& operator=(const TXMLMemoryBound&) = delete;

  // The bound in force on this thread, or null.
  static TXMLMemoryBound* Current();
  // Counts n bytes of trees more; throws the message above when they do not fit.
  void Take(std::size_t n);
  void Give(std::size_t n);
  std::size_t Used() const { return FUsed; }
  // The most that was counted at once.
  std::size_t Peak() const { return FPeak; }
  // The most that was held from the budget at once: trees and charges.
  std::size_t SharedPeak() const { return FSharedPeak; }
  // What it holds from the budget now, used or not.
  std::size_t Reserved() const { return FReserved; }
  // Gives back to the budget what it holds beyond what it uses now (when that
  // is a 64th of the budget or more): the call knows it needs no more than
  // that from here on.
  void Settle();
  // Holds at least n bytes from the budget (at most its limit), growing as
  // Charge does: the call has learned it needs that much.
  void Reserve(std::size_t n);
  // The call has read input that it could not read again: giving way ends it.
  void StartsOnce() { FTurn->Once = true; }
  TXMLCallTurn& Turn() { return *FTurn; }

  // A buffer of n bytes more (or fewer) for the budget alone, counted by the
  // bound in force on this thread; nothing without one. Charge throws the
  // message above when the budget has no room.
  static void Charge(std::size_t n);
  static void Discharge(std::size_t n);

 private:
  void TakeShared(std::size_t n);
  void GiveShared(std::size_t n);
  void GrowBy(std::size_t more);

  TXMLMemoryBound* const FOuter;
  const std::size_t FLimit;
  TXMLMemoryBudget* const FBudget;
  TXMLCallTurn FOwnTurn;
  TXMLCallTurn* const FTurn;
  const bool FMayStartAgain;
  std::size_t FReserved = 0;  // held from the budget: FShared and what is still free of it
  std::size_t FUsed = 0;
  std::size_t FPeak = 0;
  std::size_t FShared = 0;  // used of the budget: trees and charges
  std::size_t FSharedPeak = 0;
};

// Runs work under a bound on budget that enters with need bytes, and starts
// it again each time the bound gives way (work must have no effect but its
// result). Throws "XML document is too large" when the call may not enter.
template <class Work>
decltype(auto) RunInBudget(TXMLMemoryBudget* budget, std::size_t need, Work&& work,
                           std::size_t limit = kXMLMaxCallMemory) {
  TXMLCallTurn turn;
  turn.Need = need;
  for (;;) {
    try {
      TXMLMemoryBound bound(limit, budget, turn);
      return work();
    } catch (const EXMLGiveWay&) {
    }
  }
}

// A buffer's charge that follows its capacity and goes back when it ends.
class TXMLMemoryCharge {
 public:
  TXMLMemoryCharge() = default;
  ~TXMLMemoryCharge() { TXMLMemoryBound::Discharge(FHeld); }
  TXMLMemoryCharge(const TXMLMemoryCharge&) = delete;
  TXMLMemoryCharge& operator=(const TXMLMemoryCharge&) = delete;
  // Holds n bytes from now on; throws when more do not fit.
  void Hold(std::size_t n) {
    if (n == FHeld) return;
    if (n > FHeld) {
      TXMLMemoryBound::Charge(n - FHeld);
    } else {
      TXMLMemoryBound::Discharge(FHeld - n);
    }
    FHeld = n;
  }
  // Holds n bytes more: a buffer grows into new memory while the old is
  // still there; the charge stays on the safe side until the call ends.
  void Add(std::size_t n) { Hold(FHeld + n); }
  // Leaves what it holds with the bound until the bound ends.
  void Keep() { FHeld = 0; }

 private:
  std::size_t FHeld = 0;
};


}  // namespace zv
