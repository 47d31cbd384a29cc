// ============================================================================
//  zConstants_test.cpp - the shared name and number constants
// ============================================================================
#include "zConstants.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <set>

namespace {

// Pins the shared names and numbers to literal values, so that a change of order, spelling or
// blanks in the tables fails here and not in code that relies on an index or an exact text.
TEST(SharedConstants, DirectoryKeysAreInEntryOrder)
{
    EXPECT_EQ(zDIR_KEY_NAMES[0], "SUBDIR_INTERN");
    EXPECT_EQ(zDIR_KEY_NAMES[7], "DIR_SCRIPTS");
    EXPECT_EQ(zDIR_KEY_NAMES[20], "DIR_SHARED");
    EXPECT_EQ(zDIR_KEY_NAMES[24], "DIR_COMPILED_TEXTURES");
    EXPECT_EQ(std::size(zDIR_KEY_NAMES), 25u);
    // A set drops duplicates, so 25 remaining names prove that no key occurs twice.
    std::set<std::string> unique(std::begin(zDIR_KEY_NAMES), std::end(zDIR_KEY_NAMES));
    EXPECT_EQ(unique.size(), 25u);
}

TEST(SharedConstants, ComposedNodeNamesHaveOneBlankAfterTheRoot)
{
    EXPECT_EQ(zMDL_NODE_NAME_ROOT, "BIP01");
    EXPECT_EQ(zMDL_NODE_NAME_R_HAND, "BIP01 R HAND");
    EXPECT_EQ(zMDL_NODE_NAME_L_HAND, "BIP01 L HAND");
    EXPECT_EQ(zMDL_NODE_NAME_R_FOOT, "BIP01 R FOOT");
    EXPECT_EQ(zMDL_NODE_NAME_L_FOOT, "BIP01 L FOOT");
    EXPECT_EQ(zMDL_NODE_NAME_HEAD, "BIP01 HEAD");
    // The suffixes carry their own leading blank and can be appended directly: "BIP01" and "
    // FOOTSTEPS" join to "BIP01 FOOTSTEPS".
    EXPECT_EQ(zMDL_NODE_SUFFIX_TOE, " TOE");
    EXPECT_EQ(zMDL_NODE_SUFFIX_FOOTSTEPS, " FOOTSTEPS");
}

TEST(SharedConstants, NameTablesKeepTheirOrderAndSpelling)
{
    EXPECT_EQ(zMATERIAL_GROUP_NAMES[5], "GLAS");
    EXPECT_EQ(zMATERIAL_GROUP_NAMES[0], "WOOD");
    EXPECT_EQ(zSHADING_MODE_NAMES[0], "normal");
    EXPECT_EQ(zSHADING_MODE_NAMES[4], "lightmap");
    EXPECT_EQ(zBODY_SLOT_NAMES[0], "ZS_RIGHTHAND");
    EXPECT_EQ(zBODY_SLOT_NAMES[1], "ZS_LEFTHAND");
    EXPECT_EQ(zBODY_SLOT_NAMES[8], "ZS_JAWS");
    EXPECT_EQ(zOPT_LANGUAGE, "ZOPT_LANGUAGE");
    EXPECT_EQ(zOPT_LANGUAGE_DEFAULT, "ENG");
    EXPECT_EQ(zOPT_VID_RES, "ZOPT_VID_RES");
    EXPECT_EQ(zPICTURE_ROLEBACK, "roleback.pcx");
}

TEST(SharedConstants, FloatLimitsAreTheLargestFiniteFloat)
{
    EXPECT_EQ(zREAL_MAX, FLT_MAX);
    // zREAL_MIN is the most negative finite float, unlike FLT_MIN, which is the smallest positive
    // normalised one.
    EXPECT_EQ(zREAL_MIN, -FLT_MAX);
    // The shortened literal rounds to the same float as FLT_MAX, so exact comparison holds.
    EXPECT_EQ(zREAL_MAX, 3.4028235e38f);
}

} // namespace
