// ============================================================================
//  zAIPlayer_test.cpp - the movement AI's configuration and binding
// ============================================================================
#include "zAIPlayer.h"
#include "zModel.h"
#include "zSimPlayer.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

// Binds the AI to models of two sizes and checks that its step, wade and swim limits scale
// together: the figures fit height plus 1.6 times width over 280, so 180 by 60 gives 276 / 280 and
// a step of 69.
TEST(zCAIPlayerConfig, SizeFactorFromTheModelBox)
{
    zCWorldTestClasses classes;
    struct { float h, w, step, wade, swim; } cases[] = {
        { 200, 50, 70.0f, 50.0f, 151.0f },
        { 180, 60, 70.0f * 276.0f / 280.0f, 50.0f * 276.0f / 280.0f, 151.0f * 276.0f / 280.0f },
    };
    for (const auto& c : cases) {
        zCVob vob;
        zCModel* model = new zCModel;
        model->bbox3D = zAABB3D{ zVEC3(-c.w / 2, -c.h / 2, -c.w / 2), zVEC3(c.w / 2, c.h / 2, c.w / 2) };
        vob.SetVisual(model);
        zCAIPlayer ai;
        // The model box must be set by now, as the limits are taken from it here. The mass stays
        // 80 for either size.
        ai.SetVob(&vob);
        EXPECT_FLOAT_EQ(ai.stepHeight, c.step) << c.h;
        EXPECT_FLOAT_EQ(ai.wadeDepth, c.wade) << c.h;
        EXPECT_FLOAT_EQ(ai.swimDepth, c.swim) << c.h;
        EXPECT_FLOAT_EQ(vob.rigidBody->mass, 80.0f);
    }
}
