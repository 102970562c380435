// Benchmark: the setup's cartridge check (rom_verify) on a player's whole
// collection, a folder of images and a collection archive, in seconds.
//
//   verify_bench [--images N] [--members M] [--runs R]
//
// Builds in a scratch folder of its own (removed at the end) a folder of N
// images (default 3,000, about 200 KB each, of five shapes that are not the
// game's) and an archive of M deflated images of the same kind (default
// 1,500, about 300 MB), each with the supported shape's image as the last
// one checked: in the folder the file that the listing gives last, in the
// archive the last member. That image is our own, its CRC-32 forged to the
// supported revision's, so the verdict is "Verified". The files are written
// just before, so they are in the page cache. Times R runs (default 5) of
// the check on each and prints every run, the median and the verdict.
#include "files.h"
#include "ines_image.h"
#include "platform.h"
#include "verify.h"
#include "zip_build.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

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

// Times runs checks of path; prints them, the median and the verdict.
static void bench_check(const char* what, const std::string& path, int runs)
{
    std::vector<double> seconds;
    for (int r = 0; r < runs; r++) {
        auto start = std::chrono::steady_clock::now();
        rom_verify(path.c_str());
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    printf("%s: runs", what);
    for (double s : seconds)
        printf(" %.3f", s);
    qsort(seconds.data(), seconds.size(), sizeof seconds[0], bench_compare);
    printf(" s; median %.3f s\n", seconds[seconds.size() / 2]);
    printf("  verdict %d: \"%s\" / \"%s\" / \"%s\"\n", (int)rom_verdict.verdict, rom_verdict.lines[0],
           rom_verdict.lines[1], rom_verdict.lines[3]);
}

int main(int argc, char** argv)
{
    int images = 3000, members = 1500, runs = 5;
    for (int i = 1; i < argc; i++) {
        if (i + 1 < argc && strcmp(argv[i], "--images") == 0)
            images = atoi(argv[++i]);
        else if (i + 1 < argc && strcmp(argv[i], "--members") == 0)
            members = atoi(argv[++i]);
        else if (i + 1 < argc && strcmp(argv[i], "--runs") == 0)
            runs = atoi(argv[++i]);
        else {
            fprintf(stderr, "usage: verify_bench [--images N] [--members M] [--runs R]\n");
            return 2;
        }
    }
    if (images < 1 || members < 0 || runs < 1) {
        fprintf(stderr, "verify_bench: N and R must be at least 1\n");
        return 2;
    }

    ScratchDir scratch;
    std::vector<Bytes> shapes;
    for (int s = 0; s < BENCH_SHAPES; s++)
        shapes.push_back(ines_random_image(bench_shapes[s].prg_units, bench_shapes[s].chr_units,
                                           bench_shapes[s].mapper, (uint32_t)s + 1));
    const Bytes game = bench_game_image();

    // The folder: every file first made empty, then filled in the order the
    // listing gives, the game's image last.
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
    printf("folder: %zu images, %.1f MB, the last listed (%s) of the supported shape\n", listed.size(),
           folder_bytes / 1e6, listed.empty() ? "-" : listed.back().c_str());
    bench_check("folder", folder, runs);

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
    // Releases the last check's list and archive before the folder goes.
    rom_verify(scratch.file("released").c_str());
    return 0;
}
