// ============================================================================
//  z3d_test.cpp - the render library's class records
// ============================================================================
#include "z3d.h"

#include "zVisual.h"

#include <gtest/gtest.h>

namespace {

// Checks that the registered class lists make the visual and the decal findable by name, and that
// a decal can be made by name once zrenderDecalCreateHook supplies a maker. The stub here is what
// that hook returns; it answers with the decal's class record, so the made object can be traced
// back to it.
class zCTestDecal : public zCVisual {
public:
    zCClassDef* GetClassDef() const override { return zrenderDecalClassDef; }
    int         Render(zTRenderContext&) override { return 0; }
    zAABB3D     GetBBox3D() override { return zAABB3D{}; }
    zTEXT       GetVisualName() override { return zTEXT(); }
};

TEST(z3d, RegistersTheAbstractVisualAndTheDecalMadeByItsLayer)
{
    // Both registrations last for this scope, and render's ends before foundation's, because
    // locals are destroyed in reverse order.
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());

    zCClassDef* visual = zCClassDef::GetClassDefByName("zCVisual");
    ASSERT_NE(visual, nullptr);
    EXPECT_TRUE(visual->IsAbstract());
    EXPECT_EQ(visual->GetBaseClassName(), zTEXT("zCObject"));
    EXPECT_EQ(visual->GetClassVersion(), 0);

    zCClassDef* decal = zCClassDef::GetClassDefByName("zCDecal");
    ASSERT_EQ(decal, zrenderDecalClassDef);
    EXPECT_EQ(decal->GetBaseClassDef(), visual);
    EXPECT_FALSE(decal->IsAbstract());
    EXPECT_EQ(decal->GetClassVersion(), 0);

    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("zCDecal"), nullptr);      // no maker yet
    zrenderDecalCreateHook = []() -> zCObject* { return new zCTestDecal; };
    zCObject* made = zCClassDef::CreateNewInstanceByName("zCDecal");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassDef(), decal);
    delete made;
    // The hook is global and outlives this test, so it goes back to null.
    zrenderDecalCreateHook = nullptr;
}

} // namespace
