// ============================================================================
//  modeltool_shared.h - what several of the model tool's modes share: the
//  number texts of the printouts, the headless camera and the screenshots
// ============================================================================
#pragma once

#include "zAlgebra.h"

#include <string>

class zCRenderCamera;
class zCVob;

// A number with 4 decimals, rounded so that no "-0.0000" appears.
std::string zModelToolNum(float v);
std::string zModelToolVec(const zVEC3& v);

// A 640 x 480 camera with a wide view, connected to the vob.
void zModelToolSetUpCamera(zCRenderCamera& cam, zCVob* vob);
// The front buffer of the software board as a 24-bit TGA, top row first.
bool zModelToolWriteShot(const std::string& path, int width, int height);
