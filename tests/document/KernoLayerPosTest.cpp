#include "DocumentTestSupport.h"

#include "document/KernoLayerPos.h"
#include "win/WinUser.h"

#include <map>

TEST(KernoLayerPosTest, AbsolutePositionsFollowTheParentChain)
{
    KernoLayerPos root(POINT{10, 5});
    KernoLayerPos mid(&root, POINT{3, 4});
    KernoLayerPos leaf(&mid, POINT{0, 0});
    leaf.SetAbsolutePosition(POINT{20, 20});
    EXPECT_EQ(leaf.GetOffset().x, 7);
    EXPECT_EQ(leaf.GetOffset().y, 11);
    EXPECT_EQ(leaf.GetAbsolutePosition().x, 20);

    EXPECT_TRUE(KernoLayerPos::IsSelfOrAncestor(&leaf, &root));
    EXPECT_TRUE(KernoLayerPos::IsSelfOrAncestor(&leaf, &leaf));
    EXPECT_FALSE(KernoLayerPos::IsSelfOrAncestor(&root, &leaf));
    EXPECT_FALSE(KernoLayerPos::IsSelfOrAncestor(&leaf, nullptr));

    KernoLayerPos copy(POINT{0, 0});
    copy.CopyPosition(leaf);
    EXPECT_EQ(copy.GetParent(), &mid);
    copy.ForgetParent(&root);
    EXPECT_EQ(copy.GetParent(), &mid);
    copy.ForgetParent(&mid);
    EXPECT_EQ(copy.GetParent(), nullptr);
}

namespace
{
class FakeWindows : public ILayerWindowSystem
{
public:
    bool GetScreenRect(void* window, RECT& rect) override
    {
        auto it = rects.find(window);
        if (it == rects.end())
            return false;
        rect = it->second;
        return true;
    }
    std::vector<void*> ChildWindows(void*) override { return children; }
    void* BeginDeferredMoves(int) override { return &batches; }
    void* DeferMove(void* batch, void* window, int x, int y, unsigned flags) override
    {
        moves.push_back({window, x, y, flags});
        return batch;
    }
    void EndDeferredMoves(void*) override { ++batches; }

    struct Move
    {
        void* window;
        int x, y;
        unsigned flags;
    };
    std::map<void*, RECT> rects;
    std::vector<void*> children;
    std::vector<Move> moves;
    int batches = 0;
};
} // namespace

TEST(KernoLayerPosTest, ChildWindowsOfTheMovingSubtreeMoveInOneBatch)
{
    FakeWindows windows;
    KernoLayerPos::SetWindowSystem(&windows);
    int view = 0, inside = 0, outside = 0, unregistered = 0;
    windows.rects[&view] = RECT{100, 100, 400, 400};
    windows.rects[&inside] = RECT{110, 120, 150, 140};
    windows.rects[&outside] = RECT{200, 200, 220, 220};
    windows.rects[&unregistered] = RECT{0, 0, 1, 1};
    windows.children = {&inside, &outside, &unregistered};

    KernoLayerPos root(POINT{0, 0});
    KernoLayerPos moving(&root, POINT{5, 5});
    KernoLayerPos control(&moving, POINT{1, 1});
    KernoLayerPos other(&root, POINT{50, 50});
    KernoLayerPos::RegisterWindow(&inside, &control);
    KernoLayerPos::RegisterWindow(&outside, &other);

    MoveChildWindows(&moving, &view, POINT{0, 0}, true);
    EXPECT_EQ(windows.batches, 0) << "(0, 0) moves nothing";

    MoveChildWindows(&moving, &view, POINT{130, 90}, false);
    EXPECT_EQ(windows.batches, 1);
    ASSERT_EQ(windows.moves.size(), 1u);
    EXPECT_EQ(windows.moves[0].window, &inside);
    EXPECT_EQ(windows.moves[0].x, 140);
    EXPECT_EQ(windows.moves[0].y, 110);
    EXPECT_EQ(windows.moves[0].flags, unsigned(SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW));

    KernoLayerPos::UnregisterWindow(&inside);
    KernoLayerPos::UnregisterWindow(&outside);
    KernoLayerPos::SetWindowSystem(nullptr);
}
