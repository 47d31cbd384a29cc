// ============================================================================
//  vdfpack.cpp - packs a directory tree into a volume, lists and checks one
//
//    vdfpack VOLUME.VDF DIRECTORY   every file below DIRECTORY, named by its
//                                   path below it (upper-cased)
//    vdfpack -l VOLUME.VDF          lists the entries: size, time, name
//    vdfpack -t VOLUME.VDF          checks the volume; exit code 0 when intact
//
//  Put the volume into the game's root directory (where config.d lies): the
//  virtual file system mounts every *.vdf there, in name order.
// ============================================================================
#include "vdfsVolume.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

int Usage()
{
    fprintf(stderr, "usage: vdfpack VOLUME.VDF DIRECTORY\n"
                    "       vdfpack -l VOLUME.VDF\n"
                    "       vdfpack -t VOLUME.VDF\n");
    return 2;
}

bool ReadWhole(const char* path, std::vector<uint8_t>* data)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        data->insert(data->end(), buffer, buffer + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

int ListOrTest(const char* path, bool list)
{
    std::vector<uint8_t> data;
    if (!ReadWhole(path, &data)) {
        fprintf(stderr, "vdfpack: cannot read %s\n", path);
        return 1;
    }
    std::vector<vdfENTRY> entries;
    std::string error;
    if (!vdfParseVolume(data.data(), data.size(), &entries, &error)) {
        fprintf(stderr, "vdfpack: %s: %s\n", path, error.c_str());
        return 1;
    }
    if (list) {
        for (const vdfENTRY& e : entries) {
            char when[32] = "-";
            time_t t = time_t(e.modified);
            struct tm local;
            if (localtime_r(&t, &local))
                strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
            printf("%10u  %s  %s\n", e.size, when, e.name.c_str());
        }
    }
    printf("%s: %zu entries, intact\n", path, entries.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    if (strcmp(argv[1], "-l") == 0 || strcmp(argv[1], "-t") == 0)
        return ListOrTest(argv[2], argv[1][1] == 'l');
    std::string error;
    if (!vdfPackDirectory(argv[1], argv[2], &error)) {
        fprintf(stderr, "vdfpack: %s\n", error.c_str());
        return 1;
    }
    return ListOrTest(argv[1], false);
}
