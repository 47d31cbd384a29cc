// ============================================================================
//  modeltool_shared.cpp - number texts of the printouts, the model script
// ============================================================================
#include "modeltool_shared.h"

#include "zConfig.h"
#include "zModelProto.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

std::string zModelToolNum(float v)
{
    // A small negative such as -0.00004 scales to -0.4 and rounds to -0.0, which compares equal to
    // 0.0 and so gets replaced by plain zero below.
    double r = std::round(double(v) * 10000.0) / 10000.0;
    if (r == 0.0)
        r = 0.0;                                                    // no "-0.0000"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", r);
    return buf;
}

std::string zModelToolVec(const zVEC3& v)
{
    return zModelToolNum(v.x) + " " + zModelToolNum(v.y) + " " + zModelToolNum(v.z);
}

zCModelPrototype* zModelToolLoadScript(const std::string& path)
{
    // A bare file name has an empty parent path; made absolute, it yields the working folder as
    // root.
    const std::filesystem::path file = std::filesystem::absolute(path);
    std::error_code ec;
    // With the error code passed, a failure here doesn't throw and loading still goes ahead.
    std::filesystem::create_directories(file.parent_path() / "_COMPILED" / "ANIMS", ec);
    zconfig.InitDefault(file.parent_path().string());
    // Gets only the file name, so the root must be set first.
    zCModelPrototype* proto = zCModelPrototype::Load(file.filename().string());
    if (!proto)
        std::fprintf(stderr, "modeltool: %s not loaded\n", path.c_str());
    return proto;
}
