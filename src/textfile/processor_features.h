// What an x86-64 processor offers the wide kernels (kernels_avx2.cpp,
// kernels_avx512.cpp), as the flags they are compiled with ask: AVX2 with
// BMI1, BMI2 and POPCNT, and AVX-512 with the byte instructions (BW) and
// byte permutes (VBMI) besides, each only where the operating system also
// keeps those registers.
//
// Found without __builtin_cpu_supports, whose runtime asks the processor
// for all of its features in a constructor at the start of every run, a
// cost in a virtual machine, where each CPUID traps to the host
// (docs/performance.md). The C library has asked already at its own start
// and tells (<sys/platform/x86.h>, glibc 2.33 and later); elsewhere the
// processor is asked once, on first use, only what is needed.
#pragma once

namespace nodebell {

struct ProcessorFeatures {
  // AVX2, BMI1, BMI2 and POPCNT.
  bool avx2 = false;
  // AVX-512F, BW and VBMI, and all of the above.
  bool avx512Bytes = false;
};

// As the C library found them, or else as the processor tells; the same for
// the whole run.
const ProcessorFeatures& FeaturesOfThisProcessor();

// Asked of the processor itself (CPUID and XGETBV), as where the C library
// does not tell.
ProcessorFeatures AskTheProcessor();

}  // namespace nodebell
