// Benchmark: the setup's cartridge check (rom_verify) on a player's whole
// collection, a folder of images and a collection archive, in seconds.
//
//   verify_bench [--images N] [--members M] [--shaped K] [--runs R]
//
// Builds in a scratch folder of its own (removed at the end):
// - a folder of N images (default 3,000, about 200 KB each, of five shapes
//   that are not the game's) and an archive of M deflated images of the
//   same kind (default 1,500, about 300 MB), each with the supported
//   shape's image as the last one checked: in the folder the file that the
//   listing gives last, in the archive the last member. That image is our
//   own, its CRC-32 forged to the supported revision's, so the verdict is
//   "Verified", and the check reads little more than a header per image.
// - a folder, a stored archive and a deflated archive of K images of the
//   game's very shape (default 450; mapper 4, 256 KB PRG + 128 KB CHR of
//   random bytes), none of them verified: the check must read each one
//   whole and take its CRC-32, and the verdict is "Recognised" (the first
//   image). Beside each, the baseline: the same bytes read (and decoded)
//   as plainly as possible, and their CRC-32 taken with zlib's crc32.
// The files are written just before, so they are in the page cache. Times
// R runs (default 5) of each and prints every run, the median and the
// verdict. A count of 0 leaves its collection out.
#include "files.h"
#include "ines_image.h"
#include "platform.h"
#include "verify.h"
#include "zip_build.h"

#include "zip.h"

#include <chrono>
#include <functional>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <zlib.h>

// The shapes of the other images: about 192 KB of PRG and CHR each.
struct BenchShape {
    int prg_units;
    int chr_units;
    int mapper;
};

static const BenchShape bench_shapes[] = {
    {8, 8, 1},  // 128 KB PRG + 64 KB CHR, MMC1
    {8, 8, 4},  // MMC3, not the game's sizes
    {12, 0, 2}, // 192 KB PRG, CHR RAM
    {4, 16, 3}, // 64 KB PRG + 128 KB CHR
    {12, 0, 7}, // 192 KB PRG, AxROM
};
enum { BENCH_SHAPES = sizeof bench_shapes / sizeof bench_shapes[0] };

static int bench_compare(const void* a, const void* b)
{
    double x = *(const double*)a;
    double y = *(const double*)b;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The other image number i: its shape's random bytes, two of them made its
// own, so that no two images are the same.
static const Bytes& bench_other_image(std::vector<Bytes>& shapes, int i)
{
    Bytes& image = shapes[(size_t)i % BENCH_SHAPES];
    image[INES_HEADER_SIZE] = (uint8_t)i;
    image[INES_HEADER_SIZE + 1] = (uint8_t)(i >> 8);
    return image;
}

// The supported shape with the supported revision's CRC-32.
static Bytes bench_game_image()
{
    Bytes image = ines_random_image(16, 16, 4, 2024);
    ines_forge_crc(image, expected_cart_crc);
    return image;
}

// Times runs of work; prints them and their median after what.
static void bench_time(const char* what, int runs, const std::function<void()>& work)
{
    std::vector<double> seconds;
    for (int r = 0; r < runs; r++) {
        auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    printf("%s: runs", what);
    for (double s : seconds)
        printf(" %.3f", s);
    qsort(seconds.data(), seconds.size(), sizeof seconds[0], bench_compare);
    printf(" s; median %.3f s\n", seconds[seconds.size() / 2]);
}

// Times runs checks of path; prints them, the median and the verdict.
static void bench_check(const char* what, const std::string& path, int runs)
{
    bench_time(what, runs, [&] { rom_verify(path.c_str()); });
    printf("  verdict %d: \"%s\" / \"%s\" / \"%s\"\n", (int)rom_verdict.verdict, rom_verdict.lines[0],
           rom_verdict.lines[1], rom_verdict.lines[3]);
}

// ---- the baselines: the same bytes read plainly, with zlib's CRC-32 ----

// A growing buffer that the baselines read into.
static std::vector<uint8_t> bench_buffer;

static uint8_t* bench_room(size_t bytes)
{
    if (bench_buffer.size() < bytes)
        bench_buffer.resize(bytes);
    return bench_buffer.data();
}

// Every file of folder read whole, and the CRC-32 of each; the CRCs folded
// into one, so that nothing can be left out.
static uint32_t bench_read_folder(const std::string& folder)
{
    uint32_t all = 0;
    PlatformDir dir;
    if (!platform_dir_first(folder.c_str(), &dir))
        return 0;
    do {
        if (dir.is_folder)
            continue;
        int64_t length = 0;
        FILE* f = platform_open_regular(test_join(folder, dir.name).c_str(), &length);
        if (f == nullptr)
            continue;
        uint8_t* bytes = bench_room((size_t)length);
        size_t got = fread(bytes, 1, (size_t)length, f);
        fclose(f);
        all ^= (uint32_t)crc32(0L, bytes, (uInt)got);
    } while (platform_dir_next(&dir));
    platform_dir_close(&dir);
    return all;
}

// A stored archive read from start to end, and its CRC-32.
static uint32_t bench_read_stored(const std::string& path)
{
    int64_t length = 0;
    FILE* f = platform_open_regular(path.c_str(), &length);
    if (f == nullptr)
        return 0;
    uint8_t* bytes = bench_room(1 << 20);
    uLong crc = crc32(0L, Z_NULL, 0);
    size_t got;
    while ((got = fread(bytes, 1, 1 << 20, f)) > 0)
        crc = crc32(crc, bytes, (uInt)got);
    fclose(f);
    return (uint32_t)crc;
}

// Every member of a deflated archive read and decoded in one call, and the
// CRC-32 of each decoded member, folded into one.
static uint32_t bench_read_deflated(const std::string& path)
{
    ZipArchive zip;
    ZipDirectory dir;
    if (zip_open(path.c_str(), &zip, &dir) != 1)
        return 0;
    std::vector<ZipEntry> members;
    ZipRecord record;
    while (zip_next_record(&dir, &record))
        members.push_back(record.entry);
    zip_free_directory(&dir);
    uint32_t all = 0;
    std::vector<uint8_t> compressed;
    for (const ZipEntry& m : members) {
        int64_t at = zip_locate_data(&zip, &m);
        compressed.resize((size_t)m.compressed_size);
        if (at < 0 || fseek(zip.file, (long)at, SEEK_SET) != 0 ||
            fread(compressed.data(), 1, compressed.size(), zip.file) != compressed.size())
            continue;
        uint8_t* out = bench_room((size_t)m.size);
        z_stream stream;
        memset(&stream, 0, sizeof stream);
        if (inflateInit2(&stream, -15) != Z_OK)
            continue;
        stream.next_in = compressed.data();
        stream.avail_in = (uInt)compressed.size();
        stream.next_out = out;
        stream.avail_out = (uInt)m.size;
        inflate(&stream, Z_FINISH);
        all ^= (uint32_t)crc32(0L, out, (uInt)stream.total_out);
        inflateEnd(&stream);
    }
    zip_close(&zip);
    return all;
}

static void bench_baseline(const char* what, int runs, uint32_t (*read)(const std::string&),
                           const std::string& path)
{
    uint32_t crc = 0;
    bench_time(what, runs, [&] { crc = read(path); });
    printf("  CRC-32s folded: %08X\n", (unsigned)crc);
}

// The game's shape, random bytes of its own, and never the supported CRC.
static Bytes bench_shaped_image(int i)
{
    Bytes image = ines_random_image(16, 16, 4, 9000u + (uint32_t)i);
    if (ines_data_crc(image) == expected_cart_crc)
        image[INES_HEADER_SIZE] ^= 1;
    return image;
}

// The folder, the stored and the deflated archive of count images of the
// game's shape, each checked and read plainly.
static int bench_shaped(ScratchDir& scratch, int count, int runs)
{
    const std::string folder = scratch.folder("shaped");
    std::vector<ZipMember> stored, deflated;
    double bytes = 0;
    for (int i = 0; i < count; i++) {
        char name[64];
        snprintf(name, sizeof name, "Cart %04d.nes", i);
        const Bytes image = bench_shaped_image(i);
        if (!test_write_file(test_join(folder, name), image)) {
            fprintf(stderr, "verify_bench: cannot write %s\n", name);
            return 0;
        }
        bytes += (double)image.size();
        stored.push_back(zip_member(std::string("Collection/") + name, image, 0));
        deflated.push_back(zip_member(std::string("Collection/") + name, image, 8));
    }
    const std::string stored_path = scratch.file("shaped-stored.zip");
    const std::string deflated_path = scratch.file("shaped-deflated.zip");
    if (!test_write_file(stored_path, zip_build(stored)) ||
        !test_write_file(deflated_path, zip_build(deflated))) {
        fprintf(stderr, "verify_bench: cannot write the archives\n");
        return 0;
    }
    printf("game's shape: %d images of 393,232 bytes, %.1f MB, none verified\n", count, bytes / 1e6);
    bench_check("shaped folder", folder, runs);
    bench_baseline("  baseline: read + zlib crc32", runs, bench_read_folder, folder);
    bench_check("shaped stored zip", stored_path, runs);
    bench_baseline("  baseline: read + zlib crc32", runs, bench_read_stored, stored_path);
    bench_check("shaped deflated zip", deflated_path, runs);
    bench_baseline("  baseline: read + inflate + zlib crc32", runs, bench_read_deflated, deflated_path);
    return 1;
}

int main(int argc, char** argv)
{
    int images = 3000, members = 1500, shaped = 450, runs = 5;
    for (int i = 1; i < argc; i++) {
        if (i + 1 < argc && strcmp(argv[i], "--images") == 0)
            images = atoi(argv[++i]);
        else if (i + 1 < argc && strcmp(argv[i], "--members") == 0)
            members = atoi(argv[++i]);
        else if (i + 1 < argc && strcmp(argv[i], "--shaped") == 0)
            shaped = atoi(argv[++i]);
        else if (i + 1 < argc && strcmp(argv[i], "--runs") == 0)
            runs = atoi(argv[++i]);
        else {
            fprintf(stderr, "usage: verify_bench [--images N] [--members M] [--shaped K] [--runs R]\n");
            return 2;
        }
    }
    if (images < 0 || members < 0 || shaped < 0 || runs < 1) {
        fprintf(stderr, "verify_bench: N, M and K must be 0 or more, R at least 1\n");
        return 2;
    }

    ScratchDir scratch;
    std::vector<Bytes> shapes;
    for (int s = 0; s < BENCH_SHAPES; s++)
        shapes.push_back(ines_random_image(bench_shapes[s].prg_units, bench_shapes[s].chr_units,
                                           bench_shapes[s].mapper, (uint32_t)s + 1));
    const Bytes game = bench_game_image();

    if (images > 0) {
        // The folder: every file first made empty, then filled in the order
        // the listing gives, the game's image last.
        const std::string folder = scratch.folder("collection");
        for (int i = 0; i <= images; i++) {
            char name[64];
            snprintf(name, sizeof name, "Cart %04d.nes", i);
            test_write_file(test_join(folder, name), Bytes());
        }
        std::vector<std::string> listed;
        PlatformDir dir;
        if (platform_dir_first(folder.c_str(), &dir)) {
            do {
                if (!dir.is_folder)
                    listed.push_back(dir.name);
            } while (platform_dir_next(&dir));
            platform_dir_close(&dir);
        }
        double folder_bytes = 0;
        for (size_t i = 0; i < listed.size(); i++) {
            const Bytes& image = i + 1 == listed.size() ? game : bench_other_image(shapes, (int)i);
            if (!test_write_file(test_join(folder, listed[i]), image)) {
                fprintf(stderr, "verify_bench: cannot write %s\n", listed[i].c_str());
                return 1;
            }
            folder_bytes += (double)image.size();
        }
        printf("folder: %zu images, %.1f MB, the last listed (%s) of the supported shape\n",
               listed.size(), folder_bytes / 1e6, listed.empty() ? "-" : listed.back().c_str());
        bench_check("folder", folder, runs);
    }

    if (members > 0) {
        std::vector<ZipMember> list;
        for (int i = 0; i < members; i++) {
            char name[64];
            snprintf(name, sizeof name, "Collection/Cart %04d.nes", i);
            list.push_back(zip_member(name, bench_other_image(shapes, i), 8));
        }
        list.push_back(zip_member("Collection/Quillbrook (USA) (Rev 1).nes", game, 8));
        const std::string archive_path = scratch.file("collection.zip");
        {
            const Bytes archive = zip_build(list);
            if (!test_write_file(archive_path, archive)) {
                fprintf(stderr, "verify_bench: cannot write %s\n", archive_path.c_str());
                return 1;
            }
            printf("zip: %d members, %.1f MB (deflated), the last of the supported shape\n", members + 1,
                   (double)archive.size() / 1e6);
        }
        bench_check("zip", archive_path, runs);
    }

    if (shaped > 0 && !bench_shaped(scratch, shaped, runs))
        return 1;
    // Releases the last check's list and archive before the folder goes.
    rom_verify(scratch.file("released").c_str());
    return 0;
}
