#include <gtest/gtest.h>

#include "platform/TimerQueue.h"

namespace zentrove {

TEST(TimerQueue, PeriodicUntilKilledAndReplacedWhenSetAgain) {
    TimerQueue q;
    q.set(1, 20, 1000);
    q.set(2, 800, 1000);
    EXPECT_EQ(q.timeToNext(1000), 20u);
    EXPECT_FALSE(q.popDue(1019));
    EXPECT_EQ(q.popDue(1020), 1);
    EXPECT_EQ(q.timeToNext(1020), 20u);  // re-armed from when it fired
    q.kill(1);
    EXPECT_FALSE(q.armed(1));
    q.set(2, 800, 1500);  // re-arming replaces the old deadline of 1800
    EXPECT_FALSE(q.popDue(1800));
    EXPECT_EQ(q.popDue(2300), 2);
}

TEST(TimerQueue, LateTimersFireOnceEarliestFirstAcrossWrap) {
    TimerQueue q;
    const std::uint32_t start = 0xFFFFFFF0u;  // deadlines wrap past 2^32
    q.set(3, 20, start);
    q.set(1, 20, start);
    q.set(2, 10, start);
    const std::uint32_t late = start + 500;
    EXPECT_EQ(q.popDue(late), 2);
    EXPECT_EQ(q.popDue(late), 3);  // same deadline as 1: the one set first
    EXPECT_EQ(q.popDue(late), 1);
    EXPECT_FALSE(q.popDue(late));  // one firing each, however late
}

}  // namespace zentrove
