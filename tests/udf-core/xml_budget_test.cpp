// Calls that share one memory budget are served in turn: they wait for what
// others hold instead of failing, and the budget never hands out more than it has.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/xmls.h"
#include "test_util.h"

namespace zv {
namespace {

using namespace std::chrono_literals;
using test::ErrorOf;

// Waits until the budget shows n callers waiting to enter (or gives up).
void UntilWaiting(const TXMLMemoryBudget& budget, std::size_t n) {
  for (int i = 0; i < 5000 && budget.Waiting() != n; ++i) std::this_thread::sleep_for(1ms);
}

TEST(XMLBudget, CallersEnterInTheOrderTheyCame) {
  TXMLMemoryBudget budget(100, 60s);
  std::mutex lock;
  std::vector<char> order;
  auto call = [&](char name, std::size_t need) {
    TXMLMemoryBound bound(kXMLMaxCallMemory, &budget, need);
    std::lock_guard g(lock);
    order.push_back(name);
  };
  std::vector<std::thread> calls;
  {
    TXMLMemoryBound first(kXMLMaxCallMemory, &budget, 50);
    // b needs more than is free; c would fit at once, but it came later and
    // would keep b out: it waits behind b.
    calls.emplace_back(call, 'b', 80);
    UntilWaiting(budget, 1);
    calls.emplace_back(call, 'c', 30);
    UntilWaiting(budget, 2);
    EXPECT_EQ(budget.Used(), 50u);
  }
  for (auto& t : calls) t.join();
  EXPECT_EQ(order, (std::vector<char>{'b', 'c'}));
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(budget.Running(), 0u);
}

TEST(XMLBudget, ACallThatCouldNeverFitFailsAtOnce) {
  TXMLMemoryBudget budget(100, 60s);
  EXPECT_EQ(ErrorOf([&] { TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 101); }), "XML document is too large");
  // Held by no call, so nothing would come back: no wait.
  ASSERT_TRUE(budget.TryTake(80));
  EXPECT_EQ(ErrorOf([&] { TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 30); }), "XML document is too large");
  {
    TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 20);
    EXPECT_EQ(ErrorOf([] { TXMLMemoryCharge c; c.Hold(21); }), "XML document is too large");
  }
  budget.Give(80);
  EXPECT_EQ(budget.Used(), 0u);
}

TEST(XMLBudget, AWaitThatRunsOutFailsHoldingNothing) {
  TXMLMemoryBudget budget(100, 20ms);
  TXMLMemoryBound holder(kXMLMaxCallMemory, &budget, 90);
  std::string error;
  std::thread late([&] { error = ErrorOf([&] { TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 20); }); });
  late.join();
  EXPECT_EQ(error, "XML document is too large");
  EXPECT_EQ(budget.Used(), 90u);
  EXPECT_EQ(budget.Waiting(), 0u);
}

// Two running calls that both need to grow past what is free: the later one
// gives way (gives its memory back and starts again ahead of the calls not
// yet in), so the earlier one goes on, and both are answered: each fits alone.
TEST(XMLBudget, TwoGrowingCallsAreBothAnswered) {
  TXMLMemoryBudget budget(100, 60s);
  std::atomic<int> stage{0};
  std::atomic<int> secondStarts{0};
  std::string firstError = "unset", secondError = "unset";
  std::thread first([&] {
    firstError = ErrorOf([&] {
      RunInBudget(&budget, 40, [&] {
        stage = 1;
        while (stage < 2) std::this_thread::sleep_for(1ms);
        TXMLMemoryCharge c;
        c.Hold(90);
      });
    });
  });
  while (stage < 1) std::this_thread::sleep_for(1ms);
  secondError = ErrorOf([&] {
    RunInBudget(&budget, 40, [&] {
      ++secondStarts;
      stage = 2;
      // Until the first waits to grow too, this one could still give back.
      std::this_thread::sleep_for(20ms);
      TXMLMemoryCharge c;
      c.Hold(90);
    });
  });
  first.join();
  EXPECT_EQ(firstError, "(no error)");
  EXPECT_EQ(secondError, "(no error)");
  EXPECT_EQ(secondStarts, 2);
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(budget.Running(), 0u);
}

// A bound made without a turn cannot start again: giving way fails it, with
// all it held given back.
TEST(XMLBudget, ABoundWithoutATurnThatGivesWayFails) {
  TXMLMemoryBudget budget(100, 60s);
  std::atomic<int> stage{0};
  std::string error = "unset";
  std::thread first([&] {
    TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 40);
    stage = 1;
    while (stage < 2) std::this_thread::sleep_for(1ms);
    TXMLMemoryCharge c;
    c.Hold(90);
  });
  while (stage < 1) std::this_thread::sleep_for(1ms);
  error = ErrorOf([&] {
    TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 40);
    stage = 2;
    std::this_thread::sleep_for(20ms);
    TXMLMemoryCharge c;
    c.Hold(90);
  });
  first.join();
  EXPECT_EQ(error, "XML document is too large");
  EXPECT_EQ(budget.Used(), 0u);
}

// A growth that could never fit (what the call holds and asks for is over the
// limit) is refused at once; it does not wait, so a sound call beside it is
// neither held up nor made to give way.
TEST(XMLBudget, AGrowthThatCouldNeverFitIsRefusedAtOnce) {
  TXMLMemoryBudget budget(100, 60s);
  std::atomic<bool> doomedDone{false}, soundGrew{false};
  std::atomic<int> stage{0};
  std::string soundError = "unset", doomedError = "unset";
  std::thread sound([&] {
    soundError = ErrorOf([&] {
      RunInBudget(&budget, 50, [&] {
        stage = 1;
        // Stays until the doomed call has its answer (or long enough that a
        // doomed call left waiting would have made this one give way).
        for (int i = 0; i < 5000 && !doomedDone; ++i) std::this_thread::sleep_for(1ms);
        soundGrew = true;
        TXMLMemoryCharge c;
        c.Hold(95);
      });
    });
  });
  while (stage < 1) std::this_thread::sleep_for(1ms);
  doomedError = ErrorOf([&] {
    RunInBudget(&budget, 10, [&] {
      TXMLMemoryCharge c;
      c.Hold(105);  // 10 held and 95 more: over the limit of 100
    });
  });
  const bool answeredWhileSoundRan = !soundGrew;
  doomedDone = true;
  sound.join();
  EXPECT_EQ(doomedError, "XML document is too large");
  EXPECT_TRUE(answeredWhileSoundRan);
  EXPECT_EQ(soundError, "(no error)");
  EXPECT_EQ(budget.Used(), 0u);
}

// A small call that fits in what is free passes a big one that waits, as long
// as the big one could not go on even without the small calls that passed:
// then they wait their turn too, and the big one goes on once they are gone.
TEST(XMLBudget, SmallCallsPassABigOneThatCouldNotGoOnAnyway) {
  TXMLMemoryBudget budget(3200, 60s);
  ASSERT_TRUE(budget.IsSmall(100));
  ASSERT_FALSE(budget.IsSmall(1000));
  std::optional<TXMLMemoryBound> holder;
  holder.emplace(kXMLMaxCallMemory, &budget, 2250);
  std::atomic<bool> bigIn{false};
  std::thread big([&] {
    TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 1000);
    bigIn = true;
  });
  UntilWaiting(budget, 1);
  // Five small calls pass (950 free, the big one needs 1000) and stay.
  std::atomic<int> smallIn{0};
  std::atomic<bool> smallGo{false};
  auto small = [&] {
    TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 100);
    ++smallIn;
    while (!smallGo) std::this_thread::sleep_for(1ms);
  };
  std::vector<std::thread> smalls;
  for (int i = 0; i < 5; ++i) {
    smalls.emplace_back(small);
    for (int k = 0; k < 5000 && smallIn == i; ++k) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(smallIn, 5);
  EXPECT_EQ(budget.Waiting(), 1u);
  // The holder gives 100 back: with the small calls gone the big one would
  // fit now, so a sixth small call waits though it fits in what is free.
  {
    TXMLMemoryCharge c;
    c.Hold(2250);
    c.Hold(2150);
    holder->Settle();
  }
  smalls.emplace_back(small);
  UntilWaiting(budget, 2);
  EXPECT_EQ(budget.Waiting(), 2u);
  EXPECT_EQ(smallIn, 5);
  EXPECT_FALSE(bigIn);
  smallGo = true;
  for (int k = 0; k < 5000 && !bigIn; ++k) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(bigIn);
  holder.reset();
  big.join();
  for (auto& t : smalls) t.join();
  EXPECT_EQ(smallIn, 6);
  EXPECT_EQ(budget.Used(), 0u);
}

// The wait of a call is bounded over all its waits, not each: a call that
// waited most of its bound to enter has only the rest of it to grow.
TEST(XMLBudget, TheWaitBoundIsPerCallNotPerWait) {
  TXMLMemoryBudget budget(100, 2000ms);
  std::optional<TXMLMemoryBound> holder;
  holder.emplace(kXMLMaxCallMemory, &budget, 90);
  std::atomic<bool> growing{false}, holderBack{false};
  std::string error = "unset";
  std::thread call([&] {
    error = ErrorOf([&] {
      RunInBudget(&budget, 20, [&] {
        while (!holderBack) std::this_thread::sleep_for(1ms);
        growing = true;
        TXMLMemoryCharge c;
        c.Hold(60);
      });
    });
  });
  UntilWaiting(budget, 1);
  std::this_thread::sleep_for(1800ms);
  // In with 20 after about 1.8 s of its 2 s; now it needs 40 more, and the
  // holder takes 50 of them for another second: past the call's bound.
  holder.reset();
  holder.emplace(kXMLMaxCallMemory, &budget, 50);
  holderBack = true;
  for (int i = 0; i < 5000 && !growing; ++i) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(1000ms);
  holder.reset();
  call.join();
  EXPECT_EQ(error, "XML document is too large");
  EXPECT_EQ(budget.Used(), 0u);
}

// A waiting call goes on as soon as what it needs comes back, not when its
// wait runs out: each case frees the memory one way, and the waiter must be
// in far sooner than its 60 s bound.
TEST(XMLBudget, AWaiterGoesOnSoonAfterItsMemoryComesBack) {
  enum Frees { Leaves, Settles, GivesBack, HeadRunsOut };
  for (Frees how : {Leaves, Settles, GivesBack, HeadRunsOut}) {
    SCOPED_TRACE(static_cast<int>(how));
    TXMLMemoryBudget budget(100, how == HeadRunsOut ? 1000ms : 60s);
    std::optional<TXMLMemoryBound> holder;
    holder.emplace(kXMLMaxCallMemory, &budget, 80);
    std::optional<TXMLMemoryCharge> charge;
    if (how == GivesBack) {
      charge.emplace();
      charge->Hold(75);  // held as used, within the reservation
    }
    std::thread head;
    if (how == HeadRunsOut) {
      // A call ahead that never fits while the holder stays: its wait runs
      // out, and the small one behind it must go on then.
      head = std::thread([&] {
        TXMLCallTurn turn;
        turn.Need = 90;
        budget.Enter(turn);
      });
      UntilWaiting(budget, 1);
      // Half its bound later: the head's wait runs out long before this one's.
      std::this_thread::sleep_for(500ms);
    }
    std::promise<bool> in;
    auto entered = in.get_future();
    const std::size_t need = how == HeadRunsOut ? 15 : 50;
    std::thread waiter([&] {
      TXMLCallTurn turn;
      turn.Need = need;
      const bool ok = budget.Enter(turn);
      in.set_value(ok);
      if (ok) budget.Leave(need);
    });
    UntilWaiting(budget, how == HeadRunsOut ? 2 : 1);
    switch (how) {
      case Leaves: holder.reset(); break;
      case Settles: holder->Settle(); break;
      case GivesBack: charge->Hold(0); holder->Settle(); break;
      case HeadRunsOut: break;
    }
    const bool soon = entered.wait_for(10s) == std::future_status::ready;
    // A waiter left waiting is let go, so that the test ends.
    if (!soon) budget.Close();
    waiter.join();
    ASSERT_TRUE(soon) << "the waiter was not let in when its memory came back";
    EXPECT_TRUE(entered.get());
    if (head.joinable()) head.join();
    charge.reset();
    holder.reset();
    EXPECT_EQ(budget.Used(), 0u);
  }
}

// A growth waits ahead of callers not yet in, and goes on as soon as a
// running call gives back what it needs.
TEST(XMLBudget, AGrowingCallGoesOnSoonAfterItsMemoryComesBack) {
  TXMLMemoryBudget budget(100, 60s);
  std::optional<TXMLMemoryBound> holder;
  holder.emplace(kXMLMaxCallMemory, &budget, 60);
  std::promise<void> grown;
  auto done = grown.get_future();
  std::atomic<bool> in{false};
  std::thread call([&] {
    ErrorOf([&] {
      RunInBudget(&budget, 30, [&] {
        in = true;
        TXMLMemoryCharge c;
        c.Hold(50);
        grown.set_value();
      });
    });
  });
  // The holder still runs, so the growth waits rather than gives way.
  EXPECT_NE(done.wait_for(100ms), std::future_status::ready);
  holder.reset();
  const bool soon = done.wait_for(10s) == std::future_status::ready;
  if (!soon) budget.Close();
  call.join();
  EXPECT_TRUE(soon) << "the growth was not let on when its memory came back";
  EXPECT_EQ(budget.Used(), 0u);
}

// Closing the budget (the process ends) wakes and refuses every waiter at once.
TEST(XMLBudget, ClosingRefusesTheWaitersAtOnce) {
  TXMLMemoryBudget budget(100, 60s);
  TXMLMemoryBound holder(kXMLMaxCallMemory, &budget, 90);
  std::promise<bool> answer;
  auto got = answer.get_future();
  std::thread waiter([&] {
    TXMLCallTurn turn;
    turn.Need = 50;
    answer.set_value(budget.Enter(turn));
  });
  UntilWaiting(budget, 1);
  budget.Close();
  ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(got.get());
  waiter.join();
  TXMLCallTurn late;
  late.Need = 50;
  EXPECT_FALSE(budget.Enter(late));
}

// Many calls at once on a small budget, each entering with a guess and
// growing past it at random: what the calls hold together never passes the
// limit, every call that fits alone is answered (none waits past its bound),
// only those that could never fit are refused, and nothing stays held.
TEST(XMLBudget, ManyCallsThatFitAloneAreAllAnswered) {
  constexpr std::size_t kLimit = 1000;
  TXMLMemoryBudget budget(kLimit, 60s);
  std::atomic<std::size_t> held{0};
  std::atomic<std::size_t> most{0};
  std::atomic<int> done{0}, refused{0}, doomed{0}, wrong{0};
  auto hold = [&](std::size_t n) {
    const std::size_t now = held += n;
    std::size_t m = most;
    while (now > m && !most.compare_exchange_weak(m, now)) {
    }
  };
  constexpr int kThreads = 24, kCalls = 150;
  std::vector<std::thread> calls;
  for (int t = 0; t < kThreads; ++t)
    calls.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int i = 0; i < kCalls; ++i) {
        const std::size_t guess = 1 + random() % 400;
        // One call in twenty needs more than the whole budget.
        const bool fits = random() % 20 != 0;
        const std::size_t need = fits ? guess + random() % (kLimit - guess + 1) : kLimit + 1 + random() % 200;
        if (!fits) ++doomed;
        try {
          RunInBudget(&budget, guess, [&] {
            // What the call holds is counted off before its bound gives it back.
            std::size_t mine = 0;
            struct TOff {
              std::atomic<std::size_t>& held;
              std::size_t& mine;
              ~TOff() { held -= mine; }
            } off{held, mine};
            TXMLMemoryCharge c;
            for (std::size_t step = 1 + random() % 100; mine < need; step += random() % 100) {
              const std::size_t next = std::min(need, mine + step);
              c.Hold(next);
              hold(next - mine);
              mine = next;
              std::this_thread::yield();
            }
          });
          ++done;
          if (!fits) ++wrong;
        } catch (const EXMLError& e) {
          ++refused;
          if (fits || e.Message() != kXMLTooLarge) ++wrong;
        }
      }
    });
  for (auto& t : calls) t.join();
  EXPECT_LE(most.load(), kLimit);
  EXPECT_EQ(done + refused, kThreads * kCalls);
  EXPECT_EQ(refused.load(), doomed.load());
  EXPECT_EQ(wrong, 0) << done << " answered, " << refused << " refused, " << doomed << " could never fit";
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(budget.Running(), 0u);
  EXPECT_EQ(budget.Waiting(), 0u);
}

}  // namespace
}  // namespace zv
