// The history's bookkeeping: which step undo and redo take, and the budget.
#include "app/EditHistory.h"
#include "image/DibPtr.h"
#include "image/RotateDib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A picture of 100 x 100 x 3 bytes and change.
HDIB Picture() {
    return CreateDib(24, 100, 100);
}

std::string UndoName(const CEditHistory& h) {
    auto step = h.NextUndo();
    return step ? step->name : "-";
}

TEST(EditHistoryTest, TurnsUndoByTheInverseTurn) {
    const int pairs[][2] = {{ROTATE_CW90, ROTATE_CCW90},
                            {ROTATE_CCW90, ROTATE_CW90},
                            {FLIP_TOP_BOTTOM, FLIP_TOP_BOTTOM},
                            {MIRROR_LEFT_RIGHT, MIRROR_LEFT_RIGHT}};
    for (const auto& p : pairs)
        EXPECT_EQ(InverseTurn(p[0]), p[1]) << p[0];
}

TEST(EditHistoryTest, UndoAndRedoWalkTheStepsAndANewStepDropsTheRedo) {
    CEditHistory h;
    h.Push("a", ROTATE_CW90);
    h.Push("b", FLIP_TOP_BOTTOM);
    EXPECT_EQ(h.TakeUndo()->name, "b");
    EXPECT_EQ(UndoName(h), "a");
    EXPECT_EQ(h.NextRedo()->name, "b");
    EXPECT_EQ(h.TakeUndo()->name, "a");
    EXPECT_EQ(h.TakeUndo(), nullptr);
    EXPECT_EQ(h.TakeRedo()->name, "a");
    EXPECT_EQ(h.RedoCount(), 1u);
    h.Push("c", ROTATE_CCW90);
    EXPECT_EQ(h.RedoCount(), 0u);
    EXPECT_EQ(h.TakeRedo(), nullptr);
    EXPECT_EQ(UndoName(h), "c");
}

// Room for two pictures: a third drops the oldest steps, turns below it too;
// a picture the budget cannot hold at all is not kept and its step goes.
TEST(EditHistoryTest, TheBudgetDropsTheOldestSteps) {
    DibPtr probe(Picture());
    const size_t one = DibBlockSize(probe.get());
    CEditHistory h(2 * one + one / 2);
    h.Push("turn", ROTATE_CW90);
    h.Keep(h.Push("first"), Picture());
    h.Keep(h.Push("second"), Picture());
    EXPECT_EQ(h.UndoCount(), 3u);
    h.KeepCopyOf(h.Push("third"), probe.get());
    EXPECT_EQ(h.UndoCount(), 2u);
    EXPECT_EQ(h.HeldBytes(), 2 * one);
    EXPECT_EQ(h.TakeUndo()->name, "third");
    EXPECT_EQ(h.TakeUndo()->name, "second");
    EXPECT_EQ(h.TakeUndo(), nullptr);

    CEditHistory small(one / 2);
    small.Push("turn", ROTATE_CW90);
    small.Keep(small.Push("big"), Picture());
    EXPECT_EQ(small.UndoCount(), 0u);
    EXPECT_EQ(small.HeldBytes(), 0u);
}

// The picture a running step is making counts before it exists: making room
// for it drops the oldest steps, not the copy the step then keeps, and a
// budget too small for both keeps the step's copy all the same.
TEST(EditHistoryTest, AReserveCountsAgainstTheBudgetWhileAStepRuns) {
    DibPtr probe(Picture());
    const size_t one = DibBlockSize(probe.get());
    CEditHistory h(2 * one + one / 2);
    h.Keep(h.Push("first"), Picture());
    h.Keep(h.Push("second"), Picture());
    auto open = h.Push("open");
    h.Reserve(open, one);
    EXPECT_EQ(h.UndoCount(), 2u);
    EXPECT_EQ(h.HeldBytes(), 2 * one);
    h.KeepCopyOf(open, probe.get());
    EXPECT_EQ(h.UndoCount(), 1u);
    EXPECT_EQ(h.HeldBytes(), 2 * one);
    h.EndReserve(one);
    EXPECT_EQ(h.HeldBytes(), one);
    EXPECT_EQ(UndoName(h), "open");

    CEditHistory small(one + one / 2);
    auto paste = small.Push("paste");
    small.Reserve(paste, one);
    small.KeepCopyOf(paste, probe.get());
    small.EndReserve(one);
    EXPECT_EQ(small.UndoCount(), 1u);
    EXPECT_EQ(small.HeldBytes(), one);
}

// A step dropped from the redo side by a new step still gives back its
// picture to the undo already asked for, and keeps nothing afterwards.
TEST(EditHistoryTest, AnUnlistedStepStillGivesBackItsPicture) {
    CEditHistory h;
    auto step = h.Push("paste");
    HDIB kept = Picture();
    h.Keep(step, kept);
    ASSERT_EQ(h.TakeUndo(), step);
    h.Push("turn", ROTATE_CW90);
    EXPECT_EQ(h.HeldBytes(), 0u);
    HDIB back = h.Take(step);
    EXPECT_EQ(back, kept);
    DibPtr current(Picture());
    h.KeepCopyOf(step, current.get());
    EXPECT_EQ(h.Take(step), nullptr);
    FreeDib(back);
}

TEST(EditHistoryTest, ForgetRemovesAStepWhereverItIs) {
    CEditHistory h;
    auto a = h.Push("a", ROTATE_CW90);
    auto b = h.Push("b", ROTATE_CW90);
    h.Push("c", ROTATE_CW90);
    h.TakeUndo();
    h.Forget(a);
    EXPECT_EQ(h.UndoCount(), 1u);
    EXPECT_EQ(h.RedoCount(), 1u);
    EXPECT_EQ(UndoName(h), "b");
    h.Forget(b);
    EXPECT_EQ(h.NextUndo(), nullptr);
    EXPECT_EQ(h.NextRedo()->name, "c");
}

} // namespace
