#include "core/xml_budget.h"

#include <algorithm>

#include "core/errors.h"

namespace zv {

namespace {
thread_local TXMLMemoryBound* tBound = nullptr;
}  // namespace

// A caller that waits: to enter (need bytes, holding nothing) or to grow by
// need bytes. Whoever lets it go on takes the memory for it and wakes it.
struct TXMLMemoryBudget::TWaiter {
  enum TState { Waits, Granted, Refused, GivesWay };
  TWaiter(std::size_t n, std::uint64_t t, bool a, bool s, std::uint64_t b, bool wb)
      : need(n), ticket(t), again(a), small(s), big(b), wasBig(wb) {}
  std::size_t need;
  std::uint64_t ticket;
  bool again;  // gave way before: ahead of callers that did not
  bool small;
  std::uint64_t big;  // what it adds to the big calls' word when let go
  bool wasBig;        // a growing call that counted with the big ones already
  std::size_t passed = 0;
  TState state = Waits;
  std::condition_variable woken;
};

bool TXMLMemoryBudget::BigFits(std::uint64_t big) const {
  return (FBig.load(std::memory_order_seq_cst) & kBytes) <= CallLimit() - (big & kBytes);
}

bool TXMLMemoryBudget::TakeIfFits(std::size_t n, std::uint64_t calls, std::uint64_t big) {
  if (n > FLimit) return false;
  // The big calls' share first: a big call never holds, even for a moment,
  // what is kept for small ones.
  if (big) {
    std::uint64_t b = FBig.load(std::memory_order_relaxed);
    do {
      if ((b & kBytes) > CallLimit() - (big & kBytes)) return false;
    } while (!FBig.compare_exchange_weak(b, b + big, std::memory_order_seq_cst, std::memory_order_relaxed));
  }
  std::uint64_t s = FState.load(std::memory_order_relaxed);
  do {
    if ((s & kBytes) > FLimit - n) {
      if (big) FBig.fetch_sub(big, std::memory_order_seq_cst);
      return false;
    }
  } while (!FState.compare_exchange_weak(s, s + n + calls, std::memory_order_seq_cst,
                                         std::memory_order_relaxed));
  return true;
}

bool TXMLMemoryBudget::TakeAtOnce(std::size_t n, std::uint64_t calls, std::uint64_t big) {
  if (!big) return TakeIfFits(n, calls);
  if (TakeIfFits(n, calls, big)) return true;
  // Outside FLock: the share it took back for a moment may have kept a
  // caller from going on that then began to wait.
  if (FWaiters.load(std::memory_order_seq_cst) != 0) {
    std::lock_guard lock(FLock);
    Dispatch();
  }
  return false;
}

void TXMLMemoryBudget::Release(std::uint64_t amount, std::uint64_t big) {
  // The share last, as a take updates it first: the big calls' word never
  // shows less than the state word holds for them.
  FState.fetch_sub(amount, std::memory_order_seq_cst);
  if (big) FBig.fetch_sub(big, std::memory_order_seq_cst);
  // Read after the update: a caller that began to wait before it is seen
  // here; one that begins after sees the memory free.
  if (FWaiters.load(std::memory_order_seq_cst) == 0) return;
  std::lock_guard lock(FLock);
  Dispatch();
}

bool TXMLMemoryBudget::TryTake(std::size_t n) { return TakeAtOnce(n, 0, 0); }

void TXMLMemoryBudget::Give(std::size_t n) {
  if (n) Release(n);
}

void TXMLMemoryBudget::Give(std::size_t n, const TXMLCallTurn& turn) {
  if (n) Release(n, turn.Big ? n : 0);
}

void TXMLMemoryBudget::Leave(std::size_t n, const TXMLCallTurn& turn) {
  if (turn.Passed) FPassHeld.fetch_sub(turn.Passed, std::memory_order_seq_cst);
  Release(n + kCall, turn.Big ? n + kCall : 0);
}

// Whether a small call of n bytes fits in the part kept for small calls,
// which no big call may take.
bool TXMLMemoryBudget::InKept(std::size_t n) const {
  if (n > FKept) return false;
  // What the small calls hold: the big calls' word read on both sides of the
  // state word, so that a big call that came or went between does not count
  // as small.
  std::size_t used, big;
  do {
    big = FBig.load(std::memory_order_seq_cst) & kBytes;
    used = FState.load(std::memory_order_seq_cst) & kBytes;
  } while ((FBig.load(std::memory_order_seq_cst) & kBytes) != big);
  return used - std::min(used, big) <= FKept - n;
}

// Under FLock: a small call of n bytes may pass the calls that wait when it
// fits now and takes nothing a big call could have, or when the first of
// them would not fit even without the calls that passed before.
bool TXMLMemoryBudget::MayPass(std::size_t n) const {
  if (!IsSmall(n)) return false;
  if (InKept(n)) return true;
  const TWaiter* first = nullptr;
  for (const TWaiter* w : FGrowing)
    if (!first || w->need < first->need) first = w;
  if (!first && !FEntering.empty()) first = FEntering.front();
  if (!first) return true;
  const std::size_t used = Used();
  if (used > FLimit - std::min(n, FLimit)) return false;
  // It waits for a big call to end: the small calls that passed hold none of that.
  if (first->big && !BigFits(first->big)) return true;
  const std::size_t free = FLimit - used;
  return first->need > free + FPassHeld.load(std::memory_order_seq_cst);
}

// Under FLock, with calls waiting to grow: none of the running calls that do
// not wait could give back what one of those waits for. A growth that waits
// for the big calls' share waits for a big call to give back; any other, for
// any call.
bool TXMLMemoryBudget::Stuck() const {
  std::size_t bigGrowing = 0;
  for (const TWaiter* w : FGrowing) bigGrowing += w->wasBig;
  const bool othersRun = Running() > FGrowing.size();
  const bool bigOthersRun = (FBig.load(std::memory_order_seq_cst) >> kCallShift) > bigGrowing;
  for (const TWaiter* w : FGrowing) {
    if ((w->big && !BigFits(w->big)) ? bigOthersRun : othersRun) return false;
  }
  return true;
}

std::size_t TXMLMemoryBudget::Waiting() const {
  std::lock_guard lock(FLock);
  return FEntering.size();
}

void TXMLMemoryBudget::Close() {
  std::lock_guard lock(FLock);
  FClosed = true;
  for (auto* list : {&FEntering, &FGrowing}) {
    for (TWaiter* w : *list) {
      w->state = TWaiter::Refused;
      w->woken.notify_one();
    }
    FWaiters.fetch_sub(static_cast<std::uint32_t>(list->size()), std::memory_order_seq_cst);
    list->clear();
  }
}

void TXMLMemoryBudget::Start(TXMLCallTurn& turn) {
  if (turn.Ticket == 0) turn.Ticket = FNextTicket++;
  if (!turn.Clocked) {
    turn.Deadline = std::chrono::steady_clock::now() + FMaxWait;
    turn.Clocked = true;
  }
}

// Under FLock: lets go on every waiter that may now, taking the memory for it.
void TXMLMemoryBudget::Dispatch() {
  auto grant = [&](std::vector<TWaiter*>& list, std::size_t i, std::uint64_t calls) {
    TWaiter* w = list[i];
    if (!TakeIfFits(w->need, calls, w->big)) return false;
    w->state = TWaiter::Granted;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    FWaiters.fetch_sub(1, std::memory_order_seq_cst);
    w->woken.notify_one();
    return true;
  };
  for (;;) {
    // Running calls that must grow go first, the earliest first.
    bool growthWaits = false;
    for (std::size_t i = 0; i < FGrowing.size();) {
      if (!grant(FGrowing, i, 0)) {
        growthWaits = true;
        ++i;
      }
    }
    // Then the callers in line, in turn; small ones that fit pass the rest,
    // a bounded number in a row so that a stream of them starves nobody.
    bool blocked = growthWaits;
    for (std::size_t i = 0; i < FEntering.size();) {
      TWaiter* w = FEntering[i];
      if (!blocked) {
        if (grant(FEntering, i, kCall)) continue;
        blocked = true;
      } else if (w->small && MayPass(w->need)) {
        // Passes those before it (the first of them stays first); granted like
        // the rest, counted as passing. It reads `passed` only once the lock is free.
        if (grant(FEntering, i, kCall)) {
          FPassHeld.fetch_add(w->need, std::memory_order_seq_cst);
          w->passed = w->need;
          continue;
        }
      }
      ++i;
    }
    // No running call would give back what the growing calls wait for, so
    // the latest of them to have waited gives way.
    if (growthWaits && Stuck()) {
      auto latest = std::max_element(FGrowing.begin(), FGrowing.end(),
                                     [](TWaiter* a, TWaiter* b) { return a->ticket < b->ticket; });
      TWaiter* w = *latest;
      w->state = TWaiter::GivesWay;
      FGrowing.erase(latest);
      FWaiters.fetch_sub(1, std::memory_order_seq_cst);
      w->woken.notify_one();
    }
    if (FEntering.empty() || !FGrowing.empty()) return;
    // Nobody runs: nothing will come back to those still in line, unless a
    // call left since they were looked at.
    const std::uint64_t s = FState.load(std::memory_order_seq_cst);
    if ((s >> kCallShift) != 0) return;
    if ((s & kBytes) <= FLimit - FEntering.front()->need) continue;
    for (TWaiter* w : FEntering) {
      w->state = TWaiter::Refused;
      w->woken.notify_one();
    }
    FWaiters.fetch_sub(static_cast<std::uint32_t>(FEntering.size()), std::memory_order_seq_cst);
    FEntering.clear();
    return;
  }
}

// Under FLock, with w listed: waits until a dispatch settles w, or its turn's
// wait runs out. True when granted.
bool TXMLMemoryBudget::WaitFor(TWaiter& w, TXMLCallTurn& turn, std::unique_lock<std::mutex>& lock) {
  Dispatch();
  while (w.state == TWaiter::Waits) {
    if (w.woken.wait_until(lock, turn.Deadline) == std::cv_status::timeout && w.state == TWaiter::Waits) {
      for (auto* list : {&FEntering, &FGrowing}) {
        auto it = std::find(list->begin(), list->end(), &w);
        if (it != list->end()) list->erase(it);
      }
      FWaiters.fetch_sub(1, std::memory_order_seq_cst);
      w.state = TWaiter::Refused;
      // Those behind it may go on now.
      Dispatch();
    }
  }
  return w.state == TWaiter::Granted;
}

bool TXMLMemoryBudget::Enter(TXMLCallTurn& turn) {
  const std::size_t n = turn.Need;
  turn.Passed = 0;
  turn.Big = !IsSmall(n);
  ++turn.Starts;
  if (n > CallLimit()) return false;
  const std::uint64_t big = turn.Big ? n + kCall : 0;
  if (FWaiters.load(std::memory_order_seq_cst) == 0 && (big ? TakeAtOnce(n, kCall, big) : TakeIfFits(n, kCall)))
    return true;
  std::unique_lock lock(FLock);
  if (FClosed) return false;
  // Nobody waits, or a small call that fits passes those that do not.
  const bool others = FWaiters.load(std::memory_order_relaxed) != 0;
  if ((!others || MayPass(n)) && TakeIfFits(n, kCall, big)) {
    if (others) {
      FPassHeld.fetch_add(n, std::memory_order_seq_cst);
      turn.Passed = n;
    }
    return true;
  }
  // Only a running call gives memory back; with none, waiting is in vain.
  const std::uint64_t s = FState.load(std::memory_order_seq_cst);
  if ((s >> kCallShift) == 0 && (s & kBytes) > FLimit - n) return false;
  Start(turn);
  TWaiter w{n, turn.Ticket, turn.Again, !turn.Big, big, false};
  // In turn: after those that gave way before it, or that came earlier.
  auto at = std::find_if(FEntering.begin(), FEntering.end(), [&](TWaiter* o) {
    return w.again ? (!o->again || o->ticket > w.ticket) : (!o->again && o->ticket > w.ticket);
  });
  FEntering.insert(at, &w);
  FWaiters.fetch_add(1, std::memory_order_seq_cst);
  const bool in = WaitFor(w, turn, lock);
  turn.Passed = w.passed;
  return in;
}

TXMLMemoryBudget::TGrowth TXMLMemoryBudget::Grow(std::size_t held, std::size_t n, TXMLCallTurn& turn) {
  // More than a call may hold with what it holds: no wait would help.
  if (n > CallLimit() || held > CallLimit() - n) return TGrowth::Refused;
  // A small call that grows past the small share counts with the big ones
  // from then on, with all it holds.
  const bool big = turn.Big || !IsSmall(held + n);
  const std::uint64_t share = turn.Big ? n : big ? held + n + kCall : 0;
  auto grown = [&] {
    turn.Big = big;
    return TGrowth::Grown;
  };
  if (FWaiters.load(std::memory_order_seq_cst) == 0 && TakeAtOnce(n, 0, share)) return grown();
  std::unique_lock lock(FLock);
  if (FClosed) return TGrowth::Refused;
  if (FGrowing.empty() && TakeIfFits(n, 0, share)) return grown();
  Start(turn);
  TWaiter w{n, turn.Ticket, false, false, share, turn.Big};
  FGrowing.push_back(&w);
  FWaiters.fetch_add(1, std::memory_order_seq_cst);
  if (WaitFor(w, turn, lock)) return grown();
  return w.state == TWaiter::GivesWay ? TGrowth::GiveWay : TGrowth::Refused;
}

TXMLMemoryBound::TXMLMemoryBound(std::size_t limit, TXMLMemoryBudget* budget, std::size_t reserve)
    : FOuter(tBound), FLimit(limit), FBudget(budget), FTurn(&FOwnTurn), FMayStartAgain(false) {
  if (FBudget) {
    FOwnTurn.Need = reserve;
    if (!FBudget->Enter(FOwnTurn)) throw EXMLError(kXMLTooLarge);
    FReserved = reserve;
  }
  tBound = this;
}

TXMLMemoryBound::TXMLMemoryBound(std::size_t limit, TXMLMemoryBudget* budget, TXMLCallTurn& turn)
    : FOuter(tBound), FLimit(limit), FBudget(budget), FTurn(&turn), FMayStartAgain(true) {
  if (FBudget) {
    if (!FBudget->Enter(turn)) throw EXMLError(kXMLTooLarge);
    FReserved = turn.Need;
  }
  tBound = this;
}

TXMLMemoryBound::~TXMLMemoryBound() {
  if (FBudget) FBudget->Leave(FReserved, *FTurn);
  tBound = FOuter;
}

TXMLMemoryBound* TXMLMemoryBound::Current() { return tBound; }

void TXMLMemoryBound::Settle() {
  // Less than a 64th of the budget is not worth an update every call makes.
  if (!FBudget || FReserved <= FShared || FReserved - FShared < FBudget->Limit() / 64) return;
  FBudget->Give(FReserved - FShared, *FTurn);
  FReserved = FShared;
}

void TXMLMemoryBound::Reserve(std::size_t n) {
  if (!FBudget) return;
  n = std::min(n, FBudget->CallLimit());
  if (n > FReserved) GrowBy(n - FReserved);
}

void TXMLMemoryBound::GrowBy(std::size_t more) {
  switch (FBudget->Grow(FReserved, more, *FTurn)) {
    case TXMLMemoryBudget::TGrowth::Grown:
      FReserved += more;
      return;
    case TXMLMemoryBudget::TGrowth::GiveWay:
      if (FMayStartAgain && !FTurn->Once) {
        // It needs at least what it holds and asked for; a little more
        // spares it a third start.
        const std::size_t learned = FReserved + more;
        FTurn->Need = std::min(FBudget->CallLimit(), std::max(FTurn->Need, learned + learned / 4));
        FTurn->Again = true;
        throw EXMLGiveWay{};
      }
      break;
    case TXMLMemoryBudget::TGrowth::Refused:
      break;
  }
  throw EXMLError(kXMLTooLarge);
}

void TXMLMemoryBound::TakeShared(std::size_t n) {
  if (FBudget && n > FReserved - FShared) GrowBy(n - (FReserved - FShared));
  FShared += n;
  FSharedPeak = std::max(FSharedPeak, FShared);
}

void TXMLMemoryBound::GiveShared(std::size_t n) {
  // What the call used stays reserved for it until it ends or settles.
  FShared -= std::min(n, FShared);
}

void TXMLMemoryBound::Take(std::size_t n) {
  if (n > FLimit - FUsed) throw EXMLError(kXMLTooLarge);
  TakeShared(n);
  FUsed += n;
  FPeak = std::max(FPeak, FUsed);
}

void TXMLMemoryBound::Give(std::size_t n) {
  FUsed -= n;
  GiveShared(n);
}

void TXMLMemoryBound::Charge(std::size_t n) {
  if (tBound && n) tBound->TakeShared(n);
}

void TXMLMemoryBound::Discharge(std::size_t n) {
  if (tBound && n) tBound->GiveShared(n);
}

}  // namespace zv
