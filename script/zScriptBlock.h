// ============================================================================
//  zScriptBlock.h - script-visible data blocks inside engine objects
//
//  Script classes see their members at fixed byte offsets: INT, FLOAT, FUNC
//  and STRINGP take 4 bytes per element, STRING 16. An engine object bound to
//  a script instance keeps those members in a plain block with exactly that
//  layout, declared once as a struct and checked with static_asserts:
//
//      struct oSItemBlock {                    // script class C_ITEM
//          int             id;                 //   0
//          zSTRINGSLOT     name;               //   4
//          zSTRINGSLOT     nameID;             //  20
//          ...
//      };
//      static_assert(sizeof(oSItemBlock) == 248);
//      static_assert(offsetof(oSItemBlock, name) == 4);
//
//  The engine then moves the class's member offsets by the block's place in
//  its object and checks the size:
//
//      parser.RelocateClassMembers("C_ITEM", zSCRIPT_BLOCK_OFFSET(oCItem, block));
//      parser.CheckClassSizeByName("C_ITEM", sizeof(oSItemBlock));
//
//  zSTRINGSLOT   a STRING element: 16 bytes, 4-byte aligned, owning one
//                engine string (created on first write; unset reads as "")
//  zSTRINGPSLOT  a STRINGP element: 4 bytes naming an engine string that
//                lives elsewhere (a handle, since a host pointer does not fit)
//
//  Host pointers never leave memory: nothing here is written to files.
// ============================================================================
#pragma once

#include "zString.h"

#include <cstddef>
#include <cstdint>

class alignas(4) zSTRINGSLOT {
public:
                    zSTRINGSLOT();                              // unset (reads as the empty text)
                    zSTRINGSLOT(const zSTRINGSLOT& source);     // deep copy of the text
    zSTRINGSLOT&    operator=(const zSTRINGSLOT& source);
                    ~zSTRINGSLOT();

    const zTEXT&    Get() const;                                // the text; "" when unset
    void            Set(const zTEXT& text);                     // keeps the string object once created
    zTEXT*          GetText();                                  // the engine string, created when unset; its
                                                                // address holds while the slot lives
    void            Clear();                                    // frees the string; unset again
    bool            IsSet() const { return GetPointer() != nullptr; }

private:
    zTEXT*          GetPointer() const;
    void            SetPointer(zTEXT* text);

    // Bytes 0..7 hold the owned string's address (read and written unaligned),
    // bytes 8..15 stay 0.
    unsigned char   raw[16];
};
static_assert(sizeof(zSTRINGSLOT) == 16 && alignof(zSTRINGSLOT) == 4);

class zSTRINGPSLOT {
public:
                    zSTRINGPSLOT() = default;                   // null
                    zSTRINGPSLOT(const zSTRINGPSLOT& source);   // names the same string
    zSTRINGPSLOT&   operator=(const zSTRINGPSLOT& source);
                    ~zSTRINGPSLOT();

    zTEXT*          Get() const;                                // the string named, or null (a handle that names
                                                                // nothing any more is reported, never read)
    void            Set(zTEXT* text);                           // null clears
    uint32_t        GetHandle() const { return handle; }

    // The process-wide handle table behind STRINGP elements. Handle 0 is
    // null; every other handle names one engine string while some slot holds
    // it: the table counts the slots, and an entry goes with the last of
    // them. A handle carries its entry's generation, so a handle written over
    // a slot's bytes, or kept after its entry went, is told from a live one.
    // Like any pointer member, a slot must not outlive its string.
    static uint32_t HandleOf(const zTEXT* text);                // the handle slots hold for it; 0 when none does
    static zTEXT*   TextOf(uint32_t handle);                    // null for 0; null and a report for a gone handle
    static size_t   CountHandles();                             // entries now in the table

private:
    static uint32_t Acquire(zTEXT* text);                       // one slot more names TEXT: its handle
    static uint32_t Share(uint32_t handle);                     // one slot more holds HANDLE: it, or 0 when gone
    static void     Release(uint32_t handle);                   // one slot less; the last one drops the entry

    uint32_t        handle = 0;
};
static_assert(sizeof(zSTRINGPSLOT) == 4 && alignof(zSTRINGPSLOT) == 4);

// Byte offset of a block member inside its engine object, from the object's
// declaration (engine objects have virtual functions, so this is offsetof on a
// class that is not standard-layout: fine for single, non-virtual bases, which
// is how engine objects are built). Use it in plain code, not inside another
// macro's arguments, where compilers ignore the warning switch below.
#define zSCRIPT_BLOCK_OFFSET(OBJECT, MEMBER)                                        \
    ([]() -> int {                                                                  \
        _Pragma("GCC diagnostic push")                                              \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                    \
        constexpr int offset = static_cast<int>(offsetof(OBJECT, MEMBER));          \
        _Pragma("GCC diagnostic pop")                                               \
        return offset;                                                              \
    }())
