// ============================================================================
//  oEngineClasses_test.cpp - the visuals an archive names by class (a vob's
//  model or morph-mesh head) can be made by name once the engine is up, and
//  are gone again after its shut-down
// ============================================================================
#include "oGameShellTest.h"

#include "zModel.h"
#include "zMorphMesh.h"

namespace {

TEST_F(oGameShellTest, TheModelAndTheMorphMeshAreMadeByClassNameWhileTheEngineRuns)
{
    StartEngine();
    struct zTCase { const char* name; int kind; };
    for (const zTCase& c : { zTCase{ "zCModel", zVISUAL_KIND_MODEL }, zTCase{ "zCMorphMesh", zVISUAL_KIND_MORPHMESH } }) {
        SCOPED_TRACE(c.name);
        const zCClassDef* def = zCClassDef::GetClassDefByName(c.name);
        ASSERT_NE(def, nullptr);
        ASSERT_NE(def->GetBaseClassDef(), nullptr);
        EXPECT_EQ(def->GetBaseClassDef()->GetClassName(), "zCVisual");
        EXPECT_EQ(def->GetArchiveVersion(), 0);
        zCObject* object = zCClassDef::CreateNewInstanceByName(c.name);
        zCVisual* visual = dynamic_cast<zCVisual*>(object);
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(visual->visualKind, c.kind);
        EXPECT_EQ(visual->GetClassDef(), def);
        visual->Release();                                      // neither is counted: Release deletes
    }
    StopEngine();
    EXPECT_EQ(zCClassDef::GetClassDefByName("zCModel"), nullptr);
    EXPECT_EQ(zCClassDef::GetClassDefByName("zCMorphMesh"), nullptr);
}

}  // namespace
