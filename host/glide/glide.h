// ============================================================================
//  glide.h - the Glide 2.x programming interface of our software 3D board
//
//  The renderer binds these entry points at run time by their decorated names
//  ("_grDrawLine@8", ...) through the name table of zGlideHost.h; the plain
//  names below are exported with C linkage as well. Types, constants and
//  records carry the published Glide 2.x names and values; the calling
//  convention is the platform's (there is no stdcall on this platform).
//
//  Coordinates: x and y are screen pixels as floats. Values of magnitude
//  2^19 or more are taken to carry the 786432.0 (3 * 2^18) snapping bias that
//  applications add to snap vertices to sixteenths of a pixel; a vertex
//  further than 32768 pixels out, or not finite, drops its primitive.
//  The window handle of grSstWinOpen is not used: the picture reaches the
//  host window through the present hook of zGlideHost.h.
// ============================================================================
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__cplusplus)
// Without C linkage a C++ compiler would mangle the names, and a lookup by plain name would miss
// them.
#define GLIDE_EXTERN_C extern "C"
#else
#define GLIDE_EXTERN_C
#endif
// Default visibility keeps the functions exported even when the library is compiled with hidden
// symbols.
#define FX_ENTRY GLIDE_EXTERN_C __attribute__((visibility("default")))
#define FX_CALL

// ---- basic types -----------------------------------------------------------
typedef uint8_t   FxU8;
typedef int8_t    FxI8;
typedef uint16_t  FxU16;
typedef int16_t   FxI16;
// Fixed-width types keep the 32-bit fields of the records at four bytes on platforms where long is
// eight.
typedef uint32_t  FxU32;
typedef int32_t   FxI32;
// A four-byte integer, not the C++ bool, so it keeps its size in records and arguments. Any
// non-zero value is true in C, so a test against FXTRUE is narrower than a test for non-zero.
typedef int32_t   FxBool;
typedef float     FxFloat;
typedef double    FxDouble;

#define FXTRUE    1
#define FXFALSE   0

typedef FxU32 GrColor_t;            // 32-bit colour in the format chosen at grSstWinOpen
typedef FxU8  GrAlpha_t;
typedef FxU32 GrMipMapId_t;         // handle of the gu texture-memory manager
typedef FxU8  GrFog_t;              // one fog-table entry, 0 no fog .. 255 all fog

// Sizes tmuvtx in GrVertex and tmuConfig in GrVoodooConfig_t, so a change alters record layouts
// that callers are compiled against.
#define GLIDE_NUM_TMU             3     // vertex layout room; boards have 1 or 2
// Sizes the SSTs array of GrHwConfiguration and with it the record the caller allocates.
#define MAX_NUM_SST               4
// The fog functions name this size in their parameters, but an array parameter is just a pointer:
// the compiler does not check that the caller's table has 64 entries.
#define GR_FOG_TABLE_SIZE         64
// The handle type is unsigned, so -1 becomes 0xFFFFFFFF. Compare handles with this constant; a
// test for a value below zero cannot succeed.
#define GR_NULL_MIPMAP_HANDLE     ((GrMipMapId_t)-1)
#define GR_TEXTURE_ALIGN          8     // texture start addresses are multiples of this

// ---- chips ---------------------------------------------------------------
typedef FxI32 GrChipID_t;
// The number is also the index into a vertex's tmuvtx. TMU1 passes its result down to TMU0, whose
// result goes on to the pixel pipeline.
#define GR_TMU0                   0x0
#define GR_TMU1                   0x1
#define GR_TMU2                   0x2
#define GR_FBI                    0x3

// ---- combine units ---------------------------------------------------------
typedef FxI32 GrCombineFunction_t;
// In these names the factor f scales "other", and "local" is then added or subtracted. The aliases
// share a number with the name they stand for, so they cannot both be labels in one switch.
#define GR_COMBINE_FUNCTION_ZERO                                  0x0
#define GR_COMBINE_FUNCTION_NONE                                  GR_COMBINE_FUNCTION_ZERO
#define GR_COMBINE_FUNCTION_LOCAL                                 0x1
#define GR_COMBINE_FUNCTION_LOCAL_ALPHA                           0x2
#define GR_COMBINE_FUNCTION_SCALE_OTHER                           0x3
#define GR_COMBINE_FUNCTION_BLEND_OTHER                           GR_COMBINE_FUNCTION_SCALE_OTHER
#define GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL                 0x4
#define GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA           0x5
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL               0x6
// Computes f * (other - local) + local, a blend between the two: with f 0.25, other 200 and local
// 100 the result is 125.
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL     0x7
#define GR_COMBINE_FUNCTION_BLEND                                 GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA 0x8
// "Other" is absent here: f * -local + local leaves (1 - f) * local, so f 0.25 and local 100 give
// 75.
#define GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL           0x9
#define GR_COMBINE_FUNCTION_BLEND_LOCAL                           GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL
// The value jumps from 0x9 to 0x10, which is sixteen and not ten; a table indexed by function
// needs 17 entries with a hole from 10 to 15.
#define GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA     0x10

typedef FxI32 GrCombineFactor_t;
// Bit 3 turns a factor into one minus itself: ZERO 0x0 becomes ONE 0x8, LOCAL 0x1 becomes 0x9, and
// TEXTURE_ALPHA 0x4 becomes 0xc. The low three bits choose the source.
#define GR_COMBINE_FACTOR_ZERO                    0x0
#define GR_COMBINE_FACTOR_NONE                    GR_COMBINE_FACTOR_ZERO
#define GR_COMBINE_FACTOR_LOCAL                   0x1
#define GR_COMBINE_FACTOR_OTHER_ALPHA             0x2
#define GR_COMBINE_FACTOR_LOCAL_ALPHA             0x3
#define GR_COMBINE_FACTOR_TEXTURE_ALPHA           0x4
#define GR_COMBINE_FACTOR_TEXTURE_RGB             0x5   // colour combine only
#define GR_COMBINE_FACTOR_DETAIL_FACTOR           GR_COMBINE_FACTOR_TEXTURE_ALPHA   // texture combine
// Shares 0x5 with TEXTURE_RGB above. The number has no meaning until it is known whether it went
// to the colour combine or to a texture unit.
#define GR_COMBINE_FACTOR_LOD_FRACTION            0x5   // texture combine
#define GR_COMBINE_FACTOR_ONE                     0x8
#define GR_COMBINE_FACTOR_ONE_MINUS_LOCAL         0x9
#define GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA   0xa
#define GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA   0xb
#define GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA 0xc
#define GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA
#define GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION  0xd

typedef FxI32 GrCombineLocal_t;
#define GR_COMBINE_LOCAL_ITERATED                 0x0
// The constant is 1 here but 2 among the "other" sources, where 1 means the texture. The two lists
// are not interchangeable, and neither are their NONE names.
#define GR_COMBINE_LOCAL_CONSTANT                 0x1
#define GR_COMBINE_LOCAL_NONE                     GR_COMBINE_LOCAL_CONSTANT
#define GR_COMBINE_LOCAL_DEPTH                    0x2   // alpha combine only

typedef FxI32 GrCombineOther_t;
#define GR_COMBINE_OTHER_ITERATED                 0x0
#define GR_COMBINE_OTHER_TEXTURE                  0x1
#define GR_COMBINE_OTHER_CONSTANT                 0x2
#define GR_COMBINE_OTHER_NONE                     GR_COMBINE_OTHER_CONSTANT

typedef FxI32 GrAlphaSource_t;
// Presets for guAlphaSource, which stand for settings of the alpha combine unit.
#define GR_ALPHASOURCE_CC_ALPHA                           0x0
#define GR_ALPHASOURCE_ITERATED_ALPHA                     0x1
#define GR_ALPHASOURCE_TEXTURE_ALPHA                      0x2
#define GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA 0x3

typedef FxI32 GrColorCombineFnc_t;
// Presets for guColorCombineFunction. They number ready-made effects and are unrelated to the
// GR_COMBINE_FUNCTION values that grColorCombine takes.
#define GR_COLORCOMBINE_ZERO                          0x0
#define GR_COLORCOMBINE_CCRGB                         0x1
#define GR_COLORCOMBINE_ITRGB                         0x2
#define GR_COLORCOMBINE_ITRGB_DELTA0                  0x3
#define GR_COLORCOMBINE_DECAL_TEXTURE                 0x4
#define GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB           0x5
#define GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB           0x6
#define GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB_DELTA0    0x7
#define GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB_ADD_ALPHA 0x8
#define GR_COLORCOMBINE_TEXTURE_TIMES_ALPHA           0x9
#define GR_COLORCOMBINE_TEXTURE_TIMES_ALPHA_ADD_ITRGB 0xa
#define GR_COLORCOMBINE_TEXTURE_ADD_ITRGB             0xb
#define GR_COLORCOMBINE_TEXTURE_SUB_ITRGB             0xc
#define GR_COLORCOMBINE_CCRGB_BLEND_ITRGB_ON_TEXALPHA 0xd
#define GR_COLORCOMBINE_DIFF_SPEC_A                   0xe
#define GR_COLORCOMBINE_DIFF_SPEC_B                   0xf
#define GR_COLORCOMBINE_ONE                           0x10

typedef FxI32 GrTextureCombineFnc_t;
// Presets taken by both grTexCombineFunction and guTexCombineFunction; grTexCombine takes the
// separate function and factor values instead.
#define GR_TEXTURECOMBINE_ZERO            0x0
#define GR_TEXTURECOMBINE_DECAL           0x1
#define GR_TEXTURECOMBINE_OTHER           0x2
#define GR_TEXTURECOMBINE_ADD             0x3
#define GR_TEXTURECOMBINE_MULTIPLY        0x4
#define GR_TEXTURECOMBINE_SUBTRACT        0x5
#define GR_TEXTURECOMBINE_DETAIL          0x6
#define GR_TEXTURECOMBINE_DETAIL_OTHER    0x7
// The odd and even variants belong to trilinear filtering with the mip levels split over two
// texture units, one holding the odd levels and one the even.
#define GR_TEXTURECOMBINE_TRILINEAR_ODD   0x8
#define GR_TEXTURECOMBINE_TRILINEAR_EVEN  0x9
#define GR_TEXTURECOMBINE_ONE             0xa

// ---- blending, tests and buffers ------------------------------------------
typedef FxI32 GrAlphaBlendFnc_t;
#define GR_BLEND_ZERO                 0x0
#define GR_BLEND_SRC_ALPHA            0x1
// The colour of the opposite operand has a single number: 0x2 means the source colour when used as
// a destination factor and the destination colour when used as a source factor. The same holds for
// 0x6.
#define GR_BLEND_SRC_COLOR            0x2   // destination factor
#define GR_BLEND_DST_COLOR            GR_BLEND_SRC_COLOR   // source factor
#define GR_BLEND_DST_ALPHA            0x3
#define GR_BLEND_ONE                  0x4
#define GR_BLEND_ONE_MINUS_SRC_ALPHA  0x5
#define GR_BLEND_ONE_MINUS_SRC_COLOR  0x6   // destination factor
#define GR_BLEND_ONE_MINUS_DST_COLOR  GR_BLEND_ONE_MINUS_SRC_COLOR   // source factor
#define GR_BLEND_ONE_MINUS_DST_ALPHA  0x7
#define GR_BLEND_RESERVED_8           0x8
#define GR_BLEND_RESERVED_9           0x9
#define GR_BLEND_RESERVED_A           0xa
#define GR_BLEND_RESERVED_B           0xb
#define GR_BLEND_RESERVED_C           0xc
#define GR_BLEND_RESERVED_D           0xd
#define GR_BLEND_RESERVED_E           0xe
// 0xf is the second value whose meaning depends on its place: saturation as a source factor, the
// colour before fog as a destination factor.
#define GR_BLEND_ALPHA_SATURATE       0xf   // source factor
#define GR_BLEND_PREFOG_COLOR         GR_BLEND_ALPHA_SATURATE   // destination factor

typedef FxI32 GrCmpFnc_t;
// The values are bit sets: 1 passes less, 2 passes equal, 4 passes greater. LEQUAL is 1 + 2,
// NOTEQUAL 1 + 4, GEQUAL 2 + 4 and ALWAYS is the sum of the three, so a comparison can be done
// with one mask.
#define GR_CMP_NEVER      0x0
#define GR_CMP_LESS       0x1
#define GR_CMP_EQUAL      0x2
#define GR_CMP_LEQUAL     0x3
#define GR_CMP_GREATER    0x4
#define GR_CMP_NOTEQUAL   0x5
#define GR_CMP_GEQUAL     0x6
#define GR_CMP_ALWAYS     0x7

typedef FxI32 GrBuffer_t;
#define GR_BUFFER_FRONTBUFFER   0x0
#define GR_BUFFER_BACKBUFFER    0x1
// The auxiliary buffer is one piece of memory that serves as either depth or alpha storage, not
// both at once.
#define GR_BUFFER_AUXBUFFER     0x2
#define GR_BUFFER_DEPTHBUFFER   0x3
#define GR_BUFFER_ALPHABUFFER   0x4
#define GR_BUFFER_TRIPLEBUFFER  0x5

typedef FxI32 GrChromakeyMode_t;
#define GR_CHROMAKEY_DISABLE    0x0
#define GR_CHROMAKEY_ENABLE     0x1

typedef FxI32 GrColorFormat_t;
// The letters run from the highest byte to the lowest. Red with alpha 0x80 is 0x80FF0000 as ARGB,
// 0x800000FF as ABGR, 0xFF000080 as RGBA and 0x0000FF80 as BGRA.
#define GR_COLORFORMAT_ARGB     0x0
#define GR_COLORFORMAT_ABGR     0x1
#define GR_COLORFORMAT_RGBA     0x2
#define GR_COLORFORMAT_BGRA     0x3

typedef FxI32 GrCullMode_t;
// Positive and negative refer to the sign of the triangle's area, which follows from the order of
// its vertices; swapping two vertices flips it.
#define GR_CULL_DISABLE         0x0
#define GR_CULL_NEGATIVE        0x1
#define GR_CULL_POSITIVE        0x2

typedef FxI32 GrDepthBufferMode_t;
#define GR_DEPTHBUFFER_DISABLE                  0x0
// Z buffering takes its depth from the vertex's ooz and W buffering from its oow, so the mode
// decides which field the caller has to fill.
#define GR_DEPTHBUFFER_ZBUFFER                  0x1
#define GR_DEPTHBUFFER_WBUFFER                  0x2
// The two COMPARE_TO_BIAS modes test the stored depth against the level of grDepthBiasLevel
// instead of the pixel's own depth.
#define GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS  0x3
#define GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS  0x4

typedef FxI32 GrDitherMode_t;
#define GR_DITHER_DISABLE       0x0
#define GR_DITHER_2x2           0x1
#define GR_DITHER_4x4           0x2

typedef FxI32 GrFogMode_t;
#define GR_FOG_DISABLE              0x0
#define GR_FOG_WITH_ITERATED_ALPHA  0x1
#define GR_FOG_WITH_TABLE           0x2
#define GR_FOG_WITH_ITERATED_Z      0x3
// The modifiers are bits above the mode and are combined with it: table fog with this one is
// 0x102. Code that switches on the mode must mask off these bits first.
#define GR_FOG_MULT2                0x100   // modifier: fog colour times fog only
#define GR_FOG_ADD2                 0x200   // modifier: colour times (1 - fog) only

typedef FxI32 GrLock_t;
// READ_ONLY and IDLE are both zero, so neither can be found with a bit test; they are the absence
// of WRITE_ONLY and NOIDLE. A write lock without waiting is 0x01 | 0x10 = 0x11.
#define GR_LFB_READ_ONLY        0x00
#define GR_LFB_WRITE_ONLY       0x01
#define GR_LFB_IDLE             0x00
#define GR_LFB_NOIDLE           0x10

typedef FxI32 GrLfbBypassMode_t;
#define GR_LFBBYPASS_DISABLE    0x0
#define GR_LFBBYPASS_ENABLE     0x1

typedef FxI32 GrLfbWriteMode_t;
#define GR_LFBWRITEMODE_565         0x0
#define GR_LFBWRITEMODE_555         0x1
#define GR_LFBWRITEMODE_1555        0x2
#define GR_LFBWRITEMODE_RESERVED1   0x3
// From here the pixel size matters: 888 and 8888 take four bytes a pixel where 565, 555 and 1555
// take two. The modes with DEPTH pair a 16-bit colour with a 16-bit depth, also four bytes.
#define GR_LFBWRITEMODE_888         0x4
#define GR_LFBWRITEMODE_8888        0x5
#define GR_LFBWRITEMODE_RESERVED2   0x6
#define GR_LFBWRITEMODE_RESERVED3   0x7
#define GR_LFBWRITEMODE_RESERVED4   0x8
#define GR_LFBWRITEMODE_RESERVED5   0x9
#define GR_LFBWRITEMODE_RESERVED6   0xa
#define GR_LFBWRITEMODE_RESERVED7   0xb
#define GR_LFBWRITEMODE_565_DEPTH   0xc
#define GR_LFBWRITEMODE_555_DEPTH   0xd
#define GR_LFBWRITEMODE_1555_DEPTH  0xe
#define GR_LFBWRITEMODE_ZA16        0xf
#define GR_LFBWRITEMODE_ANY         0xFF

typedef FxI32 GrLfbSrcFmt_t;
// The uncompressed formats have the same numbers as the write modes of the same name; RLE16 at
// 0x80 has no write mode.
#define GR_LFB_SRC_FMT_565          0x00
#define GR_LFB_SRC_FMT_555          0x01
#define GR_LFB_SRC_FMT_1555         0x02
#define GR_LFB_SRC_FMT_888          0x04
#define GR_LFB_SRC_FMT_8888         0x05
#define GR_LFB_SRC_FMT_565_DEPTH    0x0c
#define GR_LFB_SRC_FMT_555_DEPTH    0x0d
#define GR_LFB_SRC_FMT_1555_DEPTH   0x0e
#define GR_LFB_SRC_FMT_ZA16         0x0f
#define GR_LFB_SRC_FMT_RLE16        0x80

typedef FxI32 GrOriginLocation_t;
#define GR_ORIGIN_UPPER_LEFT    0x0
#define GR_ORIGIN_LOWER_LEFT    0x1
// Like the ANY write mode, this states no preference and is not an origin that pixels can be laid
// out in.
#define GR_ORIGIN_ANY           0xFF

typedef FxI32 GrSmoothingMode_t;
#define GR_SMOOTHING_DISABLE    0x0
#define GR_SMOOTHING_ENABLE     0x1

// ---- textures --------------------------------------------------------------
typedef FxI32 GrAspectRatio_t;
// The values are symmetrical about 0x3: 3 minus the value is the base-2 logarithm of width over
// height. 4x1 gives 3 - 1 = 2, a ratio of four, and 1x8 gives 3 - 6 = -3, an eighth.
#define GR_ASPECT_8x1   0x0     // width : height
#define GR_ASPECT_4x1   0x1
#define GR_ASPECT_2x1   0x2
#define GR_ASPECT_1x1   0x3
#define GR_ASPECT_1x2   0x4
#define GR_ASPECT_1x4   0x5
#define GR_ASPECT_1x8   0x6

typedef FxI32 GrLOD_t;
// The number grows as the texture shrinks: the longer side is 256 >> value, so 0x3 gives 32. The
// largest level of a mip map therefore has the lowest number, and loops from large to small count
// upwards.
#define GR_LOD_256      0x0     // texels on the longer side
#define GR_LOD_128      0x1
#define GR_LOD_64       0x2
#define GR_LOD_32       0x3
#define GR_LOD_16       0x4
#define GR_LOD_8        0x5
#define GR_LOD_4        0x6
#define GR_LOD_2        0x7
#define GR_LOD_1        0x8

typedef FxI32 GrMipMapMode_t;
#define GR_MIPMAP_DISABLE       0x0
#define GR_MIPMAP_NEAREST       0x1
#define GR_MIPMAP_NEAREST_DITHER 0x2

// Even and odd refer to the level's number, not its size: 256, 64 and 16 are even levels, 128 and
// 32 odd. BOTH is the two bits together, for a texture held whole in one unit.
#define GR_MIPMAPLEVELMASK_EVEN 0x1
#define GR_MIPMAPLEVELMASK_ODD  0x2
#define GR_MIPMAPLEVELMASK_BOTH 0x3

typedef FxI32 GrTextureClampMode_t;
#define GR_TEXTURECLAMP_WRAP    0x0
#define GR_TEXTURECLAMP_CLAMP   0x1

typedef FxI32 GrTextureFilterMode_t;
#define GR_TEXTUREFILTER_POINT_SAMPLED  0x0
#define GR_TEXTUREFILTER_BILINEAR       0x1

typedef FxI32 GrTextureFormat_t;
// Bit 3 gives the texel size: formats 0x0 to 0x7 take one byte and 0x8 to 0xf take two. The
// paletted formats P_8 and AP_88 need a palette loaded, and the YIQ ones an NCC table.
#define GR_TEXFMT_8BIT                  0x0
#define GR_TEXFMT_RGB_332               GR_TEXFMT_8BIT
#define GR_TEXFMT_YIQ_422               0x1
#define GR_TEXFMT_ALPHA_8               0x2
#define GR_TEXFMT_INTENSITY_8           0x3
#define GR_TEXFMT_ALPHA_INTENSITY_44    0x4
#define GR_TEXFMT_P_8                   0x5
#define GR_TEXFMT_RSVD0                 0x6
#define GR_TEXFMT_RSVD1                 0x7
#define GR_TEXFMT_16BIT                 0x8
#define GR_TEXFMT_ARGB_8332             GR_TEXFMT_16BIT
#define GR_TEXFMT_AYIQ_8422             0x9
#define GR_TEXFMT_RGB_565               0xa
#define GR_TEXFMT_ARGB_1555             0xb
#define GR_TEXFMT_ARGB_4444             0xc
#define GR_TEXFMT_ALPHA_INTENSITY_88    0xd
#define GR_TEXFMT_AP_88                 0xe
#define GR_TEXFMT_RSVD2                 0xf

typedef FxI32 GrTexTable_t;
// Tells a table download what its untyped data pointer leads to: a GuNccTable for the first two
// values, a GuTexPalette for the third.
#define GR_TEXTABLE_NCC0        0x0
#define GR_TEXTABLE_NCC1        0x1
#define GR_TEXTABLE_PALETTE     0x2

typedef FxI32 GrNCCTable_t;
#define GR_NCCTABLE_NCC0        0x0
#define GR_NCCTABLE_NCC1        0x1

typedef FxI32 GrTexBaseRange_t;
// The three largest levels can have a base address of their own, while the levels from 32 down to
// 1 share the last one.
#define GR_TEXBASE_256          0x0
#define GR_TEXBASE_128          0x1
#define GR_TEXBASE_64           0x2
#define GR_TEXBASE_32_TO_1      0x3

// ---- screen ----------------------------------------------------------------
typedef FxI32 GrScreenRefresh_t;
// The numbers do not follow the rates: 85 Hz is 0x7, after 100 Hz at 0x6. Choose a rate by name
// and do not compare values to find the faster one.
#define GR_REFRESH_60Hz         0x0
#define GR_REFRESH_70Hz         0x1
#define GR_REFRESH_72Hz         0x2
#define GR_REFRESH_75Hz         0x3
#define GR_REFRESH_80Hz         0x4
#define GR_REFRESH_90Hz         0x5
#define GR_REFRESH_100Hz        0x6
#define GR_REFRESH_85Hz         0x7
#define GR_REFRESH_120Hz        0x8
#define GR_REFRESH_NONE         0xff

typedef FxI32 GrScreenResolution_t;
// The codes run from 0x0 to 0xf without a gap and can index a table of sizes, but they are not
// sorted by size: 400x300 is the last. NONE at 0xff lies outside such a table.
#define GR_RESOLUTION_320x200   0x0
#define GR_RESOLUTION_320x240   0x1
#define GR_RESOLUTION_400x256   0x2
#define GR_RESOLUTION_512x384   0x3
#define GR_RESOLUTION_640x200   0x4
#define GR_RESOLUTION_640x350   0x5
#define GR_RESOLUTION_640x400   0x6
#define GR_RESOLUTION_640x480   0x7
#define GR_RESOLUTION_800x600   0x8
#define GR_RESOLUTION_960x720   0x9
#define GR_RESOLUTION_856x480   0xa
#define GR_RESOLUTION_512x256   0xb
#define GR_RESOLUTION_1024x768  0xc
#define GR_RESOLUTION_1280x1024 0xd
#define GR_RESOLUTION_1600x1200 0xe
#define GR_RESOLUTION_400x300   0xf
#define GR_RESOLUTION_NONE      0xff    // the size of the host window (primary-display boards)

typedef FxI32 GrSstType;
// Stored beside the union in GrHwConfiguration, where it tells which member describes the board.
#define GR_SSTTYPE_VOODOO       0
#define GR_SSTTYPE_SST96        1
#define GR_SSTTYPE_AT3D         2
#define GR_SSTTYPE_Voodoo2      3

#define GR_CONTROL_ACTIVATE     0x1
#define GR_CONTROL_DEACTIVATE   0x2
#define GR_CONTROL_RESIZE       0x3
#define GR_CONTROL_MOVE         0x4

typedef FxI32 GrHint_t;
#define GR_HINTTYPE_MIN                 0
#define GR_HINT_STWHINT                 0
#define GR_HINT_FIFOCHECKHINT           1
#define GR_HINT_FPUPRECISION            2
#define GR_HINT_ALLOW_MIPMAP_DITHER     3
#define GR_HINT_LFB_WRITE               4
#define GR_HINT_LFB_PROTECT             5
// An inclusive bound equal to the last hint above it; a hint added to the list has to raise it as
// well.
#define GR_HINTTYPE_MAX                 5

typedef FxU32 GrSTWHints_t;
// A mask passed to grHints with GR_HINT_STWHINT. After bit 0 for the pixel pipeline each texture
// unit n has two bits: 1 + 2n for its own w and 2 + 2n for its own s and t, so unit 1 has 0x08 and
// 0x10.
#define GR_STWHINT_W_DIFF_FBI   0x01
#define GR_STWHINT_W_DIFF_TMU0  0x02
#define GR_STWHINT_ST_DIFF_TMU0 0x04
#define GR_STWHINT_W_DIFF_TMU1  0x08
#define GR_STWHINT_ST_DIFF_TMU1 0x10
#define GR_STWHINT_W_DIFF_TMU2  0x20
#define GR_STWHINT_ST_DIFF_TMU2 0x40

// ---- records ---------------------------------------------------------------
typedef struct {
    // Divided by w beforehand because s / w is linear across the screen where s is not. With s 128
    // and w 2 this is 64, and the texture unit recovers s by dividing by 1 / w at the pixel.
    float sow;                      // s / w, s in 0..256 over the longer texture side
    // t uses the scale of the longer side too, so on a 2x1 texture it runs from 0 to 128.
    float tow;                      // t / w
    float oow;                      // 1 / w, used when the W_DIFF_TMUn hint is set
} GrTmuVertex;

typedef struct {
    // Whether y grows downwards or upwards is set by the origin given to grSstWinOpen or
    // grSstOrigin.
    float x, y;                     // screen position (see the note at the top)
    float z;                        // not used by the board
    float r, g, b;                  // 0..255
    float ooz;                      // Z-buffer depth, 0..65535
    float a;                        // 0..255
    // A vertex with w 4 stores 0.25. Texture units take this value unless a W_DIFF hint makes them
    // read their own oow.
    float oow;                      // 1 / w: W buffer, fog and perspective
    // Indexed by texture unit number; unit 0 is entry 0.
    GrTmuVertex tmuvtx[GLIDE_NUM_TMU];
} GrVertex;

typedef struct {
    // The smaller level has the higher number, so smallLod is not below largeLod. A map from 256
    // to 1 has largeLod 0 and smallLod 8.
    GrLOD_t           smallLod;
    GrLOD_t           largeLod;
    GrAspectRatio_t   aspectRatio;
    GrTextureFormat_t format;
    void*             data;         // the mip levels, largest first, no padding
} GrTexInfo;

typedef struct {
    int tmuRev;
    int tmuRam;                     // MB
} GrTMUConfig_t;

typedef struct {
    int           fbRam;            // MB
    int           fbiRev;
    // Tells how many entries of tmuConfig describe a real unit; the rest of the array is layout
    // room.
    int           nTexelfx;         // texture units
    FxBool        sliDetect;
    GrTMUConfig_t tmuConfig[GLIDE_NUM_TMU];
} GrVoodooConfig_t;

typedef struct {
    int           fbRam;
    int           nTexelfx;
    // A single record, not an array as in GrVoodooConfig_t, so the two board records cannot be
    // read by the same code.
    GrTMUConfig_t tmuConfig;
} GrSst96Config_t;

typedef struct {
    int rev;
} GrAT3DConfig_t;

// The same type under a second name, so code for one board's record works on the other's.
typedef GrVoodooConfig_t GrVoodoo2Config_t;

typedef struct {
    // Entries from 0 to num_sst - 1 of SSTs are in use; their index is the number given to
    // grSstSelect.
    int num_sst;
    struct {
        GrSstType type;
        // Read the member that matches type. The members are laid out differently, and reading
        // another one gives unrelated numbers.
        union SstBoard_u {
            GrVoodooConfig_t  VoodooConfig;
            GrSst96Config_t   SST96Config;
            GrAT3DConfig_t    AT3DConfig;
            GrVoodoo2Config_t Voodoo2Config;
        } sstBoard;
    } SSTs[MAX_NUM_SST];
} GrHwConfiguration;

typedef struct {
    // The counters are 32 bits wide and go on until grSstResetPerfStats, so a count for one frame
    // needs a reset or a difference.
    FxU32 pixelsIn;                 // pixels that entered the pixel pipeline
    FxU32 chromaFail;               // rejected by the chroma-key test
    FxU32 zFuncFail;                // rejected by the depth test
    FxU32 aFuncFail;                // rejected by the alpha test
    FxU32 pixelsOut;                // written
} GrSstPerfStats_t;

typedef struct {
    // Set before the lock call. Five four-byte fields made 20 with 32-bit pointers; with
    // eight-byte pointers the record grows to 32 through padding, so the two accepted values
    // differ there.
    int                size;        // callers set 20 (or sizeof(GrLfbInfo_t))
    // Use it between a successful grLfbLock and its grLfbUnlock; it is not meant to be kept
    // afterwards.
    void*              lfbPtr;
    // Rows must be stepped by this value, not by width times pixel size, since a row of the buffer
    // can be longer than the visible line.
    FxU32              strideInBytes;
    GrLfbWriteMode_t   writeMode;
    GrOriginLocation_t origin;
} GrLfbInfo_t;

// All state set by the gr* state calls, for grGlideGetState/grGlideSetState.
#define GLIDE_STATE_PAD_SIZE 1024
// Callers treat this as an opaque block of 256 words, 1024 bytes. State kept in it has to fit that
// size, and the FxU32 array guarantees four-byte alignment and no more.
typedef struct {
    FxU32 pad[GLIDE_STATE_PAD_SIZE / 4];
} GrState;

// NCC table: 16 Y values, I and Q rows of (red, green, blue) signed 9-bit
// corrections, and the same packed as the board loads them (the board uses
// the packed words: Y four per word, lowest first; I and Q rows as
// (r & 0x1ff) << 18 | (g & 0x1ff) << 9 | (b & 0x1ff)).
typedef struct {
    FxU8  yRGB[16];
    FxI16 iRGB[4][3];
    FxI16 qRGB[4][3];
    FxU32 packed_data[12];
} GuNccTable;

typedef struct {
    FxU32 data[256];                // 0x00RRGGBB (bits 24-31 ignored)
} GuTexPalette;

// The union has no tag of its own; the texture format decides which member holds data. Its size is
// that of the palette, 1024 bytes, since the NCC table takes 112.
typedef union {
    GuNccTable   nccTable;
    GuTexPalette palette;
} GuTexTable;

typedef struct {
    FxU32             width, height;
    int               small_lod, large_lod;
    GrAspectRatio_t   aspect_ratio;
    GrTextureFormat_t format;
} Gu3dfHeader;

typedef struct {
    Gu3dfHeader header;
    GuTexTable  table;
    // Supplied by the caller: gu3dfGetInfo reports mem_required, the caller allocates that many
    // bytes and sets this pointer, and gu3dfLoad then fills the memory.
    void*       data;
    FxU32       mem_required;       // bytes of texel data
} Gu3dfInfo;

// The gu texture-memory manager's record of one mip map.
typedef struct {
    int                   sst;
    FxBool                valid;
    int                   width, height;
    GrAspectRatio_t       aspect_ratio;
    void*                 data;
    GrTextureFormat_t     format;
    GrMipMapMode_t        mipmap_mode;
    // The magnification filter comes before the minification filter here, while
    // guTexAllocateMemory takes them the other way round. Both have the same type, so a swap
    // compiles without a warning.
    GrTextureFilterMode_t magfilter_mode;
    GrTextureFilterMode_t minfilter_mode;
    GrTextureClampMode_t  s_clamp_mode;
    GrTextureClampMode_t  t_clamp_mode;
    FxU32                 tLOD;
    FxU32                 tTextureMode;
    // Held as an unsigned word, although guTexAllocateMemory takes the bias as a float; the value
    // has to be converted and cannot be compared with the argument.
    FxU32                 lod_bias;
    GrLOD_t               lod_min, lod_max;
    int                   tmu;
    // Takes the GR_MIPMAPLEVELMASK values: which levels of the map this unit holds.
    FxU32                 odd_even_mask;
    FxU32                 tmu_base_address;
    FxBool                trilinear;
    // Held by value, so the record does not depend on the caller's table staying alive.
    GuNccTable            ncc_table;
} GrMipMapInfo;

// A plain function pointer with no user argument, so a handler that needs context has to reach it
// through a global or static variable.
typedef void (*GrErrorCallbackFnc_t)(const char* string, FxBool fatal);

// ---- entry points, in binding order ----------------------------------------
FX_ENTRY void   FX_CALL grDrawLine(const GrVertex* v1, const GrVertex* v2);
// nverts counts the entries of ilist, which are indices into vlist; vlist itself may be longer.
// The VertexList forms take the first nverts vertices in order instead.
FX_ENTRY void   FX_CALL grDrawPlanarPolygon(int nverts, const int ilist[], const GrVertex vlist[]);
FX_ENTRY void   FX_CALL grDrawPlanarPolygonVertexList(int nverts, const GrVertex vlist[]);
FX_ENTRY void   FX_CALL grDrawPoint(const GrVertex* pt);
// The polygon must be convex with its vertices in order around the edge, since it is drawn as a
// fan of triangles.
FX_ENTRY void   FX_CALL grDrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]);
FX_ENTRY void   FX_CALL grDrawPolygonVertexList(int nverts, const GrVertex vlist[]);
FX_ENTRY void   FX_CALL grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c);
// One call fills the colour buffer and the auxiliary buffer with constants. The colour is read in
// the format chosen at grSstWinOpen.
FX_ENTRY void   FX_CALL grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth);
FX_ENTRY int    FX_CALL grBufferNumPending(void);
// The interval counts vertical retraces to wait for; 0 swaps without waiting.
FX_ENTRY void   FX_CALL grBufferSwap(int swap_interval);
FX_ENTRY void   FX_CALL grRenderBuffer(GrBuffer_t buffer);
FX_ENTRY void   FX_CALL grErrorSetCallback(GrErrorCallbackFnc_t function);
FX_ENTRY void   FX_CALL grSstIdle(void);
FX_ENTRY FxU32  FX_CALL grSstVideoLine(void);
FX_ENTRY FxBool FX_CALL grSstVRetraceOn(void);
FX_ENTRY FxBool FX_CALL grSstIsBusy(void);
// The colour format chosen here governs how later GrColor_t arguments are read. With nAuxBuffers 0
// there is no memory for depth or alpha, so depth buffering needs at least 1.
FX_ENTRY FxBool FX_CALL grSstWinOpen(FxU32 hWnd, GrScreenResolution_t screen_resolution,
                                     GrScreenRefresh_t refresh_rate, GrColorFormat_t color_format,
                                     GrOriginLocation_t origin_location, int nColBuffers, int nAuxBuffers);
FX_ENTRY void   FX_CALL grSstWinClose(void);
FX_ENTRY FxBool FX_CALL grSstControl(FxU32 code);
FX_ENTRY FxBool FX_CALL grSstQueryHardware(GrHwConfiguration* hwconfig);
FX_ENTRY FxBool FX_CALL grSstQueryBoards(GrHwConfiguration* hwconfig);
FX_ENTRY void   FX_CALL grSstOrigin(GrOriginLocation_t origin);
// Choose the board before grSstWinOpen, since the calls that follow act on the selected board.
FX_ENTRY void   FX_CALL grSstSelect(int which_sst);
FX_ENTRY FxU32  FX_CALL grSstScreenHeight(void);
FX_ENTRY FxU32  FX_CALL grSstScreenWidth(void);
FX_ENTRY FxU32  FX_CALL grSstStatus(void);
FX_ENTRY void   FX_CALL grSstPerfStats(GrSstPerfStats_t* pStats);
FX_ENTRY void   FX_CALL grSstResetPerfStats(void);
FX_ENTRY void   FX_CALL grResetTriStats(void);
// Two results through pointers; processed minus drawn is the number of triangles that were
// rejected, for example by culling.
FX_ENTRY void   FX_CALL grTriStats(FxU32* trisProcessed, FxU32* trisDrawn);
// The result is source * sf + destination * df. With SRC_ALPHA and ONE_MINUS_SRC_ALPHA, alpha
// 0.25, source 200 and destination 100 give 50 + 75 = 125.
FX_ENTRY void   FX_CALL grAlphaBlendFunction(GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df,
                                             GrAlphaBlendFnc_t alpha_sf, GrAlphaBlendFnc_t alpha_df);
FX_ENTRY void   FX_CALL grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                                       GrCombineLocal_t local, GrCombineOther_t other, FxBool invert);
FX_ENTRY void   FX_CALL grAlphaControlsITRGBLighting(FxBool enable);
FX_ENTRY void   FX_CALL grAlphaTestFunction(GrCmpFnc_t function);
// The incoming alpha stands on the left of the comparison: with GR_CMP_GREATER and a reference of
// 127, alpha 128 passes and 127 does not.
FX_ENTRY void   FX_CALL grAlphaTestReferenceValue(GrAlpha_t value);
FX_ENTRY void   FX_CALL grChromakeyMode(GrChromakeyMode_t mode);
FX_ENTRY void   FX_CALL grChromakeyValue(GrColor_t value);
// The minimum edges are inside the window and the maximum edges outside, so 0, 0, 640, 480 covers
// a 640x480 screen in full.
FX_ENTRY void   FX_CALL grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy);
// The same unit layout as grAlphaCombine, but for red, green and blue. Invert is applied last, to
// the finished result.
FX_ENTRY void   FX_CALL grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                                       GrCombineLocal_t local, GrCombineOther_t other, FxBool invert);
FX_ENTRY void   FX_CALL grColorMask(FxBool rgb, FxBool a);
FX_ENTRY void   FX_CALL grCullMode(GrCullMode_t mode);
FX_ENTRY void   FX_CALL grConstantColorValue(GrColor_t value);
// The components are floats from 0 to 255 in the fixed order a, r, g, b, so this call does not
// depend on the colour format of the window.
FX_ENTRY void   FX_CALL grConstantColorValue4(float a, float r, float g, float b);
// Signed, so the bias can move a surface either way in depth, for instance to lift a decal off the
// wall it lies on.
FX_ENTRY void   FX_CALL grDepthBiasLevel(FxI16 level);
FX_ENTRY void   FX_CALL grDepthBufferFunction(GrCmpFnc_t function);
FX_ENTRY void   FX_CALL grDepthBufferMode(GrDepthBufferMode_t mode);
FX_ENTRY void   FX_CALL grDepthMask(FxBool mask);
FX_ENTRY void   FX_CALL grDisableAllEffects(void);
FX_ENTRY void   FX_CALL grDitherMode(GrDitherMode_t mode);
FX_ENTRY void   FX_CALL grFogColorValue(GrColor_t fogcolor);
FX_ENTRY void   FX_CALL grFogMode(GrFogMode_t mode);
// The entries are spaced by w and not evenly by distance; guFogTableIndexToW gives the w that
// belongs to an index.
FX_ENTRY void   FX_CALL grFogTable(const GrFog_t ft[GR_FOG_TABLE_SIZE]);
FX_ENTRY void   FX_CALL grGammaCorrectionValue(float value);
FX_ENTRY void   FX_CALL grSplash(float x, float y, float width, float height, FxU32 frame);
// The smallest level comes first in the arguments. An 8x8 map of 16-bit texels down to 1x1 holds
// 64 + 16 + 4 + 1 texels, 170 bytes before any rounding to GR_TEXTURE_ALIGN.
FX_ENTRY FxU32  FX_CALL grTexCalcMemRequired(GrLOD_t lodmin, GrLOD_t lodmax, GrAspectRatio_t aspect,
                                             GrTextureFormat_t fmt);
FX_ENTRY FxU32  FX_CALL grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info);
FX_ENTRY FxU32  FX_CALL grTexMinAddress(GrChipID_t tmu);
FX_ENTRY FxU32  FX_CALL grTexMaxAddress(GrChipID_t tmu);
FX_ENTRY void   FX_CALL grTexNCCTable(GrChipID_t tmu, GrNCCTable_t table);
// Selects texture memory that was filled earlier. The address, mask and info must match those of
// the download, since the level offsets are worked out from them again.
FX_ENTRY void   FX_CALL grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info);
FX_ENTRY void   FX_CALL grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s_clampmode,
                                       GrTextureClampMode_t t_clampmode);
// For a texture unit, "local" is its own filtered texel and "other" is the result handed down by
// the next higher unit. Colour and alpha have separate functions and factors.
FX_ENTRY void   FX_CALL grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function,
                                     GrCombineFactor_t rgb_factor, GrCombineFunction_t alpha_function,
                                     GrCombineFactor_t alpha_factor, FxBool rgb_invert, FxBool alpha_invert);
FX_ENTRY void   FX_CALL grTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc);
FX_ENTRY void   FX_CALL grTexDetailControl(GrChipID_t tmu, int lod_bias, FxU8 detail_scale, float detail_max);
FX_ENTRY void   FX_CALL grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode,
                                        GrTextureFilterMode_t magfilter_mode);
// Measured in mip levels: a bias of 1 moves the choice one level towards the smaller, blurrier
// maps.
FX_ENTRY void   FX_CALL grTexLodBiasValue(GrChipID_t tmu, float bias);
FX_ENTRY void   FX_CALL grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info);
// startAddress is the base of the whole mip map, not of this level; the level's place follows from
// largeLod, aspect ratio, format and mask. Passing the level's own address would count the offset
// twice.
FX_ENTRY void   FX_CALL grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod,
                                                 GrLOD_t largeLod, GrAspectRatio_t aspectRatio,
                                                 GrTextureFormat_t format, FxU32 evenOdd, void* data);
// start and end are rows of the level and both are included, so one row is sent with start equal
// to end.
FX_ENTRY void   FX_CALL grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod,
                                                        GrLOD_t largeLod, GrAspectRatio_t aspectRatio,
                                                        GrTextureFormat_t format, FxU32 evenOdd, void* data,
                                                        int start, int end);
FX_ENTRY void   FX_CALL grCheckForRoom(FxI32 n);
// data is untyped: type decides whether it is read as a GuNccTable or a GuTexPalette, and the
// compiler cannot catch a mismatch.
FX_ENTRY void   FX_CALL grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void* data);
FX_ENTRY void   FX_CALL grTexDownloadTablePartial(GrChipID_t tmu, GrTexTable_t type, void* data, int start, int end);
// lodBlend mixes neighbouring levels by the LOD fraction and goes together with the trilinear
// combine settings.
FX_ENTRY void   FX_CALL grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend);
FX_ENTRY void   FX_CALL grTexMultibase(GrChipID_t tmu, FxBool enable);
FX_ENTRY void   FX_CALL grTexMultibaseAddress(GrChipID_t tmu, GrTexBaseRange_t range, FxU32 startAddress,
                                              FxU32 evenOdd, GrTexInfo* info);
// Set info->size first, and use lfbPtr only after FXTRUE. The matching grLfbUnlock takes the same
// type and buffer.
FX_ENTRY FxBool FX_CALL grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode,
                                  GrOriginLocation_t origin, FxBool pixelPipeline, GrLfbInfo_t* info);
FX_ENTRY FxBool FX_CALL grLfbUnlock(GrLock_t type, GrBuffer_t buffer);
FX_ENTRY void   FX_CALL grLfbConstantAlpha(GrAlpha_t alpha);
// Supplies the depth for frame buffer writes whose format carries none, as grLfbConstantAlpha does
// for alpha.
FX_ENTRY void   FX_CALL grLfbConstantDepth(FxU16 depth);
FX_ENTRY void   FX_CALL grLfbWriteColorSwizzle(FxBool swizzleBytes, FxBool swapWords);
FX_ENTRY void   FX_CALL grLfbWriteColorFormat(GrColorFormat_t colorFormat);
// The source stride is a signed count of bytes, while grLfbReadRegion takes its destination stride
// as unsigned.
FX_ENTRY FxBool FX_CALL grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y,
                                         GrLfbSrcFmt_t src_format, FxU32 src_width, FxU32 src_height,
                                         FxI32 src_stride, void* src_data);
FX_ENTRY FxBool FX_CALL grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width,
                                        FxU32 src_height, FxU32 dst_stride, void* dst_data);
FX_ENTRY void   FX_CALL grAADrawLine(const GrVertex* v1, const GrVertex* v2);
FX_ENTRY void   FX_CALL grAADrawPoint(const GrVertex* pt);
FX_ENTRY void   FX_CALL grAADrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]);
FX_ENTRY void   FX_CALL grAADrawPolygonVertexList(int nverts, const GrVertex vlist[]);
// One flag for each edge. An edge shared by two triangles of a surface should be left off, or both
// blend with the background and a seam shows.
FX_ENTRY void   FX_CALL grAADrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c,
                                         FxBool ab_antialias, FxBool bc_antialias, FxBool ca_antialias);
// Comes before the other gr and gu calls, with grGlideShutdown as its counterpart at the end.
FX_ENTRY void   FX_CALL grGlideInit(void);
FX_ENTRY void   FX_CALL grGlideShutdown(void);
// The 80 in the parameter is not enforced by the compiler; the caller must provide that much room.
FX_ENTRY void   FX_CALL grGlideGetVersion(char version[80]);
// Saves drawing state to be put back with grGlideSetState. Texture memory and the picture are not
// part of it.
FX_ENTRY void   FX_CALL grGlideGetState(GrState* state);
FX_ENTRY void   FX_CALL grGlideSetState(const GrState* state);
FX_ENTRY void   FX_CALL grGlideShamelessPlug(const FxBool on);
// What hintMask means depends on hintType: for GR_HINT_STWHINT it is a set of GR_STWHINT bits, for
// the other types a different value.
FX_ENTRY void   FX_CALL grHints(GrHint_t hintType, FxU32 hintMask);
// Returns the handle for the other guTex calls, or GR_NULL_MIPMAP_HANDLE when no room is left. It
// reserves memory and records attributes; the texels follow with guTexDownloadMipMap.
FX_ENTRY GrMipMapId_t FX_CALL guTexAllocateMemory(GrChipID_t tmu, FxU8 odd_even_mask, int width, int height,
                                                  GrTextureFormat_t fmt, GrMipMapMode_t mm_mode,
                                                  GrLOD_t smallest_lod, GrLOD_t largest_lod,
                                                  GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                                                  GrTextureClampMode_t t_clamp_mode,
                                                  GrTextureFilterMode_t minfilter_mode,
                                                  GrTextureFilterMode_t magfilter_mode, float lod_bias,
                                                  FxBool trilinear);
FX_ENTRY FxBool FX_CALL guTexChangeAttributes(GrMipMapId_t mmid, int width, int height, GrTextureFormat_t fmt,
                                              GrMipMapMode_t mm_mode, GrLOD_t smallest_lod, GrLOD_t largest_lod,
                                              GrAspectRatio_t aspect, GrTextureClampMode_t s_clamp_mode,
                                              GrTextureClampMode_t t_clamp_mode,
                                              GrTextureFilterMode_t minFilterMode,
                                              GrTextureFilterMode_t magFilterMode);
FX_ENTRY void   FX_CALL guTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc);
FX_ENTRY GrMipMapId_t FX_CALL guTexGetCurrentMipMap(GrChipID_t tmu);
FX_ENTRY GrMipMapInfo* FX_CALL guTexGetMipMapInfo(GrMipMapId_t mmid);
FX_ENTRY FxU32  FX_CALL guTexMemQueryAvail(GrChipID_t tmu);
// Gives up the manager's whole allocation at once, so handles obtained before it must not be used
// again.
FX_ENTRY void   FX_CALL guTexMemReset(void);
FX_ENTRY void   FX_CALL guTexDownloadMipMap(GrMipMapId_t mmid, const void* src, const GuNccTable* table);
// Takes the address of the caller's data pointer, not the data itself, unlike guTexDownloadMipMap.
FX_ENTRY void   FX_CALL guTexDownloadMipMapLevel(GrMipMapId_t mmid, GrLOD_t lod, const void** src);
FX_ENTRY void   FX_CALL guTexSource(GrMipMapId_t id);
// bm_h is a long, eight bytes on many 64-bit platforms, between 32-bit arguments; a function
// pointer type used to bind this entry must declare it the same way.
FX_ENTRY void   FX_CALL ConvertAndDownloadRle(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                              GrAspectRatio_t aspectRatio, GrTextureFormat_t format,
                                              FxU32 evenOdd, FxU8* bm_data, long bm_h, FxU32 u0, FxU32 v0,
                                              FxU32 width, FxU32 height, FxU32 dest_width, FxU32 dest_height,
                                              FxU16* tlut);
FX_ENTRY void   FX_CALL guAADrawTriangleWithClip(const GrVertex* a, const GrVertex* b, const GrVertex* c);
// The WithClip forms cut the shape to the window of grClipWindow before drawing, which suits
// vertices that lie outside the screen.
FX_ENTRY void   FX_CALL guDrawTriangleWithClip(const GrVertex* a, const GrVertex* b, const GrVertex* c);
FX_ENTRY void   FX_CALL guDrawPolygonVertexListWithClip(int nverts, const GrVertex vlist[]);
FX_ENTRY void   FX_CALL guAlphaSource(GrAlphaSource_t mode);
FX_ENTRY void   FX_CALL guColorCombineFunction(GrColorCombineFnc_t fnc);
FX_ENTRY int    FX_CALL guEncodeRLE16(void* dst, void* src, FxU32 width, FxU32 height);
FX_ENTRY FxU16* FX_CALL guTexCreateColorMipMap(void);
FX_ENTRY void   FX_CALL guMovieStart(void);
FX_ENTRY void   FX_CALL guMovieStop(void);
FX_ENTRY void   FX_CALL guMovieSetName(const char* name);
// Entry 0 stands for w 1 and the distance doubles every four entries, so entry 4 is w 2 and entry
// 8 is w 4. Near distances get the finer steps.
FX_ENTRY float  FX_CALL guFogTableIndexToW(int i);
// The fog follows 1 - e^(-density * w): at density 0.5 and w 2 that is about 0.63, near 161 on the
// 0..255 scale before any final scaling.
FX_ENTRY void   FX_CALL guFogGenerateExp(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density);
// Squares density * w in the exponent, so fog starts more slowly near the viewer and closes in
// faster beyond: at density 0.5 and w 4 it is about 0.98 against 0.86 for the plain form.
FX_ENTRY void   FX_CALL guFogGenerateExp2(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density);
// nearZ and farZ are distances in w, not Z-buffer values. With 10 and 110 a point at w 60 is half
// fogged.
FX_ENTRY void   FX_CALL guFogGenerateLinear(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float nearZ, float farZ);
FX_ENTRY FxU32  FX_CALL guEndianSwapWords(FxU32 value);
FX_ENTRY FxU16  FX_CALL guEndianSwapBytes(FxU16 value);
// The first of two steps: it reads the header and the memory need without loading texels.
// gu3dfLoad comes second, once the caller has set the data pointer.
FX_ENTRY FxBool FX_CALL gu3dfGetInfo(const char* filename, Gu3dfInfo* info);
FX_ENTRY FxBool FX_CALL gu3dfLoad(const char* filename, Gu3dfInfo* data);
