// ============================================================================
//  zSimScript.cpp - scripts, shots and data copies of the runner (see zSimScript.h)
// ============================================================================
#include "zSimScript.h"

#include "zMaterial.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Reads scripts of timed commands, paints a level from above by casting one ray per pixel, and
// copies a data folder to a scratch place. The three functions share no state and can be called in
// any order. The reader and the copy report failure with false and a text in `error`; the shot has
// no error text and returns an empty vector when there is no centre.
bool zSimReadScript(const std::string& file, std::vector<zTSimCommand>& commands, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); n++) {
        // Without a '#' find gives npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        zTSimCommand c;
        std::string frame;
        // Blank and comment-only lines are skipped but still counted in n, so an error names the
        // line as an editor shows it.
        if (!(words >> frame))
            continue;
        char* end = nullptr;
        c.frame = int(std::strtol(frame.c_str(), &end, 10));
        for (std::string w; words >> w;)
            c.words.push_back(w);
        // strtol stops at the first character it can't use: "12x" leaves `end` on the x and is
        // refused, as is a frame with no verb. Commands read before the bad line stay in
        // `commands`.
        if (*end || c.frame < 0 || c.words.empty()) {
            error = file + ":" + std::to_string(n) + ": a line is \"frame verb args\"";
            return false;
        }
        commands.push_back(c);
    }
    return true;
}

std::vector<unsigned char> zSimTopDownShot(zCWorld& world, zCVob* centre, const std::vector<zCVob*>& figures, float top)
{
    constexpr int kSize = 128;
    constexpr float kUnits = 4.0f;                              // per pixel
    // The 18 byte TGA header: type 2 is uncompressed true colour, and 0x20 puts the first row at
    // the top.
    std::vector<unsigned char> out = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       kSize & 255, kSize >> 8, kSize & 255, kSize >> 8, 24, 0x20 };
    if (!centre)
        return {};
    const zVEC3 c = centre->GetWorldPosition();
    for (int row = 0; row < kSize; row++)
        for (int col = 0; col < kSize; col++) {
            // Rays go through pixel centres: column 0 lies at -254 units, column 127 at +254. Row
            // 0 has the greatest z.
            const float x = c.x + (float(col) - kSize / 2 + 0.5f) * kUnits;
            const float z = c.z + (float(kSize / 2 - row) - 0.5f) * kUnits;
            unsigned char bgr[3] = { 0, 0, 0 };
            const bool onFigure = std::any_of(figures.begin(), figures.end(), [&](const zCVob* v) {
                const zAABB3D& box = v->bbox3DWS;
                return x >= box.mins.x && x <= box.maxs.x && z >= box.mins.z && z <= box.maxs.z;
            });
            if (onFigure) {
                bgr[2] = 255;
            } else if (world.RayTestNearest(zVEC3(x, top, z), zVEC3(0, -20000.0f, 0), centre, 0x51)) {
                const float h = world.rayReport.foundIntersection.y;
                // Height 0 gives 128, and two units change the grey by one: -256 and below is
                // black, 254 and above white.
                const int grey = std::clamp(int(128.0f + h * 0.5f), 0, 255);
                const zCPolygon* poly = world.rayReport.foundPoly;
                const bool water = poly && poly->material && poly->material->matGroup == zMAT_GROUP_WATER;
                bgr[0] = water ? 255 : (unsigned char)grey;
                bgr[1] = bgr[2] = (unsigned char)(water ? grey / 2 : grey);
            }
            out.insert(out.end(), bgr, bgr + 3);
        }
    return out;
}

bool zSimCopyData(const std::string& dataDir, const std::string& scratch, std::string& error)
{
    // Other programs may be writing into the data folder meanwhile (the script
    // parser leaves its compiled images beside the scripts it reads), and a
    // file replaced while the copy walks the folder fails it: the copy is
    // tried again on a fresh scratch folder before giving up.
    std::error_code ec;
    for (int attempt = 0; attempt < 5; attempt++) {
        if (attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
        // Only the error of the copy decides an attempt; the result of the removal is dropped.
        ec.clear();
        std::filesystem::remove_all(scratch, ec);
        ec.clear();
        std::filesystem::copy(dataDir, scratch, std::filesystem::copy_options::recursive, ec);
        if (!ec)
            return true;
    }
    error = "cannot copy " + dataDir + ": " + ec.message();
    return false;
}
