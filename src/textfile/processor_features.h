// What the processor offers the wide scans: AVX2, and AVX-512 with the byte
// instructions (BW) and byte permutes (VBMI) the 64-byte scan takes, each
// only where the operating system also keeps those registers.
//
// Found without __builtin_cpu_supports: the compiler's runtime behind it
// asks the processor for all of its features in a constructor at the start
// of every run, some ten CPUID instructions, and in a virtual machine each
// one traps to the host (about 3.5 us each on the machine of
// bench/results.txt: 38 us of a short run of 450). The C library has asked
// already at its own start and tells (<sys/platform/x86.h>, glibc 2.33 and
// later); elsewhere the processor is asked once, on first use, only what is
// needed.
#pragma once

namespace nodebell {

struct ProcessorFeatures {
  bool avx2 = false;
  // AVX-512F, BW and VBMI, and AVX2.
  bool avx512Bytes = false;
};

// As the C library found them, or else as the processor tells; the same for
// the whole run.
const ProcessorFeatures& FeaturesOfThisProcessor();

// Asked of the processor itself (CPUID and XGETBV), as where the C library
// does not tell; none on other processors.
ProcessorFeatures AskTheProcessor();

}  // namespace nodebell
