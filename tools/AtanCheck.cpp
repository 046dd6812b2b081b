// Compares the game's own arctangents (mathf::Atan, mathf::Atan2) with the C library's atanf
// and atan2f, bit for bit: every one of the 2^32 floats for the one-argument form, then, for
// the two-argument form, a table of special values crossed with itself and millions of pairs
// of several kinds (random bit patterns, near exponents, near the axes, near the diagonal, the
// horses' own steering inputs). Takes minutes; the test suite keeps a quick sample.
//   paddock_atan_check [--threads N] [--pairs N] [--no-atan]
#include <math.h>
#ifdef __GLIBC__
#include <gnu/libc-version.h>
#endif

#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Math.h"
#include "platform/Random.h"

namespace {

using platform::Quaternion;
using platform::Vector3;
namespace mathf = platform::mathf;

// Through pointers the compiler cannot see, so no call is worked out at compile time (GCC
// folds constant arguments with its own correctly rounded arithmetic, not the library's).
float (*volatile libAtan)(float) = ::atanf;
float (*volatile libAtan2)(float, float) = ::atan2f;

// Results are compared as bits because == would call 0.0 and -0.0 equal and a not-a-number
// different from itself.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float Float(uint32_t b) { return std::bit_cast<float>(b); }

// Each worker thread owns one, so drawing needs no lock.
struct Rng {
  uint64_t s;
  uint64_t Next() { return platform::SplitMix(s); }
  uint32_t Word() { return static_cast<uint32_t>(Next() >> 32); }
  // Keeps the top 24 bits, as many as a float's significand holds, so the conversion is exact. The
  // largest result is 1 - 2^-24, and rounding never brings it up to 1.
  float Unit() { return static_cast<float>(Next() >> 40) * 0x1p-24f; }  // [0, 1)
};

// Shared by all the threads of one run: the counters are atomic, and the examples are written
// under the lock. RunSplit reads the examples without it, once the workers have been joined.
struct Tally {
  std::atomic<uint64_t> done{0};
  std::atomic<uint64_t> mismatches{0};
  std::mutex lock;
  std::vector<std::string> examples;

  void Mismatch(const char* what, float y, float x, float mine, float lib) {
    // Counted before the limit on examples, so the total stays right after the tenth. Relaxed
    // order is enough, as no other data is published through this counter.
    mismatches.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard guard(lock);
    if (examples.size() >= 10) return;
    char line[200];
    // %a shows the exact value in hexadecimal, and the bits beside it tell apart not-a-numbers
    // that print alike.
    std::snprintf(line, sizeof line, "%s(%a [%08x], %a [%08x]): ours %a [%08x], library %a [%08x]", what, y, Bits(y), x,
                  Bits(x), mine, Bits(mine), lib, Bits(lib));
    examples.emplace_back(line);
  }
};

// Runs body(thread, rng, tally) on every thread and prints progress while they work.
void RunSplit(const char* title, int threads, uint64_t total, Tally& tally,
              const std::function<void(int, Rng&, Tally&)>& body) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      // The seed depends on the thread's number and the title, so threads and kinds draw different
      // sequences. The standard promises std::hash the same result only within one run of a
      // program, so the pairs may change between library builds.
      Rng rng{0x5eed0000ull + static_cast<uint64_t>(t) * 7919 + std::hash<std::string>{}(title)};
      body(t, rng, tally);
    });
  }
  std::atomic<bool> finished{false};
  std::thread progress([&] {
    while (!finished.load()) {
      // Waits about 5 s between prints in steps of 100 ms, so the end of the work is noticed
      // within about one step instead of a whole wait.
      for (int i = 0; i < 50 && !finished.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (finished.load()) break;
      // Goes to stderr with a carriage return, so each print overwrites the last and the results
      // on stdout stay apart.
      std::fprintf(stderr, "  %s: %5.1f %%\r", title, 100.0 * static_cast<double>(tally.done.load()) / total);
    }
  });
  // The workers must end first, then the flag is set, then the progress thread is joined. Joining
  // it before setting the flag would wait forever. The joins also keep the references the threads
  // hold valid until they end.
  for (auto& th : pool) th.join();
  finished = true;
  progress.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-28s %12" PRIu64 " done, %" PRIu64 " different (%.1f s)\n", title, tally.done.load(),
              tally.mismatches.load(), secs);
  for (const auto& e : tally.examples) std::printf("    %s\n", e.c_str());
  std::fflush(stdout);
}

void Compare2(Tally& tally, float y, float x) {
  const float mine = mathf::Atan2(y, x);
  const float lib = libAtan2(y, x);
  if (Bits(mine) != Bits(lib)) tally.Mismatch("atan2", y, x, mine, lib);
}

bool CheckEveryAtan(int threads) {
  Tally tally;
  const uint64_t total = 1ull << 32;
  RunSplit("atan, every float", threads, total, tally, [&](int t, Rng&, Tally& tl) {
    // Each range ends where the next begins, so no float is missed or done twice. Three threads
    // split at 1431655765 and 2863311530, and the last ends at 2^32.
    const uint64_t begin = total * t / threads, end = total * (t + 1) / threads;
    uint64_t counted = 0;
    // The counter needs 64 bits: a 32-bit one would wrap to 0 before reaching 2^32, and the last
    // thread would never stop.
    for (uint64_t b = begin; b < end; ++b) {
      const float x = Float(static_cast<uint32_t>(b));
      const float mine = mathf::Atan(x);
      const float lib = libAtan(x);
      // The one-argument form has no x; 1.0f only fills its place in the message, as atan2(y, 1)
      // is the same angle.
      if (Bits(mine) != Bits(lib)) tl.Mismatch("atan", x, 1.0f, mine, lib);
      // Progress is added in batches of 2^20, so the threads seldom meet at the shared counter.
      if (++counted == 1 << 20) {
        tl.done.fetch_add(counted, std::memory_order_relaxed);
        counted = 0;
      }
    }
    // Adds what is left of the last batch; without it the total printed would fall short whenever
    // a range is not a multiple of 2^20.
    tl.done.fetch_add(counted, std::memory_order_relaxed);
  });
  return tally.mismatches.load() == 0;
}

// Twenty values, each with both signs, give 40, and the caller crosses them into 1600 pairs.
// Negating 0.0f adds -0.0f, which matters because atan2 tells the two zeros apart.
std::vector<float> SpecialValues() {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> base = {0.0f,
                             Float(0x00000001),  // smallest subnormal
                             Float(0x007fffff),  // largest subnormal
                             std::numeric_limits<float>::min(),
                             0x1p-60f,
                             0x1p-29f,
                             0.4375f,
                             0.6875f,
                             1.0f,
                             Float(0x3f800001),
                             Float(0x3f7fffff),
                             1.1875f,
                             1.5f,
                             2.4375f,
                             0x1p25f,
                             0x1p60f,
                             std::numeric_limits<float>::max(),
                             inf,
                             Float(0x7fc00000),   // quiet not-a-number
                             Float(0x7fa00001)};  // signalling, with a payload
  std::vector<float> all;
  for (float v : base) {
    all.push_back(v);
    all.push_back(-v);
  }
  return all;
}

bool CheckAtan2(int threads, uint64_t pairs) {
  bool ok = true;
  {
    Tally tally;
    const std::vector<float> special = SpecialValues();
    const uint64_t total = special.size() * special.size();
    // One thread only: the body ignores its thread number, so a second would go through the whole
    // table again and count past the total.
    RunSplit("atan2, special values", 1, total, tally, [&](int, Rng&, Tally& tl) {
      for (float y : special)
        for (float x : special) {
          Compare2(tl, y, x);
          tl.done.fetch_add(1);
        }
    });
    // Each run has its own tally, and a difference only clears ok, so the later kinds are still
    // compared and reported.
    ok = ok && tally.mismatches.load() == 0;
  }

  // Each kind draws a pair from the thread's generator.
  struct Kind {
    const char* title;
    std::function<void(Rng&, float&, float&)> draw;
  };
  // Gives a magnitude from 2^exponent up to the next power of two, with a random sign. Exponent 3
  // and a Unit of 0.5 give 1.5 * 8 = 12 or -12.
  const auto signedRandom = [](Rng& r, int exponent) {
    const float m = 1.0f + r.Unit();
    const float v = std::ldexp(m, exponent);
    return (r.Word() & 1) ? -v : v;
  };
  const std::vector<Kind> kinds = {
      {"atan2, random bit patterns",
       [](Rng& r, float& y, float& x) {
         // Raw words reach every kind of float: infinities, not-a-numbers and subnormals too.
         y = Float(r.Word());
         x = Float(r.Word());
       }},
      {"atan2, near exponents",
       [&](Rng& r, float& y, float& x) {
         // The exponent runs from -125 to 124 and x's lies within 4 of it, so at the ends x can
         // turn subnormal or overflow to infinity.
         const int e = static_cast<int>(r.Word() % 250) - 125;
         y = signedRandom(r, e);
         x = signedRandom(r, e + static_cast<int>(r.Word() % 9) - 4);
       }},
      {"atan2, near the axes",
       [&](Rng& r, float& y, float& x) {
         // Ratios about 2^±60, where the quotient is skipped, and small or subnormal ones.
         const int e = static_cast<int>(r.Word() % 120) - 60;
         // The gap is 20 to 35 or 54 to 69, the second range lying on both sides of 60.
         const int gap = static_cast<int>(r.Word() % 16) + ((r.Word() & 1) ? 54 : 20);
         float a = signedRandom(r, e), b = signedRandom(r, e - gap);
         // The mask keeps the sign and fraction and clears the exponent, in one pair of eight.
         if ((r.Word() & 7) == 0) b = Float(r.Word() & 0x807fffffu);  // zero or subnormal
         // Swapping half the pairs covers both axes, with either y or x the larger.
         if (r.Word() & 1) std::swap(a, b);
         y = a;
         x = b;
       }},
      {"atan2, near the diagonal",
       [&](Rng& r, float& y, float& x) {
         x = signedRandom(r, static_cast<int>(r.Word() % 40) - 20);
         const int32_t step = static_cast<int32_t>(r.Word() % 2001) - 1000;
         // Neighbouring positive floats have neighbouring bit patterns, so y lands at most 1000
         // representable floats from |x|. With x = 1 and step 1, 0x3f800000 becomes 0x3f800001.
         // The exponent of x stays between -20 and 19, so the step cannot reach zero or infinity.
         y = Float(static_cast<uint32_t>(static_cast<int32_t>(Bits(std::fabs(x))) + step));
         if (r.Word() & 1) y = -y;
         // Replaces x after y was made from the old one, so these pairs have x within two floats
         // of 1 and y anywhere in the drawn range.
         if ((r.Word() & 15) == 0) x = Float(Bits(1.0f) + (r.Word() % 5) - 2);  // at and around x = 1
       }},
      {"atan2, horses' steering",
       [&](Rng& r, float& y, float& x) {
         // The herd's turn: the wanted move seen from the horse, the move at most one long.
         const Quaternion q = Quaternion::Euler(0, r.Unit() * 360.0f, 0);
         const float a = r.Unit() * 6.2831853f;
         const float len = r.Unit() * 1.5f;
         Vector3 move{std::sin(a) * len, 0, std::cos(a) * len};
         const float m = move.magnitude();
         // Lengths are drawn up to 1.5, so about a third of the moves are cut back to length one
         // and the rest stay shorter.
         if (m > 1) move = move / m;
         const Vector3 local = q.Inverse() * move;
         // The sideways part goes first, so the angle is measured from straight ahead: a move
         // along local z gives 0, one along local x a quarter turn.
         y = local.x;
         x = local.z;
       }},
  };
  for (const Kind& kind : kinds) {
    Tally tally;
    RunSplit(kind.title, threads, pairs, tally, [&](int t, Rng& rng, Tally& tl) {
      // The difference of two rounded-down shares makes the parts add up to exactly pairs: 10
      // pairs on 4 threads give 2, 3, 2 and 3.
      const uint64_t n = pairs * (t + 1) / threads - pairs * t / threads;
      uint64_t counted = 0;
      for (uint64_t i = 0; i < n; ++i) {
        float y, x;
        kind.draw(rng, y, x);
        Compare2(tl, y, x);
        // The swapped pair is compared too but not counted as done, so the number of differences
        // can reach twice the number done.
        Compare2(tl, x, y);
        if (++counted == 1 << 16) {
          tl.done.fetch_add(counted, std::memory_order_relaxed);
          counted = 0;
        }
      }
      tl.done.fetch_add(counted, std::memory_order_relaxed);
    });
    ok = ok && tally.mismatches.load() == 0;
  }
  return ok;
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: paddock_atan_check [--threads N] [--pairs N] [--no-atan]\n"
               "Compares the game's arctangents with the C library's atanf and atan2f, bit for bit.\n"
               "  --threads N  threads to split the work over (default 4)\n"
               "  --pairs N    pairs of each kind for the two-argument form, each also swapped\n"
               "               (default 50000000)\n"
               "  --no-atan    skip the one-argument form's 2^32 floats (a few minutes)\n"
               "Exits 0 when every result is the same float, 1 when any differs.\n");
}

bool ParseCount(const char* text, uint64_t& out) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // Empty text would parse as 0 with nothing left over, so it is checked by itself. A leading
  // minus is refused because strtoull would turn -1 into the largest unsigned value. On failure
  // out keeps its old value.
  if (!text[0] || *end || text[0] == '-') return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t threads = 4, pairs = 50'000'000;
  bool atan = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    if (arg == "--no-atan") {
      atan = false;
    } else if ((arg == "--threads" || arg == "--pairs") && i + 1 < argc) {
      uint64_t& target = arg == "--threads" ? threads : pairs;
      // target refers to threads or pairs, so the range check sees the number just parsed. Later
      // code divides by threads, which therefore must not be 0.
      if (!ParseCount(argv[++i], target) || (arg == "--threads" && (threads < 1 || threads > 256))) {
        std::fprintf(stderr, "paddock_atan_check: %s wants a whole number%s, not \"%s\"\n", arg.c_str(),
                     arg == "--threads" ? " from 1 to 256" : "", argv[i]);
        // 2 means a bad command line, leaving 1 for results that differ.
        return 2;
      }
    } else {
      // An option that needs a number but comes last also ends up here.
      std::fprintf(stderr, "paddock_atan_check: unknown argument \"%s\"\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }
#ifdef __GLIBC__
  std::printf("C library: glibc %s\n", gnu_get_libc_version());
#endif
  bool ok = true;
  if (atan) ok = CheckEveryAtan(static_cast<int>(threads)) && ok;
  // The call stands left of && so that it runs even when the one-argument form has already
  // differed.
  ok = CheckAtan2(static_cast<int>(threads), pairs) && ok;
  std::printf(ok ? "every result the same float\n" : "some results differ\n");
  return ok ? 0 : 1;
}
