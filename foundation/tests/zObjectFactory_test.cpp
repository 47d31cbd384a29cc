// ============================================================================
//  zObjectFactory_test.cpp - plain and virtual-file-system factories
// ============================================================================
#include "zObjectFactory.h"

#include "zDisk_File.h"
#include "zDisk_Vdfs.h"
#include "zEventManager.h"

#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The foundation's classes, the factory's record among them.
class zObjectFactory : public ::testing::Test {
protected:
    void SetUp() override { foundation.emplace(zGetFoundationClassList()); }
    void TearDown() override { foundation.reset(); }
    // Optional, so that the classes are registered in SetUp and unregistered in TearDown rather
    // than with the fixture object's own lifetime.
    std::optional<zCClassRegistration> foundation;
};

TEST_F(zObjectFactory, MakesPlainFilesThenVirtualFileSystemFiles)
{
    zCObjectFactory plain;
    zCObjectFactoryVDFS vdfs;
    std::unique_ptr<zFILE> a(plain.CreateZFile("\\data\\x.tga"));
    std::unique_ptr<zFILE> b(vdfs.CreateZFile("\\data\\x.tga"));
    // This cast would also succeed for a class derived from zFILE_FILE, so the next check rules
    // out the virtual kind. The factory hands over ownership, hence the unique_ptr.
    EXPECT_NE(dynamic_cast<zFILE_FILE*>(a.get()), nullptr);
    EXPECT_EQ(dynamic_cast<zFILE_VDFS*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<zFILE_VDFS*>(b.get()), nullptr);
    for (zFILE* f : { a.get(), b.get() }) {
        EXPECT_EQ(f->GetPath(), "\\DATA\\X.TGA");
        EXPECT_FALSE(f->IsOpen());
    }
    EXPECT_EQ(a->GetSearchMode(), 0);
    EXPECT_EQ(b->GetSearchMode(), 3);

    std::unique_ptr<zFILE> empty(vdfs.CreateZFile(""));
    EXPECT_EQ(empty->GetPath(), "");
    EXPECT_EQ(empty->GetDir(), "");
    EXPECT_EQ(empty->GetName(), "");
    EXPECT_EQ(empty->GetExt(), "");
    EXPECT_EQ(empty->GetDrive(), "");
}

TEST_F(zObjectFactory, EventManagersKnowTheirHostVob)
{
    // An address with no object behind it. The test only compares it, so an event manager must not
    // touch its host while being created or destroyed.
    zCVob* host = reinterpret_cast<zCVob*>(0x1234);
    zCObjectFactory plain;
    zCObjectFactoryVDFS vdfs;
    std::unique_ptr<zCEventManager> a(plain.CreateEventManager(host));
    std::unique_ptr<zCEventManager> b(vdfs.CreateEventManager(nullptr));
    EXPECT_EQ(a->GetHostVob(), host);
    EXPECT_EQ(b->GetHostVob(), nullptr);
}

TEST_F(zObjectFactory, BothFactoriesAnswerWithTheOneClassRecord)
{
    zCObjectFactory plain;
    zCObjectFactoryVDFS vdfs;
    ASSERT_NE(plain.GetClassDef(), nullptr);
    EXPECT_EQ(plain.GetClassDef()->GetClassName(), "zCObjectFactory");
    EXPECT_EQ(plain.GetClassDef()->GetBaseClassName(), "zCObject");
    // The derived factory has no record of its own and answers with its base's. Creating by that
    // name therefore gives the plain factory, as the casts below confirm, so the virtual one has
    // to be constructed directly.
    EXPECT_EQ(vdfs.GetClassDef(), plain.GetClassDef());

    std::unique_ptr<zCObject> made(zCClassDef::CreateNewInstanceByName("zCObjectFactory"));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<zCObjectFactory*>(made.get()), nullptr);
    EXPECT_EQ(dynamic_cast<zCObjectFactoryVDFS*>(made.get()), nullptr);
}

} // namespace
