// ============================================================================
//  hRegistry.cpp - Win32 stand-in: the registry as a per-user file store
//
//  Every key is a folder: <root>/<HKEY_...>/<component>/<component>/...
//  Components are matched without case (ASCII), so "software\Foo" finds the
//  folder created as "Software\Foo"; a new component keeps the spelling it
//  was given. Characters a folder name cannot hold ('/', '%', a leading '.')
//  are written as %XX. The values of a key live in the file ".values" in its
//  folder, one line each: "<name>=<type>:<hex bytes>", the name %XX-escaped.
//  Lines that do not read are skipped, so a damaged file never stops a read;
//  a write replaces the file through a temporary one and a rename.
// ============================================================================
#include "hInternal.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace hst {
namespace {

// Maps registry calls onto the file system: keys become folders, and a key's values become lines
// of one text file. A call resolves its handle and subkey to an OpenKey, KeyFolder walks that to a
// folder on disk, and ReadValues and WriteValues load or replace the folder's whole value list.
// Only the handle table stays in memory, so a query reads the file again and a set or delete
// rewrites it in full. The helpers take no lock; the Reg functions hold the mutex of R() around
// table and file work.
struct RegValue {
    std::string name;                   // as given when first written
    DWORD       type = REG_NONE;
    std::vector<BYTE> data;
};

// Holds the key's path, not its folder, so the folder is looked up again at each use and a handle
// can outlive it.
struct OpenKey {
    std::string hive;                   // "HKEY_CURRENT_USER", ...
    std::vector<std::string> path;      // components as given
};

struct RegistryState {
    std::mutex  mutex;
    // The number handed out as HKEY leads to its key. Root keys are not in here; HiveName answers
    // for them.
    std::map<uintptr_t, OpenKey> keys;
    // Only ever goes up, so a closed handle becomes unknown instead of naming a later key.
    uintptr_t   next = 0x40010;
};

RegistryState& R()
{
    // Allocated and never deleted, so calls made while the process is shutting down still find a
    // live table.
    static auto* state = new RegistryState;
    return *state;
}

// The first variable that is set and not empty decides, and it is asked anew on each KeyFolder
// call. With only HOME=/home/u set, the result is /home/u/.config/skarbel-registry.
std::string RegistryRoot()
{
    const char* dir = getenv("SKARBEL_REGISTRY_DIR");
    if (dir && *dir)
        return dir;
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && *config)
        return std::string(config) + "/skarbel-registry";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/skarbel-registry";
}

// The name doubles as the first folder below the root. Null tells Resolve to look for the key in
// the handle table instead.
const char* HiveName(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    return nullptr;
}

// Resolves a handle (a root key or an open key) and a relative path into a
// full key; false for an unknown handle.
bool Resolve(HKEY key, LPCSTR subKey, OpenKey* out)
{
    if (const char* hive = HiveName(key)) {
        out->hive = hive;
        out->path.clear();
    } else {
        // The table is read without locking here, so the caller must already hold the mutex.
        auto it = R().keys.find(reinterpret_cast<uintptr_t>(key));
        if (it == R().keys.end())
            return false;
        *out = it->second;
    }
    std::string part;
    for (const char* p = subKey ? subKey : "";; ++p) {
        if (*p == '\\' || *p == 0) {
            // Empty components are dropped: "\Software\\Foo\" gives Software and Foo. The closing
            // zero counts as a separator, so the last component is stored before the loop ends.
            if (!part.empty())
                out->path.push_back(part);
            part.clear();
            if (!*p)
                break;
        } else {
            part += *p;
        }
    }
    return true;
}

// '%' is escaped too, or Unescape could not tell it from an escape. The leading dot keeps "." and
// ".." from acting as folder steps and a subkey from colliding with ".values". With escapeEquals,
// "../a=b" becomes "%2E.%2Fa%3Db"; folder names keep their '='.
std::string Escape(const std::string& name, bool escapeEquals)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // As a signed char, a byte above 0x7F would be negative and pass for a control character.
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '%' || c == '/' || (i == 0 && c == '.') || (escapeEquals && c == '=')) {
            char hex[4];
            snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Gives false for an escape that is cut short or not hexadecimal; by then out may hold part of the
// text.
bool Unescape(const std::string& text, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses it.
        if (i + 2 >= text.size())
            return false;
        int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        *out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// The folder of one component inside `dir`: an existing one whatever its case
// (the exact spelling first), else the escaped spelling given.
std::string FindComponent(const std::string& dir, const std::string& component, bool* exists)
{
    // Names on disk are in escaped form, so the comparison must use that form too.
    std::string wanted = Escape(component, false);
    struct stat st;
    if (stat((dir + "/" + wanted).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *exists = true;
        return dir + "/" + wanted;
    }
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            // Escape never yields a leading dot, so such entries cannot be keys.
            if (e->d_name[0] == '.' || strcasecmp(e->d_name, wanted.c_str()) != 0)
                continue;
            std::string candidate = dir + "/" + e->d_name;
            // If several folders differ only in case, the smallest name wins, which keeps the
            // choice independent of the order readdir delivers.
            if (stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (found.empty() || candidate < found))
                found = candidate;
        }
        closedir(d);
    }
    *exists = !found.empty();
    return found.empty() ? dir + "/" + wanted : found;
}

// The key's folder; with `create` missing folders are made. Empty when the
// key does not exist (or cannot be made).
std::string KeyFolder(const OpenKey& key, bool create, bool* created = nullptr)
{
    std::string dir = RegistryRoot();
    // The result is ignored because mkdir also fails for a root that already exists. Only the last
    // level is made, so the parent must exist; otherwise making the hive folder below fails and
    // the result is empty.
    if (create)
        mkdir(dir.c_str(), 0700);
    std::vector<std::string> parts = {key.hive};
    parts.insert(parts.end(), key.path.begin(), key.path.end());
    bool madeAny = false;
    for (const std::string& part : parts) {
        bool exists = false;
        dir = FindComponent(dir, part, &exists);
        if (!exists) {
            // Folders made before a failure stay behind.
            if (!create || mkdir(dir.c_str(), 0700) != 0)
                return std::string();
            madeAny = true;
        }
    }
    // A folder just made has no subfolders, so once one is made the rest are too. The flag
    // therefore tells whether the key itself is new.
    if (created)
        *created = madeAny;
    return dir;
}

// A missing file gives an empty list, the normal state of a key that has no values yet.
std::vector<RegValue> ReadValues(const std::string& folder)
{
    std::vector<RegValue> values;
    FILE* f = fopen((folder + "/.values").c_str(), "rb");
    if (!f)
        return values;
    std::string line;
    auto take = [&] {
        // Names have '=' escaped and the data holds none, so the last '=' ends the name. The colon
        // is sought only after it, which lets names contain colons: "a:b=1:4100" reads as name
        // a:b, type 1, bytes 41 00.
        size_t eq = line.rfind('=');
        size_t colon = line.find(':', eq == std::string::npos ? 0 : eq);
        RegValue v;
        if (eq == std::string::npos || colon == std::string::npos || !Unescape(line.substr(0, eq), &v.name))
            return;
        char* end = nullptr;
        std::string typeText = line.substr(eq + 1, colon - eq - 1);
        unsigned long type = strtoul(typeText.c_str(), &end, 10);
        if (typeText.empty() || *end)
            return;
        v.type = DWORD(type);
        std::string hex = line.substr(colon + 1);
        if (hex.size() % 2)
            return;
        for (size_t i = 0; i < hex.size(); i += 2) {
            int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0)
                return;
            v.data.push_back(BYTE(hi * 16 + lo));
        }
        // A repeated name, whatever its case, overwrites the earlier entry. The callers rely on
        // each name being in the list once.
        for (RegValue& old : values)
            if (strcasecmp(old.name.c_str(), v.name.c_str()) == 0) {
                old = v;
                return;
            }
        values.push_back(v);
    };
    for (int c; (c = fgetc(f)) != EOF;) {
        if (c == '\n') {
            take();
            line.clear();
        } else if (c != '\r') {
            line += char(c);
        }
    }
    // The last line may lack its newline.
    if (!line.empty())
        take();
    fclose(f);
    return values;
}

// The old file stays untouched until the rename, so a failed write loses nothing.
bool WriteValues(const std::string& folder, const std::vector<RegValue>& values)
{
    std::string path = folder + "/.values";
    std::string temp = path + ".new";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = true;
    for (const RegValue& v : values) {
        std::string line = Escape(v.name, true) + "=" + std::to_string(v.type) + ":";
        for (BYTE b : v.data) {
            char hex[3];
            snprintf(hex, sizeof(hex), "%02X", b);
            line += hex;
        }
        line += "\n";
        ok = ok && fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    // fclose writes out buffered data and can fail even if each fwrite succeeded. It stands first
    // so that the file is closed after an error as well.
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Needs the mutex held. Opening the same key twice gives two handles, each closed on its own.
HKEY NewHandle(const OpenKey& key)
{
    uintptr_t id = R().next;
    R().next += 4;
    R().keys[id] = key;
    return reinterpret_cast<HKEY>(id);
}

} // namespace
} // namespace hst

using namespace hst;

// Options and access rights are ignored. The result is null after any failure past the first
// check.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Lock lock(R().mutex);
    OpenKey full;
    if (!Resolve(key, subKey, &full))
        return ERROR_INVALID_HANDLE;
    if (KeyFolder(full, false).empty())
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(full);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Lock lock(R().mutex);
    OpenKey full;
    if (!Resolve(key, subKey, &full))
        return ERROR_INVALID_HANDLE;
    bool created = false;
    // Existing keys go through here as well; created stays false for them.
    if (KeyFolder(full, true, &created).empty())
        return ERROR_CANTWRITE;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(full);
    return ERROR_SUCCESS;
}

// Usually called twice: with null data it only reports the size, then it fills the buffer. Bytes
// come back as stored, with no terminator added.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    Lock lock(R().mutex);
    OpenKey full;
    if (!Resolve(key, nullptr, &full))
        return ERROR_INVALID_HANDLE;
    std::string folder = KeyFolder(full, false);
    if (folder.empty())
        return ERROR_FILE_NOT_FOUND;
    const char* name = valueName ? valueName : "";
    for (const RegValue& v : ReadValues(folder)) {
        if (strcasecmp(v.name.c_str(), name) != 0)
            continue;
        if (type)
            *type = v.type;
        if (!size)
            return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
        DWORD needed = DWORD(v.data.size());
        // A 5-byte value offered 4 bytes copies nothing, sets *size to 5 and returns
        // ERROR_MORE_DATA; the type is already filled in.
        if (data && *size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (data && needed)
            memcpy(data, v.data.data(), needed);
        *size = needed;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    Lock lock(R().mutex);
    OpenKey full;
    if (!Resolve(key, nullptr, &full))
        return ERROR_INVALID_HANDLE;
    std::string folder = KeyFolder(full, false);
    if (folder.empty())
        return ERROR_BADKEY;
    // Reading, changing and writing happen under one lock, so two threads cannot drop each other's
    // values. Lines that ReadValues skipped are gone after the write.
    std::vector<RegValue> values = ReadValues(folder);
    RegValue v;
    v.name = valueName ? valueName : "";
    v.type = type;
    v.data.assign(data, data + size);
    bool replaced = false;
    for (RegValue& old : values)
        if (strcasecmp(old.name.c_str(), v.name.c_str()) == 0) {
            // Keeps the spelling under which the value was first written.
            v.name = old.name;
            old = v;
            replaced = true;
        }
    if (!replaced)
        values.push_back(v);
    return WriteValues(folder, values) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    Lock lock(R().mutex);
    OpenKey full;
    if (!Resolve(key, nullptr, &full))
        return ERROR_INVALID_HANDLE;
    std::string folder = KeyFolder(full, false);
    if (folder.empty())
        return ERROR_BADKEY;
    std::vector<RegValue> values = ReadValues(folder);
    const char* name = valueName ? valueName : "";
    for (auto it = values.begin(); it != values.end(); ++it)
        if (strcasecmp(it->name.c_str(), name) == 0) {
            values.erase(it);
            // Returns at once, since erase has invalidated the iterator.
            return WriteValues(folder, values) ? ERROR_SUCCESS : ERROR_CANTWRITE;
        }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegCloseKey(HKEY key)
{
    // Root keys are not in the table; closing one succeeds and changes nothing. Values are already
    // on disk, so closing has nothing to save.
    if (HiveName(key))
        return ERROR_SUCCESS;
    Lock lock(R().mutex);
    return R().keys.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
