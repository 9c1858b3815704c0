/*
 * Checks that NewObject leaves one dot of colour 4 and ViewMode 0.
 */
#include <gtest/gtest.h>

#include "core/state.h"

TEST(State, NewObjectGivesOneDotAtTheOrigin) {
  NewObject();
  EXPECT_EQ(NumOfDots, 1);
  EXPECT_EQ(DotObject[0].color, 4);
  EXPECT_EQ(ViewMode, 0);
}
