// Sound mixer, resampler and sample queue (placeholder: the queue only).
#include "core_internal.h"

#include <string.h>

SampleQueue sample_queue;

int apu_read_samples(int16_t* dst, int max)
{
    int n = max < sample_queue.count ? max : sample_queue.count;
    if (n <= 0)
        return 0;
    memcpy(dst, sample_queue.values, (size_t)n * sizeof(int16_t));
    memmove(sample_queue.values, sample_queue.values + n, (size_t)(sample_queue.count - n) * sizeof(int16_t));
    sample_queue.count -= n;
    return n;
}
