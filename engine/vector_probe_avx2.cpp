// SPDX-License-Identifier: GPL-3.0-or-later
// Built with -mavx2 -mfma and -ffp-contract=off: the compiler fuses nothing by
// itself, and each fused multiply-add written here adds an exact product (of
// two singles, which a double holds exactly), so it rounds once, just as the
// scalar evaluator's multiplication followed by its addition does.
//
// The rays advance in rounds: in each round every ray's orbit at its current
// sample point is iterated to its end, and then every ray takes its next step.
// Most orbits end after one iteration; the first iteration of all the rays'
// orbits runs densely, four rays a vector, and the orbits that go on are
// packed into a shorter list for the next iteration, and so on. No lane waits
// for another's orbit, and the steps' bookkeeping is done once an orbit, not
// once an iteration.

#include <immintrin.h>

#include <cmath>

#include "engine/pixel_rays.h"
#include "engine/store_single.h"
#include "engine/vector_lanes.h"
#include "engine/vector_probe.h"
#include "engine/vector_rounding.h"

namespace vexalon {

namespace {

constexpr int kMaxRays = 768;  // rays marched together; more are taken as others finish
constexpr int kCapacity = kMaxRays + 8;

// What a ray's last orbit ended with, as the steps need it.
constexpr int kInside = 1;   // its squared norm rounds to at most 2
constexpr int kOutside = 2;  // ... to at least 2

using ::vexalon::Single;  // four lanes at once (vector_lanes.h)
inline float Single(double x) {
  return StoreSingle(x);
}

struct Constants {
  __m256d ci, cj, ck, cl, w0;
  __m256d atLeastTwo, atMostTwo, farOutside;
  __m256d insideCode, outsideCode;
};

// An orbit iterate of four lanes before its roundings.
struct Unrounded {
  __m256d a, b, c, d;
};

// The iterate, rounded, with what its end would mean.
struct Iterate {
  __m256d a, b, c, d;
  __m256d code;  // kInside and kOutside bits, as doubles
  __m256d outside;
};

// t = 2a needs no rounding: twice a single is exact, and stays in the single
// range while |a| < 2^127. A later iterate that large has ended its orbit (its
// norm is far beyond 2) unless that norm is NaN, and then the orbit's later
// norms are NaN whatever t is; only a sample point itself can be that large.
// kHugeX: sample points may reach 2^127 in x, where 2a overflows the single
// range and must round to infinity as the scalar evaluator's t does.
template <bool kHugeX>
inline Unrounded Advance(__m256d a, __m256d b, __m256d c, __m256d d, const Constants& k) {
  __m256d t = _mm256_add_pd(a, a);
  if (kHugeX) t = Single(t);
  __m256d a1 = _mm256_mul_pd(a, a);
  a1 = _mm256_fnmadd_pd(b, b, a1);
  a1 = _mm256_fnmadd_pd(c, c, a1);
  a1 = _mm256_fnmadd_pd(d, d, a1);
  return {_mm256_add_pd(a1, k.ci), _mm256_fmadd_pd(t, b, k.cj), _mm256_fmadd_pd(t, c, k.ck),
          _mm256_fmadd_pd(t, d, k.cl)};
}

inline __m256d SquaredNorm(__m256d a, __m256d b, __m256d c, __m256d d) {
  __m256d m = _mm256_mul_pd(a, a);
  m = _mm256_fmadd_pd(b, b, m);
  m = _mm256_fmadd_pd(c, c, m);
  return _mm256_fmadd_pd(d, d, m);
}

// The squared norm stays unrounded: only its comparisons with 2 are used.
inline Iterate Rounded(const Unrounded& u, const Constants& k) {
  Iterate r;
  r.a = Single(u.a);
  r.b = Single(u.b);
  r.c = Single(u.c);
  r.d = Single(u.d);
  const __m256d m = SquaredNorm(r.a, r.b, r.c, r.d);
  r.outside = _mm256_cmp_pd(m, k.atLeastTwo, _CMP_GE_OQ);
  const __m256d inside = _mm256_cmp_pd(m, k.atMostTwo, _CMP_LE_OQ);
  r.code =
      _mm256_add_pd(_mm256_and_pd(inside, k.insideCode), _mm256_and_pd(r.outside, k.outsideCode));
  return r;
}

template <bool kHugeX>
inline Iterate Next(__m256d a, __m256d b, __m256d c, __m256d d, const Constants& k) {
  return Rounded(Advance<kHugeX>(a, b, c, d, k), k);
}

// The first iteration from a sample point. Most of these orbits end at once,
// far outside: when the norm of the unrounded iterate shows that for all four
// lanes, the roundings are skipped. (Rounding changes each square by less than
// one part in 2^22, far too little to bring a norm of 2.001 down to 2.)
template <bool kHugeX>
inline bool FirstEndsFarOutside(__m256d x, __m256d y, __m256d z, const Constants& k, Iterate& r) {
  const Unrounded u = Advance<kHugeX>(x, y, z, k.w0, k);
  const __m256d rough = SquaredNorm(u.a, u.b, u.c, u.d);
  if (_mm256_movemask_pd(_mm256_cmp_pd(rough, k.farOutside, _CMP_GE_OQ)) == 0xF) return true;
  r = Rounded(u, k);
  return false;
}

// Orbits still going after an iteration, with the slot of each one's ray.
struct OrbitList {
  alignas(32) double a[kCapacity], b[kCapacity], c[kCapacity], d[kCapacity];
  alignas(32) double slot[kCapacity];
  int size = 0;
};

// Orbits that ended after a later iteration, awaiting the copy of their code.
struct EndedList {
  alignas(32) double code[kCapacity], slot[kCapacity];
  int size = 0;
};

struct Workspace {
  // The rays' slots: sample point, steps taken and the last orbit's code.
  alignas(32) float x[kCapacity], y[kCapacity], z[kCapacity];
  alignas(32) int32_t coarse[kCapacity], fine[kCapacity], code[kCapacity];
  int ray[kCapacity];
  int finished[kCapacity];  // the slots whose ray finished in this round's steps
  OrbitList going[2];
  EndedList ended;
};

class RayMarcher {
 public:
  RayMarcher(const EvaluationContext& c, const Vec3* starts, int count, float* depths,
             const std::atomic<bool>* cancel, Workspace& w)
      : c_(c),
        starts_(starts),
        count_(count),
        depths_(depths),
        cancel_(cancel),
        w_(w),
        packer_(Packer()) {
    const ParameterRecord& p = c.Work;
    k_.ci = _mm256_set1_pd(p.i);
    k_.cj = _mm256_set1_pd(p.j);
    k_.ck = _mm256_set1_pd(p.k);
    k_.cl = _mm256_set1_pd(p.l);
    k_.w0 = _mm256_set1_pd(p.FourthDimension);
    k_.atLeastTwo = _mm256_set1_pd(kLeastRoundingToTwo);
    k_.atMostTwo = _mm256_set1_pd(kGreatestRoundingToTwo);
    k_.farOutside = _mm256_set1_pd(2.001);
    k_.insideCode = _mm256_set1_pd(kInside);
    k_.outsideCode = _mm256_set1_pd(kOutside);
  }

  // False when cancelled before every ray was finished.
  bool Run() { return MayReachHugeX() ? March<true>() : March<false>(); }

  uint64_t Spent() const { return spent_; }

 private:
  template <bool kHugeX>
  bool March() {
    active_ = 0;
    while (active_ < kMaxRays && next_ < count_) StartRay(active_++);
    // The vectors read up to eight slots beyond the last active one.
    for (int s = active_; s < active_ + 8; ++s) MakeIdle(s);
    while (active_ > 0) {
      if (cancel_ && cancel_->load(std::memory_order_relaxed)) return false;
      FirstIterations<kHugeX>();
      LaterIterations<kHugeX>();
      TakeSteps();
    }
    return true;
  }

  // Whether some sample point of these rays might lie 2^127 or more from 0 in
  // x. A bound on the march: every step adds at most one step's length, and
  // its rounding at most one part in 2^24 of the point.
  bool MayReachHugeX() const {
    double largest = 0.0;
    for (int ray = 0; ray < count_; ++ray) largest = std::fmax(largest, std::fabs(starts_[ray].x));
    const ViewGeometry& g = c_.Geometry;
    const double reach = (largest + double(c_.Work.Step) * std::fabs(g.RayStep.x) +
                          double(c_.Work.FineStep) * std::fabs(g.FineRayStep.x)) *
                         1.01;
    return !(reach < 0x1p126);
  }

  // The first iteration of every slot's orbit, the unused slots' included:
  // their point lies so far out that their orbits end at once.
  template <bool kHugeX>
  void FirstIterations() {
    const LanePacker& packer = packer_;
    OrbitList& going = w_.going[0];
    int size = 0;
    const bool limitReached = 1 >= c_.Work.MaxIterations;
    __m256d slot = _mm256_setr_pd(0, 1, 2, 3);
    const __m256d four = _mm256_set1_pd(4);
    for (int s = 0; s < active_; s += 4, slot = _mm256_add_pd(slot, four)) {
      Iterate r;
      if (FirstEndsFarOutside<kHugeX>(_mm256_cvtps_pd(_mm_load_ps(w_.x + s)),
                                      _mm256_cvtps_pd(_mm_load_ps(w_.y + s)),
                                      _mm256_cvtps_pd(_mm_load_ps(w_.z + s)), k_, r)) {
        _mm_store_si128(reinterpret_cast<__m128i*>(w_.code + s), _mm_set1_epi32(kOutside));
        continue;
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(w_.code + s), _mm256_cvttpd_epi32(r.code));
      if (limitReached) continue;
      const int goesOn = _mm256_movemask_pd(r.outside) ^ 0xF;
      if (goesOn == 0) continue;
      const __m256i order = packer.Order(goesOn);
      LanePacker::Store(going.a + size, r.a, order);
      LanePacker::Store(going.b + size, r.b, order);
      LanePacker::Store(going.c + size, r.c, order);
      LanePacker::Store(going.d + size, r.d, order);
      LanePacker::Store(going.slot + size, slot, order);
      size += __builtin_popcount(goesOn);
    }
    // Slots beyond the last active one may have been packed: drop them.
    while (size > 0 && going.slot[size - 1] >= active_) --size;
    going.size = size;
    spent_ += uint64_t(active_);
  }

  // The orbits that go on, one iteration at a time, until every one has ended.
  template <bool kHugeX>
  void LaterIterations() {
    const LanePacker& packer = packer_;
    OrbitList* from = &w_.going[0];
    OrbitList* to = &w_.going[1];
    EndedList& ended = w_.ended;
    ended.size = 0;
    // Sizes in locals: the compiler cannot tell that the lists' stores leave them alone.
    int fromSize = from->size, endedSize = 0;
    for (unsigned n = 2; fromSize > 0; ++n) {
      spent_ += uint64_t(fromSize);
      const bool limitReached = n >= c_.Work.MaxIterations;
      int toSize = 0;
      for (int i = 0; i < fromSize; i += 4) {
        const Iterate r =
            Next<kHugeX>(_mm256_load_pd(from->a + i), _mm256_load_pd(from->b + i),
                         _mm256_load_pd(from->c + i), _mm256_load_pd(from->d + i), k_);
        const __m256d slot = _mm256_load_pd(from->slot + i);
        const int valid = fromSize - i >= 4 ? 0xF : (1 << (fromSize - i)) - 1;
        const int stops = limitReached ? valid : _mm256_movemask_pd(r.outside) & valid;
        const int goesOn = valid & ~stops;
        if (stops != 0) {
          const __m256i order = packer.Order(stops);
          LanePacker::Store(ended.code + endedSize, r.code, order);
          LanePacker::Store(ended.slot + endedSize, slot, order);
          endedSize += __builtin_popcount(stops);
        }
        if (goesOn == 0xF) {  // the common case inside the set: nothing to pack
          _mm256_storeu_pd(to->a + toSize, r.a);
          _mm256_storeu_pd(to->b + toSize, r.b);
          _mm256_storeu_pd(to->c + toSize, r.c);
          _mm256_storeu_pd(to->d + toSize, r.d);
          _mm256_storeu_pd(to->slot + toSize, slot);
          toSize += 4;
        } else if (goesOn != 0) {
          const __m256i order = packer.Order(goesOn);
          LanePacker::Store(to->a + toSize, r.a, order);
          LanePacker::Store(to->b + toSize, r.b, order);
          LanePacker::Store(to->c + toSize, r.c, order);
          LanePacker::Store(to->d + toSize, r.d, order);
          LanePacker::Store(to->slot + toSize, slot, order);
          toSize += __builtin_popcount(goesOn);
        }
      }
      OrbitList* swap = from;
      from = to;
      to = swap;
      fromSize = toSize;
    }
    ended.size = endedSize;
    for (int e = 0; e < ended.size; ++e) w_.code[int(ended.slot[e])] = int32_t(ended.code[e]);
  }

  // Every ray's next step after its orbit, as the scalar depth probe takes it:
  // forward while outside with coarse steps left, back on the first point
  // inside and after every fine step still inside; otherwise it is finished.
  void TakeSteps() {
    const ViewGeometry& g = c_.Geometry;
    const __m256 forwardX = _mm256_set1_ps(g.RayStep.x), forwardY = _mm256_set1_ps(g.RayStep.y);
    const __m256 forwardZ = _mm256_set1_ps(g.RayStep.z);
    const __m256 backX = _mm256_set1_ps(-g.FineRayStep.x), backY = _mm256_set1_ps(-g.FineRayStep.y);
    const __m256 backZ = _mm256_set1_ps(-g.FineRayStep.z);
    const __m256i lastStep = _mm256_set1_epi32(int32_t(c_.Work.Step) - 1);
    const __m256i fineSteps = _mm256_set1_epi32(int32_t(c_.Work.FineStep));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i inside = _mm256_set1_epi32(kInside), outside = _mm256_set1_epi32(kOutside);
    int* const finished = w_.finished;
    int finishedCount = 0;
    for (int s = 0; s < active_; s += 8) {
      const __m256i code = _mm256_load_si256(reinterpret_cast<const __m256i*>(w_.code + s));
      const __m256i coarse = _mm256_load_si256(reinterpret_cast<const __m256i*>(w_.coarse + s));
      const __m256i fine = _mm256_load_si256(reinterpret_cast<const __m256i*>(w_.fine + s));
      const __m256i marching = _mm256_cmpeq_epi32(fine, zero);
      const __m256i coarseLeft = _mm256_and_si256(marching, _mm256_cmpgt_epi32(lastStep, coarse));
      const __m256i isInside = _mm256_cmpeq_epi32(_mm256_and_si256(code, inside), inside);
      const __m256i isOutside = _mm256_cmpeq_epi32(_mm256_and_si256(code, outside), outside);
      const __m256i fineLeft = _mm256_andnot_si256(_mm256_or_si256(marching, isOutside),
                                                   _mm256_cmpgt_epi32(fineSteps, fine));
      const __m256i forward = _mm256_andnot_si256(isInside, coarseLeft);
      const __m256i back = _mm256_or_si256(_mm256_and_si256(isInside, coarseLeft), fineLeft);
      const __m256 ahead = _mm256_castsi256_ps(forward);
      _mm256_store_ps(w_.x + s, _mm256_add_ps(_mm256_load_ps(w_.x + s),
                                              _mm256_blendv_ps(backX, forwardX, ahead)));
      _mm256_store_ps(w_.y + s, _mm256_add_ps(_mm256_load_ps(w_.y + s),
                                              _mm256_blendv_ps(backY, forwardY, ahead)));
      _mm256_store_ps(w_.z + s, _mm256_add_ps(_mm256_load_ps(w_.z + s),
                                              _mm256_blendv_ps(backZ, forwardZ, ahead)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(w_.coarse + s),
                         _mm256_sub_epi32(coarse, forward));
      _mm256_store_si256(reinterpret_cast<__m256i*>(w_.fine + s), _mm256_sub_epi32(fine, back));
      int done = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(forward, back))) ^ 0xFF;
      for (; done != 0; done &= done - 1) {
        const int slot = s + __builtin_ctz(done);
        if (slot < active_) finished[finishedCount++] = slot;
      }
    }
    // From the last slot down, so that a slot moved into a finished one has
    // already taken its step.
    for (int f = finishedCount - 1; f >= 0; --f) Finish(finished[f]);
  }

  void Finish(int s) {
    const unsigned coarse = unsigned(w_.coarse[s]) + 1;
    const unsigned fine = unsigned(w_.fine[s]);
    depths_[w_.ray[s]] = fine == 0 ? MissDepth(c_) : HitDepth(c_, coarse, fine);
    if (next_ < count_) return StartRay(s);
    const int last = --active_;
    if (s != last) {
      w_.x[s] = w_.x[last];
      w_.y[s] = w_.y[last];
      w_.z[s] = w_.z[last];
      w_.coarse[s] = w_.coarse[last];
      w_.fine[s] = w_.fine[last];
      w_.ray[s] = w_.ray[last];
    }
    MakeIdle(last);
  }

  void StartRay(int s) {
    const Vec3& start = starts_[next_];
    const ViewGeometry& g = c_.Geometry;
    w_.ray[s] = next_++;
    w_.x[s] = Single(double(start.x) + double(g.RayStep.x));
    w_.y[s] = Single(double(start.y) + double(g.RayStep.y));
    w_.z[s] = Single(double(start.z) + double(g.RayStep.z));
    w_.coarse[s] = 0;
    w_.fine[s] = 0;
  }

  // An unused slot's point lies far outside, where the orbit ends at once.
  void MakeIdle(int s) {
    w_.x[s] = 1e30f;
    w_.y[s] = w_.z[s] = 0.0f;
    w_.coarse[s] = w_.fine[s] = 0;
  }

  const EvaluationContext& c_;
  const Vec3* starts_;
  const int count_;
  float* depths_;
  const std::atomic<bool>* cancel_;
  Workspace& w_;
  const LanePacker& packer_;
  Constants k_;
  int active_ = 0;
  int next_ = 0;
  uint64_t spent_ = 0;
};

}  // namespace

bool ProbeDepthsAvx2(const EvaluationContext& context, const Vec3* starts, int count, float* depths,
                     uint64_t& iterations, const std::atomic<bool>* cancel) {
  static thread_local Workspace workspace;
  RayMarcher marcher(context, starts, count, depths, cancel, workspace);
  const bool finished = marcher.Run();
  iterations += marcher.Spent();
  return finished;
}

}  // namespace vexalon
