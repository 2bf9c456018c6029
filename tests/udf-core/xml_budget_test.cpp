// Calls that share one memory budget are served in turn: they wait for what
// others hold instead of failing, and the budget never hands out more than it has.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/xml_budget.h"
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
// The later starts again with at least what it had reached (what it held and
// asked for) and at most a quarter more, never more than a call may hold; the
// earlier goes on in its first start, and neither gives way again. A small
// call running beside them throughout changes nothing: it could give back
// nothing they wait for.
TEST(XMLBudget, TwoGrowingCallsAreBothAnswered) {
  const struct {
    std::size_t limit, kept, guess, reach;
    bool smallBeside;
  } cases[] = {
      {100, 0, 40, 90, false},        // a quarter more would pass the limit
      {100, 3, 40, 90, true},
      {3200, 100, 1200, 2000, true},  // the big calls' share runs out first
      {10000, 0, 4500, 6000, false},  // a quarter more fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << (c.smallBeside ? " beside a small call" : ""));
    TXMLMemoryBudget budget(c.limit, 20s, c.kept);
    TXMLCallTurn small;
    small.Need = c.limit / TXMLMemoryBudget::kSmallShare;
    if (c.smallBeside) {
      ASSERT_TRUE(budget.Enter(small));
    }
    std::atomic<int> stage{0};
    std::vector<std::size_t> firstStarts, secondStarts;  // the reservation of each start
    auto call = [&](std::vector<std::size_t>& starts, bool second) {
      return ErrorOf([&] {
        RunInBudget(&budget, c.guess, [&] {
          TXMLMemoryBound* bound = TXMLMemoryBound::Current();
          starts.push_back(bound->Reserved());
          EXPECT_EQ(bound->Turn().Starts, starts.size());
          if (!second) {
            stage = 1;
            while (stage < 2) std::this_thread::sleep_for(1ms);
          } else {
            stage = 2;
            // Until the first waits to grow too, this one could still give back.
            std::this_thread::sleep_for(20ms);
          }
          TXMLMemoryCharge charge;
          charge.Hold(c.reach);
        });
      });
    };
    std::string firstError = "unset";
    std::thread first([&] { firstError = call(firstStarts, false); });
    while (stage < 1) std::this_thread::sleep_for(1ms);
    const std::string secondError = call(secondStarts, true);
    first.join();
    if (c.smallBeside) budget.Leave(small.Need, small);
    EXPECT_EQ(firstError, "(no error)");
    EXPECT_EQ(secondError, "(no error)");
    EXPECT_EQ(firstStarts, std::vector<std::size_t>{c.guess});
    ASSERT_EQ(secondStarts.size(), 2u);
    EXPECT_EQ(secondStarts[0], c.guess);
    EXPECT_GE(secondStarts[1], c.reach);
    EXPECT_LE(secondStarts[1], std::min(budget.CallLimit(), c.reach + c.reach / 4));
    EXPECT_EQ(budget.Used(), 0u);
    EXPECT_EQ(budget.BigUsed(), 0u);
    EXPECT_EQ(budget.Running(), 0u);
  }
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
      if (ok) budget.Leave(need, turn);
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
// only those that could never fit are refused, and nothing stays held. With a
// part kept for small calls, a few callers of small calls that fit in it
// together go in at once every time, beside big calls that come and grow.
TEST(XMLBudget, ManyCallsThatFitAloneAreAllAnswered) {
  constexpr std::size_t kLimit = 1000;
  for (const std::size_t kept : {std::size_t{0}, kLimit / TXMLMemoryBudget::kSmallShare}) {
    SCOPED_TRACE(kept);
    TXMLMemoryBudget budget(kLimit, 60s, kept);
    const std::size_t most = budget.CallLimit();
    std::atomic<std::size_t> held{0};
    std::atomic<std::size_t> peak{0};
    std::atomic<int> done{0}, refused{0}, doomed{0}, wrong{0}, smallWaits{0}, restartsOff{0};
    auto hold = [&](std::size_t n) {
      const std::size_t now = held += n;
      std::size_t m = peak;
      while (now > m && !peak.compare_exchange_weak(m, now)) {
      }
    };
    constexpr int kThreads = 24, kCalls = 150, kSmallThreads = 3;
    std::atomic<int> bigRunning{kThreads};
    std::vector<std::thread> calls;
    for (int t = 0; t < kThreads; ++t)
      calls.emplace_back([&, t] {
        std::mt19937 random(static_cast<unsigned>(t));
        for (int i = 0; i < kCalls; ++i) {
          // With a kept part, big from the start: the small callers alone share it.
          const std::size_t guess = (kept ? kept + 1 : 1) + random() % 400;
          // One call in twenty needs more than a call may hold.
          const bool fits = random() % 20 != 0;
          const std::size_t need = fits ? guess + random() % (most - guess + 1) : most + 1 + random() % 200;
          if (!fits) ++doomed;
          try {
            std::size_t asked = 0;  // by the growth that made it give way, at a new start
            RunInBudget(&budget, guess, [&] {
              // A new start reserves what the call had reached and at most a
              // quarter more; each start reaches a quarter more than the one
              // before, so a call starts a bounded number of times.
              TXMLMemoryBound* bound = TXMLMemoryBound::Current();
              const unsigned start = bound->Turn().Starts;
              const std::size_t reserved = bound->Reserved();
              if (start > 1 && (reserved < std::min(most, asked) || reserved > std::min(most, asked + asked / 4)))
                ++restartsOff;
              if (start > 2 + std::log(static_cast<double>(most) / guess) / std::log(1.25)) ++restartsOff;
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
                asked = next;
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
        --bigRunning;
      });
    // Small calls that never grow, as long as the others run.
    for (int t = 0; t < kSmallThreads; ++t)
      calls.emplace_back([&] {
        const std::size_t need = std::max<std::size_t>(1, kept / kSmallThreads);
        while (bigRunning > 0) {
          TXMLCallTurn turn;
          turn.Need = need;
          if (!budget.Enter(turn)) {
            ++wrong;
            continue;
          }
          hold(need);
          std::this_thread::yield();
          held -= need;
          budget.Leave(need, turn);
          // A call takes a place in line only when it waits.
          smallWaits += turn.Ticket != 0;
        }
      });
    for (auto& t : calls) t.join();
    EXPECT_LE(peak.load(), kLimit);
    EXPECT_EQ(done + refused, kThreads * kCalls);
    EXPECT_EQ(refused.load(), doomed.load());
    EXPECT_EQ(wrong, 0) << done << " answered, " << refused << " refused, " << doomed << " could never fit";
    EXPECT_EQ(restartsOff, 0);
    if (kept) {
      EXPECT_EQ(smallWaits, 0);
    }
    EXPECT_EQ(budget.Used(), 0u);
    EXPECT_EQ(budget.BigUsed(), 0u);
    EXPECT_EQ(budget.Running(), 0u);
    EXPECT_EQ(budget.Waiting(), 0u);
  }
}

// With a part kept for small calls, big calls hold at most the rest however
// long they run: a small call goes in at once past a big one that waits (it
// never takes a place in line) while the small calls running fit in the kept
// part together, and in turn once they do not; a big call that asks for more
// than the rest could never fit.
TEST(XMLBudget, SmallCallsGoInAtOnceWhileBigOnesHoldAllTheyMay) {
  TXMLMemoryBudget budget(3200, 60s, 100);
  ASSERT_EQ(budget.CallLimit(), 3100u);
  ASSERT_TRUE(budget.IsSmall(100));
  EXPECT_EQ(ErrorOf([&] { TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 3101); }), kXMLTooLarge);
  std::optional<TXMLMemoryBound> holder;
  holder.emplace(kXMLMaxCallMemory, &budget, 3000);
  EXPECT_EQ(ErrorOf([] { TXMLMemoryCharge c; c.Hold(3101); }), kXMLTooLarge);
  {
    TXMLMemoryCharge c;
    c.Hold(3100);
  }
  EXPECT_EQ(budget.BigUsed(), 3100u);
  std::atomic<bool> bigIn{false};
  std::thread big([&] {
    TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 1000);
    bigIn = true;
  });
  UntilWaiting(budget, 1);
  TXMLCallTurn smalls[3];
  for (int i = 0; i < 2; ++i) {
    smalls[i].Need = 50;
    EXPECT_TRUE(budget.Enter(smalls[i]));
    EXPECT_EQ(smalls[i].Ticket, 0u) << i;
  }
  EXPECT_EQ(budget.Used(), 3200u);
  std::atomic<bool> thirdIn{false};
  std::thread third([&] {
    smalls[2].Need = 50;
    thirdIn = budget.Enter(smalls[2]);
  });
  UntilWaiting(budget, 2);
  EXPECT_FALSE(thirdIn);
  budget.Leave(50, smalls[0]);
  third.join();
  EXPECT_TRUE(thirdIn);
  EXPECT_NE(smalls[2].Ticket, 0u);
  EXPECT_EQ(budget.Waiting(), 1u);
  EXPECT_FALSE(bigIn);
  budget.Leave(50, smalls[1]);
  budget.Leave(50, smalls[2]);
  holder.reset();
  big.join();
  EXPECT_TRUE(bigIn);
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(budget.BigUsed(), 0u);
  EXPECT_EQ(budget.Running(), 0u);
}

// A small call that grows past the small share counts with the big ones from
// then on: it does not grow into the kept part, though that is free, but
// waits for the big call that holds the rest.
TEST(XMLBudget, ASmallCallThatGrowsBigCountsWithTheBigOnes) {
  TXMLMemoryBudget budget(3200, 60s, 100);
  std::optional<TXMLMemoryBound> holder;
  holder.emplace(kXMLMaxCallMemory, &budget, 3000);
  std::atomic<bool> in{false}, grown{false};
  std::string error = "unset";
  std::thread call([&] {
    error = ErrorOf([&] {
      RunInBudget(&budget, 50, [&] {
        in = true;
        TXMLMemoryCharge c;
        c.Hold(150);
        grown = true;
      });
    });
  });
  while (!in) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(grown);
  EXPECT_EQ(budget.Used(), 3050u);
  holder.reset();
  call.join();
  EXPECT_EQ(error, "(no error)");
  EXPECT_TRUE(grown);
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(budget.BigUsed(), 0u);
}

}  // namespace
}  // namespace zv
