// ============================================================================
//  zRenderer.cpp - the global renderer and the alpha-function names
// ============================================================================
#include "zRenderer.h"

zCRenderer* zrenderer = nullptr;

namespace {

// Indexed by the zTRnd_AlphaBlendFunc code; searched in this order.
const char* const kAlphaFuncNames[] = {"MAT_DEFAULT", "NONE", "BLEND", "ADD", "SUB", "MUL"};
const int kNumAlphaFuncs = int(sizeof(kAlphaFuncNames) / sizeof(kAlphaFuncNames[0]));

} // namespace

int zCRenderer::AlphaFuncFromString(const zTEXT& text)
{
    for (int func = 0; func < kNumAlphaFuncs; ++func)
        if (text.find(kAlphaFuncNames[func]) != zTEXT::npos)
            return func;
    return zRND_ALPHA_FUNC_MAT_DEFAULT;
}

zTEXT zCRenderer::AlphaFuncToString(int func)
{
    if (func < 0 || func >= kNumAlphaFuncs)
        return zTEXT();
    return zTEXT(kAlphaFuncNames[func]);
}
