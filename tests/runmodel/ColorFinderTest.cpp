#include "RunTreeBuilder.h"

#include "runmodel/ColorFinder.h"

namespace
{
struct Collect : ColorFinderObserver
{
    bool OnColor(const char16_t* text) override
    {
        colors += zvtest::U8(text) + " ";
        return stopAt && colors.find(stopAt) != std::string::npos;
    }
    std::string colors;
    const char* stopAt = nullptr;
};
} // namespace

class ColorFinderTest : public zvtest::RunTreeTest
{
};

TEST_F(ColorFinderTest, ReportsColourAttributesOfTheirTagsOnly)
{
    Build("BODY{BGCOLOR=#fff;TEXT=black;id=x}(TABLE{BORDERCOLOR=red}(TR(TD{COLOR=blue}(FONT{COLOR=green}))) "
          "PARAM{name=bgcolor;VALUE=navy}/ DIV{BGCOLOR=ignored})");
    Collect observer;
    ColorFinder finder(&observer);
    ::Run* body = Nth(0);
    EXPECT_EQ(finder.FindInRange(RunRange(body, 0, body, -1, 2)), 0);
    EXPECT_EQ(observer.colors, "#fff black red green navy ");
}

TEST_F(ColorFinderTest, ObserverStopsTheWalk)
{
    Build("FONT{COLOR=a}(FONT{COLOR=b}(FONT{COLOR=c}))");
    Collect observer;
    observer.stopAt = "b";
    ColorFinder finder(&observer);
    EXPECT_EQ(finder.FindInRange(RunRange(Nth(0), 0, Nth(0), -1, 2)), 2);
    EXPECT_EQ(observer.colors, "a b ");
    EXPECT_EQ(finder.GetCurrentRun(), Nth(1));
}
