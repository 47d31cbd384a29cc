// ============================================================================
//  zScriptBlock.cpp - string slots of script-visible blocks
// ============================================================================
#include "zScriptBlock.h"

#include "zError.h"

#include <cstring>
#include <unordered_map>
#include <vector>

// ----------------------------------------------------------------------------
//  zSTRINGSLOT
// ----------------------------------------------------------------------------
zSTRINGSLOT::zSTRINGSLOT()
{
    std::memset(raw, 0, sizeof(raw));
}

zSTRINGSLOT::zSTRINGSLOT(const zSTRINGSLOT& source)
{
    std::memset(raw, 0, sizeof(raw));
    if (const zTEXT* text = source.GetPointer())
        SetPointer(new zTEXT(*text));
}

zSTRINGSLOT& zSTRINGSLOT::operator=(const zSTRINGSLOT& source)
{
    if (&source != this) {
        if (const zTEXT* text = source.GetPointer())
            Set(*text);
        else
            Clear();
    }
    return *this;
}

zSTRINGSLOT::~zSTRINGSLOT()
{
    delete GetPointer();
}

zTEXT* zSTRINGSLOT::GetPointer() const
{
    zTEXT* text;
    std::memcpy(&text, raw, sizeof(text));
    return text;
}

void zSTRINGSLOT::SetPointer(zTEXT* text)
{
    std::memcpy(raw, &text, sizeof(text));
}

const zTEXT& zSTRINGSLOT::Get() const
{
    const zTEXT* text = GetPointer();
    return text ? *text : zSTR_EMPTY;
}

void zSTRINGSLOT::Set(const zTEXT& text)
{
    if (zTEXT* own = GetPointer())
        *own = text;                        // may be the slot's own text: std::string copes
    else
        SetPointer(new zTEXT(text));
}

zTEXT* zSTRINGSLOT::GetText()
{
    zTEXT* text = GetPointer();
    if (!text) {
        text = new zTEXT;
        SetPointer(text);
    }
    return text;
}

void zSTRINGSLOT::Clear()
{
    delete GetPointer();
    SetPointer(nullptr);
}

// ----------------------------------------------------------------------------
//  zSTRINGPSLOT
// ----------------------------------------------------------------------------
// A handle is an entry's index (low bits) and its generation (high bits);
// the generation moves on each time the entry is dropped, and freed entries
// are taken again first, so the table holds as many entries as there are
// strings named at once.
namespace {

constexpr int       kIndexBits  = 22;
constexpr uint32_t  kIndexMask  = (1u << kIndexBits) - 1;
constexpr uint32_t  kGenerations = 1u << (32 - kIndexBits);

struct zTStringHandle {
    zTEXT*          text = nullptr;                 // null: free
    uint32_t        refs = 0;                       // slots holding the handle
    uint32_t        generation = 0;
};

struct zTStringHandles {
    std::vector<zTStringHandle>             entries { zTStringHandle() };   // index 0 is null
    std::vector<uint32_t>                   freeIndices;
    std::unordered_map<const zTEXT*, uint32_t> handles;
};

// Never destroyed: slots with static storage release their handles at exit,
// after a static table would be gone.
zTStringHandles& Handles()
{
    static zTStringHandles& table = *new zTStringHandles;
    return table;
}

uint32_t MakeHandle(uint32_t index, uint32_t generation)
{
    return index | (generation << kIndexBits);
}

// The live entry a handle names, or null.
zTStringHandle* EntryOf(uint32_t handle)
{
    zTStringHandles& table = Handles();
    const uint32_t index = handle & kIndexMask;
    if (index == 0 || index >= table.entries.size())
        return nullptr;
    zTStringHandle& entry = table.entries[index];
    return entry.text && entry.generation == (handle >> kIndexBits) ? &entry : nullptr;
}

} // namespace

uint32_t zSTRINGPSLOT::Acquire(zTEXT* text)
{
    if (!text)
        return 0;
    zTStringHandles& table = Handles();
    auto found = table.handles.find(text);
    if (found != table.handles.end())
        return Share(found->second);
    uint32_t index;
    if (!table.freeIndices.empty()) {
        index = table.freeIndices.back();
        table.freeIndices.pop_back();
    } else if (table.entries.size() <= kIndexMask) {
        index = static_cast<uint32_t>(table.entries.size());
        table.entries.emplace_back();
    } else {
        zLOG::Warn("U:PAR: Too many strings named by STRINGP members at once: the member is cleared");
        return 0;
    }
    zTStringHandle& entry = table.entries[index];
    entry.text = text;
    entry.refs = 1;
    const uint32_t handle = MakeHandle(index, entry.generation);
    table.handles.emplace(text, handle);
    return handle;
}

void zSTRINGPSLOT::Release(uint32_t handle)
{
    zTStringHandle* entry = EntryOf(handle);
    if (!entry || --entry->refs > 0)
        return;
    zTStringHandles& table = Handles();
    table.handles.erase(entry->text);
    entry->text = nullptr;
    entry->generation = (entry->generation + 1) % kGenerations;
    table.freeIndices.push_back(handle & kIndexMask);
}

uint32_t zSTRINGPSLOT::HandleOf(const zTEXT* text)
{
    const zTStringHandles& table = Handles();
    auto found = text ? table.handles.find(text) : table.handles.end();
    return found != table.handles.end() ? found->second : 0;
}

zTEXT* zSTRINGPSLOT::TextOf(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    if (zTStringHandle* entry = EntryOf(handle))
        return entry->text;
    zLOG::Warn("U:PAR: STRINGP member names no string (handle : " + zTEXT(handle) + " )");
    return nullptr;
}

size_t zSTRINGPSLOT::CountHandles()
{
    return Handles().handles.size();
}

uint32_t zSTRINGPSLOT::Share(uint32_t handle)
{
    zTStringHandle* entry = EntryOf(handle);
    if (!entry)
        return 0;
    ++entry->refs;
    return handle;
}

zSTRINGPSLOT::zSTRINGPSLOT(const zSTRINGPSLOT& source)
    : handle(Share(source.handle))
{
}

zSTRINGPSLOT& zSTRINGPSLOT::operator=(const zSTRINGPSLOT& source)
{
    const uint32_t old = handle;
    handle = Share(source.handle);          // first, so that a slot given itself keeps its entry
    Release(old);
    return *this;
}

zSTRINGPSLOT::~zSTRINGPSLOT()
{
    Release(handle);
}

zTEXT* zSTRINGPSLOT::Get() const
{
    return TextOf(handle);
}

void zSTRINGPSLOT::Set(zTEXT* text)
{
    const uint32_t old = handle;
    handle = Acquire(text);                 // first, so that setting the same string keeps its entry
    Release(old);
}
