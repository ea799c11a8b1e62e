/* A clock the tests can set, for 32-bit Wine: preloaded into the i386 Wine
 * loader (LD_PRELOAD), it answers the wall-clock questions of the process
 * with the moment NODEBELL_FROZEN_CLOCK names (seconds since the epoch, the
 * clock standing still) and passes every other question on. 32-bit Wine
 * asks with the 64-bit time calls of glibc (__clock_gettime64 and its
 * kin), which libfaketime's i386 build does not catch.
 *
 * Built with clang -m32 -nostdlib: there are no i386 headers or libraries
 * here, so the few declarations it needs are written out below, and the C
 * library of the process supplies them when it is loaded. */

typedef long long Time64;
struct Timespec64 { /* struct __timespec64 of i386 glibc */
  Time64 seconds;
  long nanoseconds;
  long padding;
};
struct Timeval64 { /* struct __timeval64 */
  Time64 seconds;
  long long microseconds;
};

char* getenv(const char* name);
long long strtoll(const char* text, char** end, int base);
void* dlsym(void* handle, const char* name);
#define NEXT_IN_LOAD_ORDER ((void*)-1) /* RTLD_NEXT */

enum { kRealtime = 0, kRealtimeCoarse = 5, kRealtimeAlarm = 8 };

/* 1 and the frozen moment in *seconds when the clock is set. */
static int Frozen(Time64* seconds) {
  const char* text = getenv("NODEBELL_FROZEN_CLOCK");
  if (text == 0 || *text == '\0') return 0;
  *seconds = strtoll(text, 0, 10);
  return 1;
}

__attribute__((visibility("default"))) int __clock_gettime64(int clock, struct Timespec64* now) {
  Time64 seconds;
  if ((clock == kRealtime || clock == kRealtimeCoarse || clock == kRealtimeAlarm) &&
      Frozen(&seconds)) {
    now->seconds = seconds;
    now->nanoseconds = 0;
    now->padding = 0;
    return 0;
  }
  int (*next)(int, struct Timespec64*) =
      (int (*)(int, struct Timespec64*))dlsym(NEXT_IN_LOAD_ORDER, "__clock_gettime64");
  return next(clock, now);
}

__attribute__((visibility("default"))) int __gettimeofday64(struct Timeval64* now, void* zone) {
  Time64 seconds;
  if (now != 0 && Frozen(&seconds)) {
    now->seconds = seconds;
    now->microseconds = 0;
    return 0;
  }
  int (*next)(struct Timeval64*, void*) =
      (int (*)(struct Timeval64*, void*))dlsym(NEXT_IN_LOAD_ORDER, "__gettimeofday64");
  return next(now, zone);
}

__attribute__((visibility("default"))) Time64 __time64(Time64* now) {
  Time64 seconds;
  if (Frozen(&seconds)) {
    if (now != 0) *now = seconds;
    return seconds;
  }
  Time64 (*next)(Time64*) = (Time64(*)(Time64*))dlsym(NEXT_IN_LOAD_ORDER, "__time64");
  return next(now);
}
