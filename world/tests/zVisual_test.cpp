// ============================================================================
//  zVisual_test.cpp - the visual base class: defaults and level of detail
// ============================================================================
#include "zVisual.h"

#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Tests how a visual picks a level of detail by distance, and the answers of the base class where
// nothing is overridden. SelectLOD follows nextLODVisual until a level's far distance covers the
// given one, then derives the opacity from that level's own near and far limits. The fixture only
// holds the class registration that the visuals rely on.
class zVisual : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
};

TEST_F(zVisual, SelectLODFadesBetweenNearAndFarAndEndsBeyondTheChain)
{
    struct Case { float distance; bool drawn; float alpha; };
    // Between the limits the opacity is (far - distance) / (far - near): at 3500 that is (4000 -
    // 3500) / 1000 = 0.5.
    const Case cases[] = {
        { 0.0f,    true,  1.0f },
        { 3000.0f, true,  1.0f },               // at the near limit: still opaque
        { 3500.0f, true,  0.5f },
        { 4000.0f, true,  0.0f },               // at the far limit: still selected
        { 4000.5f, false, -7.0f },              // beyond it: nothing, opacity untouched
    };
    zCTestVisual visual(zVISUAL_KIND_MESH, zMakeBox(1.0f, 1.0f, 1.0f));
    for (const Case& c : cases) {
        zCVisual* selected = &visual;
        // A value no fade can produce, so an output left alone is told apart from one set to 0.
        float alpha = -7.0f;
        visual.SelectLOD(c.distance, selected, alpha);
        EXPECT_EQ(selected, c.drawn ? &visual : nullptr) << c.distance;
        EXPECT_FLOAT_EQ(alpha, c.alpha) << c.distance;
    }
}

TEST_F(zVisual, SelectLODWalksTheChainAndUsesTheChosenLevelsLimits)
{
    zCTestVisual coarse(zVISUAL_KIND_MESH, zMakeBox(1.0f, 1.0f, 1.0f));
    zCTestVisual fine(zVISUAL_KIND_MESH, zMakeBox(1.0f, 1.0f, 1.0f));
    fine.lodFarDistance = 1000.0f;
    fine.lodNearFadeOutDistance = 500.0f;
    fine.nextLODVisual = &coarse;

    struct Case { float distance; zCVisual* selected; float alpha; };
    // The coarse level keeps the default limits of 3000 and 4000. So 750 gives (1000 - 750) / 500
    // = 0.5 on the fine level, 2000 passes to the coarse one at full opacity, and 5000 lies beyond
    // both and leaves the opacity at its starting 0.25.
    const Case cases[] = {
        { 750.0f,  &fine,   0.5f },
        { 1000.0f, &fine,   0.0f },
        { 2000.0f, &coarse, 1.0f },
        { 3500.0f, &coarse, 0.5f },
        { 5000.0f, nullptr, 0.25f },
    };
    for (const Case& c : cases) {
        zCVisual* selected = &fine;
        float alpha = 0.25f;
        fine.SelectLOD(c.distance, selected, alpha);
        EXPECT_EQ(selected, c.selected) << c.distance;
        EXPECT_FLOAT_EQ(alpha, c.alpha) << c.distance;
    }

    // Near and far equal: the fade never divides by zero.
    fine.lodNearFadeOutDistance = 1000.0f;
    // Both outputs start with the wrong answer, so SelectLOD has to write them.
    zCVisual* selected = nullptr;
    float alpha = 0.0f;
    fine.SelectLOD(1000.0f, selected, alpha);
    EXPECT_EQ(selected, &fine);
    EXPECT_EQ(alpha, 1.0f);
}

TEST_F(zVisual, BaseSlotsAnswerTheirDefaults)
{
    zCTestVisual other(zVISUAL_KIND_MODEL, zMakeBox(1.0f, 1.0f, 1.0f));
    // Counted after `other` exists and before the inner visual does. The same count after the
    // block shows that destroying the visual did not take its next level with it.
    const int alive = zCTestVisual::alive;
    {
        zCTestVisual visual(zVISUAL_KIND_DECAL, zMakeBox(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(visual.nextLODVisual, nullptr);
        EXPECT_EQ(visual.lodFarDistance, 4000.0f);
        EXPECT_EQ(visual.lodNearFadeOutDistance, 3000.0f);
        EXPECT_EQ(visual.visualKind, zVISUAL_KIND_DECAL);
        // The qualified call runs the base version, whatever the test class overrides.
        EXPECT_TRUE(visual.zCVisual::HasLocalBBox());
        EXPECT_EQ(visual.GetOBBox3D(), nullptr);
        EXPECT_FALSE(visual.IsFinished());
        EXPECT_TRUE(visual.CanTestVisibility());
        EXPECT_EQ(visual.GetPropertyText(), "");
        EXPECT_EQ(visual.GetRefCtr(), 0);
        EXPECT_EQ(visual.GetClassDef(), zCVisual::classDef);
        visual.nextLODVisual = &other;                          // not owned
    }
    EXPECT_EQ(zCTestVisual::alive, alive);
}

TEST_F(zVisual, IsRegisteredAbstractUnderTheRoot)
{
    ASSERT_NE(zCVisual::classDef, nullptr);
    EXPECT_EQ(zCVisual::classDef->GetBaseClassDef(), zCObject::classDef);
    EXPECT_EQ(zCVisual::classDef->GetClassVersion(), 0);
    EXPECT_TRUE(zCVisual::classDef->IsAbstract());
    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("zCVisual"), nullptr);
}

} // namespace
