// Calls that share one memory budget are served in turn: they wait for what
// others hold instead of failing, and the budget never hands out more than it has.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
// gives way (fails and gives its memory back), so the earlier one goes on
// instead of both waiting for each other.
TEST(XMLBudget, TwoGrowingCallsDoNotWaitForEachOther) {
  TXMLMemoryBudget budget(100, 60s);
  std::atomic<int> stage{0};
  std::string firstError = "unset", secondError = "unset";
  std::thread first([&] {
    firstError = ErrorOf([&] {
      TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 40);
      stage = 1;
      while (stage < 2) std::this_thread::sleep_for(1ms);
      TXMLMemoryCharge c;
      c.Hold(90);
    });
  });
  while (stage < 1) std::this_thread::sleep_for(1ms);
  secondError = ErrorOf([&] {
    TXMLMemoryBound b(kXMLMaxCallMemory, &budget, 40);
    stage = 2;
    // Until the first waits to grow too, this one could still give back.
    std::this_thread::sleep_for(20ms);
    TXMLMemoryCharge c;
    c.Hold(90);
  });
  first.join();
  EXPECT_EQ(firstError, "(no error)");
  EXPECT_EQ(secondError, "XML document is too large");
  EXPECT_EQ(budget.Used(), 0u);
}

// Many calls at once, each entering with a guess and growing past it: what
// the calls hold together never passes the limit, nobody waits for good, and
// every call that fails was one that had to give way.
TEST(XMLBudget, ManyCallsNeverHoldMoreThanTheLimit) {
  constexpr std::size_t kLimit = 1000;
  TXMLMemoryBudget budget(kLimit, 60s);
  std::atomic<std::size_t> held{0};
  std::atomic<std::size_t> most{0};
  std::atomic<int> done{0}, refused{0};
  auto hold = [&](std::size_t n) {
    const std::size_t now = held += n;
    std::size_t m = most;
    while (now > m && !most.compare_exchange_weak(m, now)) {
    }
  };
  std::vector<std::thread> calls;
  for (int t = 0; t < 16; ++t)
    calls.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int i = 0; i < 200; ++i) {
        const std::size_t guess = 50 + random() % 300;
        const std::size_t need = guess + random() % 200;
        try {
          TXMLMemoryBound bound(kXMLMaxCallMemory, &budget, guess);
          // What the call holds is counted off before its bound gives it back.
          std::size_t mine = 0;
          struct TOff {
            std::atomic<std::size_t>& held;
            std::size_t& mine;
            ~TOff() { held -= mine; }
          } off{held, mine};
          TXMLMemoryCharge c;
          for (std::size_t step = guess / 2; mine < need; step += 50) {
            const std::size_t next = std::min(need, mine + step);
            c.Hold(next);
            hold(next - mine);
            mine = next;
            std::this_thread::yield();
          }
          ++done;
        } catch (const EXMLError&) {
          ++refused;
        }
      }
    });
  for (auto& t : calls) t.join();
  EXPECT_LE(most.load(), kLimit);
  EXPECT_EQ(done + refused, 16 * 200);
  EXPECT_GT(done, 16 * 200 / 2) << refused << " refused";
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(budget.Running(), 0u);
}

}  // namespace
}  // namespace zv
