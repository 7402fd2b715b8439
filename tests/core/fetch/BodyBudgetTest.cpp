#include "core/fetch/BodyBudget.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quellix {
namespace {

TEST(BodyBudgetTest, TakesUpToTheLimitAndNoMore) {
  BodyBudget budget(100);
  EXPECT_TRUE(budget.Take(60));
  EXPECT_FALSE(budget.Take(41));  // refused whole: nothing taken
  EXPECT_EQ(budget.Held(), 60u);
  EXPECT_TRUE(budget.Take(40));
  EXPECT_FALSE(budget.Take(1));
  budget.Give(60);
  EXPECT_TRUE(budget.Take(60));
  EXPECT_EQ(budget.Held(), 100u);
}

TEST(BodyBudgetTest, ThreadsTogetherNeverPassTheLimit) {
  BodyBudget budget(1000);
  std::vector<std::thread> threads;
  std::vector<int> taken(8, 0);
  for (std::size_t t = 0; t < taken.size(); ++t) {
    threads.emplace_back([&budget, &taken, t] {
      for (int i = 0; i < 1000; ++i) taken[t] += budget.Take(7) ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  int sum = 0;
  for (int n : taken) sum += n;
  EXPECT_EQ(sum, 1000 / 7);
  EXPECT_EQ(budget.Held(), static_cast<std::size_t>(sum) * 7);
}

}  // namespace
}  // namespace quellix
