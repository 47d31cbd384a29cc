// ============================================================================
//  vdfsVolume.cpp - reading and writing volumes
// ============================================================================
#include "vdfsVolume.h"

#include "hostPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <unordered_set>

#include <sys/stat.h>

namespace fs = std::filesystem;

// Reads, checks and writes the volume format: a fixed header, then the files' data back to back,
// then a directory of variable-length records. Parsing goes header first, then directory, because
// the directory checks rely on the bounds the header check has established. Writing runs the other
// way: data and directory first, the header last, once offsets and checksum are known. Both sides
// share one rule for entry names, so a name written here is compared in the same form when it is
// read.
const char vdfSIGNATURE[16] = { 'S','K','B',' ','V','O','L','U','M','E',' ','1','.','0', 0x1A, 0x00 };

namespace {

// The Get functions assemble values byte by byte, lowest first, so neither the alignment of p nor
// the host's byte order matters: 0x34 0x12 gives 0x1234. The caller has to make sure that the
// bytes exist.
uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint64_t GetU64(const uint8_t* p) { return uint64_t(GetU32(p)) | (uint64_t(GetU32(p + 4)) << 32); }

// The Put functions append in the byte order that the Get functions read.
void PutU16(std::string& out, uint16_t v) { out += char(v & 0xFF); out += char(v >> 8); }
void PutU32(std::string& out, uint32_t v) { for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF); }
void PutU64(std::string& out, uint64_t v) { for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xFF); }

// A null error is allowed and drops the text. Returns false so that a check can fail in one
// statement.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// One entry per byte value, holding the effect of shifting its eight bits out, lowest first. Entry
// 128 moves its bit down in seven plain shifts, and the eighth turns it into 0xEDB88320.
struct CrcTable {
    uint32_t value[256];
    CrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            value[i] = c;
        }
    }
};

// The order and widths of the fields have to match the offsets in vdfParseHeader: 16 signature
// bytes, version at 16, dirOffset at 24, dirCrc at 48, created at 56, 64 bytes in all.
std::string EncodeHeader(const vdfHEADER& h)
{
    std::string out(vdfSIGNATURE, sizeof vdfSIGNATURE);
    PutU32(out, h.version);
    PutU32(out, h.entryCount);
    PutU64(out, h.dirOffset);
    PutU64(out, h.dirSize);
    PutU64(out, h.volumeSize);
    PutU32(out, h.dirCrc);
    PutU32(out, h.flags);
    PutU64(out, uint64_t(h.created));
    return out;
}

} // namespace

// Inverting on entry and on exit lets a checksum be continued: passing the result for one block as
// crc for the next gives the value for both joined. The table is built on the first call.
uint32_t vdfCrc32(const uint8_t* data, size_t size, uint32_t crc)
{
    static const CrcTable table;
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table.value[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Refuses a doubtful name by returning an empty string instead of repairing it. "data/x.tga"
// becomes "DATA\X.TGA", while "/x.tga", "a//b", "a/../b" and names with a colon or control
// character are refused.
std::string vdfNormaliseEntryName(const std::string& name)
{
    if (name.empty() || name.size() > vdfMAX_NAME)
        return std::string();
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == ':' || u == 0x7F)
            return std::string();
        out += (c == '/') ? '\\' : char(hpUpperByte(u));
    }
    size_t pos = 0;
    // The <= gives a trailing backslash its own round: in "A\" the second round starts at 2, the
    // length, finds an empty component and refuses the name.
    while (pos <= out.size()) {
        size_t end = out.find('\\', pos);
        if (end == std::string::npos)
            end = out.size();
        std::string comp = out.substr(pos, end - pos);
        if (comp.empty() || comp == "." || comp == "..")
            return std::string();
        pos = end + 1;
    }
    return out;
}

// Fills h before checking the values, so its contents count only when the result is true.
bool vdfParseHeader(const uint8_t* b, size_t size, uint64_t fileSize, vdfHEADER* h, std::string* error)
{
    if (size < vdfHEADER_SIZE || fileSize < vdfHEADER_SIZE)
        return Fail(error, "not a volume (shorter than its header)");
    if (memcmp(b, vdfSIGNATURE, sizeof vdfSIGNATURE) != 0)
        return Fail(error, "not a volume (wrong signature)");
    h->version = GetU32(b + 16);
    h->entryCount = GetU32(b + 20);
    h->dirOffset = GetU64(b + 24);
    h->dirSize = GetU64(b + 32);
    h->volumeSize = GetU64(b + 40);
    h->dirCrc = GetU32(b + 48);
    h->flags = GetU32(b + 52);
    h->created = int64_t(GetU64(b + 56));
    if (h->version != vdfVERSION)
        return Fail(error, "unknown volume version " + std::to_string(h->version));
    // Catches files that were cut short or had bytes appended.
    if (h->volumeSize != fileSize)
        return Fail(error, "damaged volume (its size is " + std::to_string(fileSize) + " bytes, its header says "
                           + std::to_string(h->volumeSize) + ")");
    // dirOffset is compared with fileSize first, so the subtraction cannot wrap, whereas a sum of
    // offset and size could. In a file of 1000 bytes with the directory at 900, a size of 100
    // passes and 101 does not.
    if (h->dirOffset < vdfHEADER_SIZE || h->dirOffset > fileSize || h->dirSize > fileSize - h->dirOffset)
        return Fail(error, "damaged volume (directory lies outside the file)");
    // Bounds the count before vdfParseDirectory reserves memory for it.
    if (h->entryCount > h->dirSize / vdfMIN_RECORD)
        return Fail(error, "damaged volume (entry count does not fit the directory)");
    return true;
}

// Needs a header that vdfParseHeader has accepted. After a failure entries may hold the records
// read so far and should not be used.
bool vdfParseDirectory(const vdfHEADER& h, const uint8_t* b, size_t size,
                       std::vector<vdfENTRY>* entries, std::string* error)
{
    if (size != h.dirSize)
        return Fail(error, "damaged volume (short directory)");
    if (vdfCrc32(b, size) != h.dirCrc)
        return Fail(error, "damaged volume (directory checksum)");
    entries->clear();
    entries->reserve(h.entryCount);
    std::unordered_set<std::string> files;
    std::set<std::string> dirs;
    size_t pos = 0;
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        if (size - pos < 2)
            return Fail(error, "damaged volume (directory ends inside a record)");
        uint16_t len = GetU16(b + pos);
        // A record is a 2-byte length, the name and 20 bytes: offset 8, size 4, time 8. A name of
        // 5 characters makes 27 bytes. Since the whole record has to fit, pos never passes size
        // and the subtractions cannot wrap.
        if (len == 0 || len > vdfMAX_NAME || size - pos - 2 < size_t(len) + 20)
            return Fail(error, "damaged volume (bad record " + std::to_string(i) + ")");
        vdfENTRY e;
        std::string raw(reinterpret_cast<const char*>(b + pos + 2), len);
        e.name = vdfNormaliseEntryName(raw);
        // The stored name must already be in normal form, because lookups compare it exactly with
        // a normalised path.
        if (e.name.empty() || e.name != raw)
            return Fail(error, "damaged volume (bad name in record " + std::to_string(i) + ")");
        const uint8_t* f = b + pos + 2 + len;
        e.offset = GetU64(f);
        e.size = GetU32(f + 8);
        e.modified = int64_t(GetU64(f + 12));
        pos += 2 + len + 20;
        // Data has to lie between the header and the directory. The size limit lets file sizes and
        // positions fit a signed 32-bit integer.
        if (e.size > 0x7FFFFFFFu || e.offset < vdfHEADER_SIZE || e.offset > h.dirOffset
            || e.size > h.dirOffset - e.offset)
            return Fail(error, "damaged volume (data of " + e.name + " lies outside the data area)");
        if (!files.insert(e.name).second)
            return Fail(error, "damaged volume (" + e.name + " is named twice)");
        // Collects every parent path: "A\B\C.TGA" adds "A" and "A\B".
        for (size_t s = e.name.find('\\'); s != std::string::npos; s = e.name.find('\\', s + 1))
            dirs.insert(e.name.substr(0, s));
        entries->push_back(std::move(e));
    }
    if (pos != size)
        return Fail(error, "damaged volume (bytes after the last record)");
    // Waits until all records are read, since a later record can turn an earlier file name into a
    // directory.
    for (const std::string& d : dirs)
        if (files.count(d))
            return Fail(error, "damaged volume (" + d + " is both a file and a directory)");
    return true;
}

bool vdfParseVolume(const uint8_t* data, size_t size, std::vector<vdfENTRY>* entries, std::string* error)
{
    vdfHEADER h;
    if (!vdfParseHeader(data, size, size, &h, error))
        return false;
    return vdfParseDirectory(h, data + h.dirOffset, size_t(h.dirSize), entries, error);
}

// Checks all names before creating the file, so a refused or repeated name leaves an existing
// volume untouched.
bool vdfWriteVolume(const std::string& volumePath, const std::vector<vdfPACKITEM>& items, std::string* error)
{
    std::vector<vdfENTRY> entries;
    std::unordered_set<std::string> seen;
    for (const vdfPACKITEM& item : items) {
        vdfENTRY e;
        e.name = vdfNormaliseEntryName(item.name);
        if (e.name.empty())
            return Fail(error, "cannot store the name \"" + item.name + "\"");
        if (!seen.insert(e.name).second)
            return Fail(error, "\"" + e.name + "\" is named twice");
        entries.push_back(e);
    }

    FILE* out = fopen(volumePath.c_str(), "wb");
    if (!out)
        return Fail(error, "cannot create " + volumePath + ": " + strerror(errno));
    // Zeros hold the header's place until the end. A file abandoned before then has no signature,
    // and vdfParseHeader refuses it.
    std::string blank(vdfHEADER_SIZE, '\0');
    bool ok = fwrite(blank.data(), 1, blank.size(), out) == blank.size();
    uint64_t offset = vdfHEADER_SIZE;
    std::vector<char> buffer(1 << 16);
    for (size_t i = 0; ok && i < items.size(); ++i) {
        FILE* in = fopen(items[i].diskPath.c_str(), "rb");
        if (!in) {
            Fail(error, "cannot read " + items[i].diskPath + ": " + strerror(errno));
            ok = false;
            break;
        }
        uint64_t size = 0;
        size_t n;
        // Counts the bytes really copied, so the directory agrees with the data even if the source
        // changes size meanwhile. ok is tested first, so a failed write ends the loop.
        while (ok && (n = fread(buffer.data(), 1, buffer.size(), in)) > 0) {
            ok = fwrite(buffer.data(), 1, n, out) == n;
            size += n;
        }
        // fread returns 0 both at the end and on an error; ferror tells them apart.
        ok = ok && !ferror(in);
        fclose(in);
        if (ok && size > 0x7FFFFFFFu) {
            Fail(error, items[i].diskPath + " is larger than 2 GB");
            ok = false;
        }
        struct stat st;
        entries[i].offset = offset;
        entries[i].size = uint32_t(size);
        // A failed stat is not an error here; the entry gets time 0.
        entries[i].modified = stat(items[i].diskPath.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
        offset += size;
    }

    std::string dir;
    for (const vdfENTRY& e : entries) {
        PutU16(dir, uint16_t(e.name.size()));
        dir += e.name;
        PutU64(dir, e.offset);
        PutU32(dir, e.size);
        PutU64(dir, uint64_t(e.modified));
    }
    vdfHEADER h;
    h.entryCount = uint32_t(entries.size());
    h.dirOffset = offset;
    h.dirSize = dir.size();
    h.volumeSize = offset + dir.size();
    h.dirCrc = vdfCrc32(reinterpret_cast<const uint8_t*>(dir.data()), dir.size());
    h.created = int64_t(time(nullptr));
    std::string header = EncodeHeader(h);
    ok = ok && fwrite(dir.data(), 1, dir.size(), out) == dir.size();
    ok = ok && fseek(out, 0, SEEK_SET) == 0 && fwrite(header.data(), 1, header.size(), out) == header.size();
    // Buffered bytes may reach the disk only now, so a full disk can first show up here.
    if (fclose(out) != 0)
        ok = false;
    if (!ok) {
        // Keeps a more exact text set earlier. The caller's string has to be empty at the start
        // for this one to appear.
        if (error && error->empty())
            *error = "cannot write " + volumePath;
        remove(volumePath.c_str());
    }
    return ok;
}

bool vdfPackDirectory(const std::string& volumePath, const std::string& sourceDir, std::string* error)
{
    std::vector<vdfPACKITEM> items;
    std::error_code ec;
    fs::recursive_directory_iterator it(sourceDir, ec), end;
    if (ec)
        return Fail(error, "cannot list " + sourceDir + ": " + ec.message());
    fs::path volumeAbs = fs::absolute(volumePath, ec);
    for (; it != end; it.increment(ec)) {
        if (ec)
            return Fail(error, "cannot list " + sourceDir + ": " + ec.message());
        if (!it->is_regular_file(ec))
            continue;
        if (fs::absolute(it->path(), ec) == volumeAbs)
            continue;                                   // never pack the volume into itself
        // generic_string uses forward slashes; vdfWriteVolume turns them into backslashes when it
        // normalises the name.
        std::string rel = fs::relative(it->path(), sourceDir, ec).generic_string();
        items.push_back({ rel, it->path().string() });
    }
    // Makes the order of data and records independent of the order in which the file system lists
    // files. Names that cannot be stored normalise to "" and come first; vdfWriteVolume then
    // refuses them, as it does "a.txt" beside "A.TXT".
    std::sort(items.begin(), items.end(),
              [](const vdfPACKITEM& a, const vdfPACKITEM& b) {
                  return vdfNormaliseEntryName(a.name) < vdfNormaliseEntryName(b.name);
              });
    return vdfWriteVolume(volumePath, items, error);
}
