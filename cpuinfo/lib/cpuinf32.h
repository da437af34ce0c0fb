#pragma once
/* The entries of the processor-information library, as callers look them up
 * by name after loading it at run time. Nobody links against the library, so
 * this header gives the entries' types rather than prototypes; the library
 * checks its definitions against them. */

#include <stdint.h>

/* One speed measurement. Cycles and ElapsedMicroseconds both 0 means the
 * processor cannot be timed. */
typedef struct SpeedRecord {
    uint32_t Cycles;              /* time-stamp counter cycles during the measurement */
    uint32_t ElapsedMicroseconds; /* length of the measurement */
    uint32_t RawMHz;              /* cycles per microsecond, truncated */
    uint32_t NormalizedMHz;       /* cycles per microsecond, rounded to the nearest MHz */
} SpeedRecord;

/* wincpuid: the processor's family from the identification instruction, with
 * bit 15 set when the vendor is not "GenuineIntel". 0 when the family is unknown. */
typedef uint16_t WinCpuIdEntry(void);

/* wincpuidsupport: non-zero when the identification instruction is there. */
typedef uint16_t WinCpuIdSupportEntry(void);

/* wincpufeatures: the feature word (leaf 1, EDX); bit 23 is MMX, bit 4 the
 * time-stamp counter. 0 when the instruction is missing. */
typedef uint32_t WinCpuFeaturesEntry(void);

/* cpuspeed: measures the clock over a short interval of about a millisecond,
 * so that 1000 calls in a row take about a second. Callers pass 0; every value
 * measures the same way. All zeros without a time-stamp counter. */
typedef SpeedRecord CpuSpeedEntry(int32_t);
