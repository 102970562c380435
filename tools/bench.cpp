// Benchmark: the whole console core (CPU, picture unit, sound unit and the
// per-frame sample read the shell makes) on one cartridge, in emulated frames
// per second.
//
//   bench CARTRIDGE [--frames N] [--runs R] [--warmup W] [--reference] [--callgrind]
//
// After W warm-up frames it times R runs of N frames each and prints every
// run and their median. --reference uses the per-cycle sound unit and the
// per-dot picture unit instead of their batched catch-ups (which also turns
// off the frame runner's deferred sound catch-up and its reuse of the last
// horizon walk). --callgrind runs
// this program again under valgrind's callgrind tool, counting only inside
// core_run_frame and apu_read_samples, and prints the instructions per frame.
#include "core_internal.h"
#include "romrun.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int16_t bench_samples[16384];

static void bench_frames(int frames)
{
    for (int i = 0; i < frames; i++) {
        core_run_frame();
        apu_read_samples(bench_samples, 16384);
    }
}

static int bench_compare(const void* a, const void* b)
{
    double x = *(const double*)a;
    double y = *(const double*)b;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Runs valgrind on ourselves and reads the event total from its output file.
static int bench_callgrind(const char* self, const char* cart, int frames, int reference)
{
    const char* out_file = "bench.callgrind.out"; // in the current folder, removed afterwards
    char command[2048];
    snprintf(command, sizeof command,
             "valgrind --tool=callgrind --callgrind-out-file=%s --collect-atstart=no "
             "'--toggle-collect=core_run_frame*' '--toggle-collect=apu_read_samples*' "
             "'%s' '%s' --frames %d --runs 1 --warmup 0%s > /dev/null 2>&1",
             out_file, self, cart, frames, reference ? " --reference" : "");
    printf("counting with: %s\n", command);
    fflush(stdout);
    if (system(command) != 0) {
        fprintf(stderr, "valgrind failed or is missing; run the command above by hand and divide the\n"
                        "\"summary:\" total of callgrind_annotate by the frame count\n");
        return 1;
    }
    FILE* f = fopen(out_file, "r");
    if (!f) {
        fprintf(stderr, "no callgrind output in %s\n", out_file);
        return 1;
    }
    char line[512];
    unsigned long long total = 0;
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "summary:", 8) == 0 || strncmp(line, "totals:", 7) == 0)
            total = strtoull(strchr(line, ':') + 1, nullptr, 10);
    }
    fclose(f);
    remove(out_file);
    printf("%llu instructions in %d frames: %.0f instructions per frame\n", total, frames,
           frames > 0 ? (double)total / frames : 0.0);
    return 0;
}

int main(int argc, char** argv)
{
    const char* cart_path = nullptr;
    int frames = 2000;
    int runs = 5;
    int warmup = 120;
    int reference = 0;
    int callgrind = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = atoi(argv[++i]);
        else if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = atoi(argv[++i]);
        else if (strcmp(argv[i], "--warmup") == 0 && i + 1 < argc)
            warmup = atoi(argv[++i]);
        else if (strcmp(argv[i], "--reference") == 0)
            reference = 1;
        else if (strcmp(argv[i], "--callgrind") == 0)
            callgrind = 1;
        else if (argv[i][0] != '-' && !cart_path)
            cart_path = argv[i];
        else {
            fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (!cart_path || frames <= 0 || runs <= 0 || runs > 99 || warmup < 0) {
        fprintf(stderr, "usage: bench CARTRIDGE [--frames N] [--runs R] [--warmup W] [--reference] [--callgrind]\n");
        return 2;
    }
    if (callgrind)
        return bench_callgrind(argv[0], cart_path, frames, reference);

    char err[256];
    RomImage image;
    if (!romrun_load_file(cart_path, &image, err, sizeof err)) {
        fprintf(stderr, "%s\n", err);
        return 1;
    }
    if (!romrun_start(&image, -1)) {
        fprintf(stderr, "cartridge rejected: %s\n", cart_path);
        romrun_free(&image);
        return 1;
    }
    apu_reference_stepping = reference;
    ppu_reference_stepping = reference;

    bench_frames(warmup);
    double fps[99];
    for (int r = 0; r < runs; r++) {
        auto start = std::chrono::steady_clock::now();
        bench_frames(frames);
        auto end = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(end - start).count();
        fps[r] = seconds > 0.0 ? frames / seconds : 0.0;
        printf("run %d: %d frames in %.3f s: %.0f frames/s\n", r + 1, frames, seconds, fps[r]);
    }
    qsort(fps, (size_t)runs, sizeof fps[0], bench_compare);
    printf("%s%s: median %.0f emulated frames/s (%.1fx a real console)\n", cart_path,
           reference ? " (reference stepping)" : "", fps[runs / 2], fps[runs / 2] / 60.0988);
    romrun_free(&image);
    return 0;
}
