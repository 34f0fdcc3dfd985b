#include "mfc/CObject.h"
#include "mfc/CString.h"

#include <gtest/gtest.h>

#include <memory>

namespace zvtest
{

class CObjectTestBase : public CObject
{
    DECLARE_DYNAMIC(CObjectTestBase)
};
IMPLEMENT_DYNAMIC(CObjectTestBase, CObject)

class CObjectTestMade : public CObjectTestBase
{
    DECLARE_DYNCREATE(CObjectTestMade)
};
IMPLEMENT_DYNCREATE(CObjectTestMade, CObjectTestBase)

class CObjectTestStored : public CObjectTestMade
{
    DECLARE_SERIAL(CObjectTestStored)
};
IMPLEMENT_SERIAL(CObjectTestStored, CObjectTestMade, 3)

class CObjectTestSibling : public CObject
{
    DECLARE_DYNCREATE(CObjectTestSibling)
};
IMPLEMENT_DYNCREATE(CObjectTestSibling, CObject)

} // namespace zvtest

namespace
{

using namespace zvtest;

TEST(CObject, IsKindOfFollowsTheBaseChain)
{
    const CObjectTestStored stored;
    struct Case
    {
        const char* name;
        const CObject& object;
        CRuntimeClass* pClass;
        bool expected;
    };
    const CObjectTestMade made;
    const Case cases[] = {
        {"own class", stored, RUNTIME_CLASS(CObjectTestStored), true},
        {"direct base", stored, RUNTIME_CLASS(CObjectTestMade), true},
        {"indirect base", stored, RUNTIME_CLASS(CObjectTestBase), true},
        {"root", stored, RUNTIME_CLASS(CObject), true},
        {"derived is not a base's kind", made, RUNTIME_CLASS(CObjectTestStored), false},
        {"sibling", made, RUNTIME_CLASS(CObjectTestSibling), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object.IsKindOf(c.pClass) != FALSE, c.expected);
    }
    EXPECT_EQ(stored.GetRuntimeClass(), RUNTIME_CLASS(CObjectTestStored));
    EXPECT_STREQ(stored.GetRuntimeClass()->m_lpszClassName, "CObjectTestStored");
    EXPECT_EQ(RUNTIME_CLASS(CObjectTestStored)->m_wSchema, 3u);
    EXPECT_TRUE(stored.IsSerializable());
    EXPECT_FALSE(made.IsSerializable());
}

TEST(CObject, CreationByClassName)
{
    struct Case
    {
        const char* name;
        const char* className;
        CRuntimeClass* expectedClass; // null: no object
    };
    const Case cases[] = {
        {"dyncreate class", "CObjectTestMade", RUNTIME_CLASS(CObjectTestMade)},
        {"serial class", "CObjectTestStored", RUNTIME_CLASS(CObjectTestStored)},
        {"dynamic class has no creator", "CObjectTestBase", nullptr},
        {"unknown name", "CObjectTestNone", nullptr},
        {"names are case-sensitive", "cobjecttestmade", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CObject> byNarrow(CRuntimeClass::CreateObject(c.className));
        std::unique_ptr<CObject> byWide(CRuntimeClass::CreateObject(CString(c.className).GetString()));
        EXPECT_EQ(byNarrow ? byNarrow->GetRuntimeClass() : nullptr, c.expectedClass);
        EXPECT_EQ(byWide ? byWide->GetRuntimeClass() : nullptr, c.expectedClass);
    }
    EXPECT_EQ(CRuntimeClass::FromName("CObjectTestBase"), RUNTIME_CLASS(CObjectTestBase));
    EXPECT_EQ(CRuntimeClass::FromName(static_cast<const char*>(nullptr)), nullptr);
}

} // namespace
