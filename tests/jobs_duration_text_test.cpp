// SPDX-License-Identifier: GPL-3.0-or-later
// The one duration format of both programs, and a time left that does not jump.

#include <gtest/gtest.h>

#include <cmath>

#include "jobs/duration_text.h"

namespace vexalon {
namespace {

TEST(DurationTextTest, TwoOrThreeFiguresAtEveryScale) {
  const struct {
    double Seconds;
    const char* Text;
  } cases[] = {
      {0, "0.00 s"},         {-3, "0.00 s"},      {NAN, "0.00 s"},       {0.05, "0.05 s"},
      {0.344, "0.34 s"},     {0.996, "1.0 s"},  // rounds up a tier
      {2.54, "2.5 s"},       {9.94, "9.9 s"},     {9.96, "10 s"},        {50.255, "50 s"},
      {59.6, "1 min 0 s"},   {78, "1 min 18 s"},  {125.4, "2 min 5 s"},  {3599.4, "59 min 59 s"},
      {3599.6, "1 h 0 min"}, {7500, "2 h 5 min"}, {90061, "25 h 1 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.Seconds), c.Text) << c.Seconds;
}

TEST(DurationTextTest, TheTimeLeftCountsDownAndFollowsNewEstimatesPartOfTheWay) {
  TimeLeftEstimate left;
  EXPECT_DOUBLE_EQ(left.Update(100, 0), 100);  // the first is taken as it is
  // The same estimate a second later: one second less.
  EXPECT_NEAR(left.Update(99, 1), 99, 1e-9);
  // A frame that took twice as long: the shown time moves, but not all the way.
  const double after = left.Update(200, 2);
  EXPECT_GT(after, 98);
  EXPECT_LT(after, 150);
  // Estimates that keep saying the same draw it in.
  double shown = after;
  for (int n = 3; n < 40; ++n) shown = left.Update(200 - (n - 2), n);
  EXPECT_NEAR(shown, 200 - 37, 1.0);
  // Past the estimate's end it stays at nothing, never below.
  EXPECT_GE(left.Update(-5, 400), 0);
  EXPECT_EQ(left.Update(0, 500), 0);
  left.Reset();
  EXPECT_DOUBLE_EQ(left.Update(7, 600), 7);
}

}  // namespace
}  // namespace vexalon
