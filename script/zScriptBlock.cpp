// ============================================================================
//  zScriptBlock.cpp - string slots of script-visible blocks
// ============================================================================
#include "zScriptBlock.h"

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
namespace {

struct zTStringHandles {
    std::vector<zTEXT*>                     texts { nullptr };  // handle 0 is null
    std::unordered_map<zTEXT*, uint32_t>    handles;
};

zTStringHandles& Handles()
{
    static zTStringHandles table;
    return table;
}

} // namespace

uint32_t zSTRINGPSLOT::HandleOf(zTEXT* text)
{
    if (!text)
        return 0;
    zTStringHandles& table = Handles();
    auto found = table.handles.find(text);
    if (found != table.handles.end())
        return found->second;
    uint32_t handle = static_cast<uint32_t>(table.texts.size());
    table.texts.push_back(text);
    table.handles.emplace(text, handle);
    return handle;
}

zTEXT* zSTRINGPSLOT::TextOf(uint32_t handle)
{
    const zTStringHandles& table = Handles();
    return handle < table.texts.size() ? table.texts[handle] : nullptr;
}

zTEXT* zSTRINGPSLOT::Get() const
{
    return TextOf(handle);
}

void zSTRINGPSLOT::Set(zTEXT* text)
{
    handle = HandleOf(text);
}
