// Built with -mavx2 and without FMA: the arithmetic must round exactly as the
// scalar evaluator's does.

#include <immintrin.h>

#include "engine/pixel_rays.h"
#include "engine/vector_probe.h"

namespace vexalon {

namespace {

constexpr int kGroups = 4;  // two vectors in flight hide the latency of the orbit's chain
constexpr int kLanes = 4 * kGroups;

// Rounds every lane to the nearest single, as storing a float does.
inline __m256d Single(__m256d x) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(x)); }
inline float Single(double x) { return static_cast<float>(x); }

// Every lane's state: the orbit (a, b, c, d, n), the ray's current sample point,
// its coarse and fine step counts and whether it is backing off (all ones) or
// still marching (zero). Counts are held as exact doubles.
struct Lanes {
  alignas(32) double a[kLanes], b[kLanes], c[kLanes], d[kLanes], n[kLanes];
  alignas(32) double x[kLanes], y[kLanes], z[kLanes];
  alignas(32) double coarse[kLanes], fine[kLanes], backingOff[kLanes];
  alignas(32) double spent[kLanes];  // orbit iterations so far
};

struct Constants {
  __m256d ci, cj, ck, cl, w0, maxIterations, steps, fineSteps;
  __m256d rayX, rayY, rayZ, backX, backY, backZ;  // backX = -FineRayStep.x
};

inline __m256d Blend(__m256d mask, __m256d ifSet, __m256d ifClear) {
  return _mm256_blendv_pd(ifClear, ifSet, mask);
}

// One orbit iteration for every lane, then, for the lanes whose orbit stopped,
// the depth probe's next step: advance along the ray, start backing off, or
// back off one more fine step, and start the orbit at the new point. Returns
// the lanes whose ray is finished.
inline unsigned Step(Lanes& s, const Constants& k) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  unsigned finished = 0;
  for (int g = 0; g < kGroups; ++g) {
    const int o = 4 * g;
    const __m256d a = _mm256_load_pd(s.a + o), b = _mm256_load_pd(s.b + o);
    const __m256d c = _mm256_load_pd(s.c + o), d = _mm256_load_pd(s.d + o);
    const __m256d t = Single(_mm256_add_pd(a, a));
    __m256d a1 = _mm256_sub_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b));
    a1 = _mm256_sub_pd(a1, _mm256_mul_pd(c, c));
    a1 = _mm256_sub_pd(a1, _mm256_mul_pd(d, d));
    a1 = Single(_mm256_add_pd(a1, k.ci));
    const __m256d b1 = Single(_mm256_add_pd(k.cj, _mm256_mul_pd(t, b)));
    const __m256d c1 = Single(_mm256_add_pd(k.ck, _mm256_mul_pd(t, c)));
    const __m256d d1 = Single(_mm256_add_pd(k.cl, _mm256_mul_pd(t, d)));
    const __m256d n1 = _mm256_add_pd(_mm256_load_pd(s.n + o), one);
    __m256d m = _mm256_add_pd(_mm256_mul_pd(a1, a1), _mm256_mul_pd(b1, b1));
    m = _mm256_add_pd(m, _mm256_mul_pd(c1, c1));
    m = Single(_mm256_add_pd(m, _mm256_mul_pd(d1, d1)));
    const __m256d outside = _mm256_cmp_pd(m, two, _CMP_GE_OQ);
    const __m256d stop = _mm256_or_pd(_mm256_cmp_pd(n1, k.maxIterations, _CMP_GE_OQ), outside);

    if (_mm256_movemask_pd(stop) == 0) {
      _mm256_store_pd(s.a + o, a1);
      _mm256_store_pd(s.b + o, b1);
      _mm256_store_pd(s.c + o, c1);
      _mm256_store_pd(s.d + o, d1);
      _mm256_store_pd(s.n + o, n1);
      continue;
    }

    const __m256d backingOff = _mm256_load_pd(s.backingOff + o);
    const __m256d marching = _mm256_andnot_pd(backingOff, stop);
    const __m256d backing = _mm256_and_pd(backingOff, stop);
    const __m256d inside = _mm256_cmp_pd(m, two, _CMP_LE_OQ);

    const __m256d coarse = _mm256_add_pd(_mm256_load_pd(s.coarse + o), _mm256_and_pd(marching, one));
    const __m256d coarseLeft = _mm256_cmp_pd(coarse, k.steps, _CMP_LT_OQ);
    const __m256d marchOn = _mm256_andnot_pd(inside, _mm256_and_pd(marching, coarseLeft));
    const __m256d startBackOff = _mm256_and_pd(inside, _mm256_and_pd(marching, coarseLeft));
    const __m256d missed = _mm256_andnot_pd(coarseLeft, marching);

    const __m256d fine = _mm256_load_pd(s.fine + o);
    const __m256d fineLeft = _mm256_cmp_pd(fine, k.fineSteps, _CMP_LT_OQ);
    const __m256d backOn = _mm256_andnot_pd(outside, _mm256_and_pd(backing, fineLeft));
    const __m256d hit = _mm256_andnot_pd(backOn, backing);

    const __m256d forward = marchOn;
    const __m256d backward = _mm256_or_pd(startBackOff, backOn);
    const __m256d restart = _mm256_or_pd(forward, backward);

    // x - f equals x + (-f) exactly, so one rounded addition serves both directions.
    const __m256d x = _mm256_load_pd(s.x + o), y = _mm256_load_pd(s.y + o);
    const __m256d z = _mm256_load_pd(s.z + o);
    const __m256d stepX = Blend(forward, k.rayX, k.backX);
    const __m256d stepY = Blend(forward, k.rayY, k.backY);
    const __m256d stepZ = Blend(forward, k.rayZ, k.backZ);
    const __m256d x1 = Blend(restart, Single(_mm256_add_pd(x, stepX)), x);
    const __m256d y1 = Blend(restart, Single(_mm256_add_pd(y, stepY)), y);
    const __m256d z1 = Blend(restart, Single(_mm256_add_pd(z, stepZ)), z);

    _mm256_store_pd(s.x + o, x1);
    _mm256_store_pd(s.y + o, y1);
    _mm256_store_pd(s.z + o, z1);
    _mm256_store_pd(s.coarse + o, coarse);
    _mm256_store_pd(s.fine + o,
                    Blend(startBackOff, one, Blend(backOn, _mm256_add_pd(fine, one), fine)));
    _mm256_store_pd(s.backingOff + o, _mm256_or_pd(backingOff, startBackOff));
    _mm256_store_pd(s.a + o, Blend(restart, x1, a1));
    _mm256_store_pd(s.b + o, Blend(restart, y1, b1));
    _mm256_store_pd(s.c + o, Blend(restart, z1, c1));
    _mm256_store_pd(s.d + o, Blend(restart, k.w0, d1));
    _mm256_store_pd(s.n + o, Blend(restart, zero, n1));
    // Orbit iterations are counted when an orbit stops: n1 of every stopping lane.
    _mm256_store_pd(s.spent + o,
                    _mm256_add_pd(_mm256_load_pd(s.spent + o), _mm256_and_pd(stop, n1)));
    finished |= unsigned(_mm256_movemask_pd(_mm256_or_pd(missed, hit))) << o;
  }
  return finished;
}

class RayMarcher {
 public:
  RayMarcher(const EvaluationContext& c, const Vec3* starts, int count, float* depths)
      : c_(c), starts_(starts), count_(count), depths_(depths) {
    const ParameterRecord& w = c.Work;
    const ViewGeometry& g = c.Geometry;
    k_.ci = _mm256_set1_pd(w.i);
    k_.cj = _mm256_set1_pd(w.j);
    k_.ck = _mm256_set1_pd(w.k);
    k_.cl = _mm256_set1_pd(w.l);
    k_.w0 = _mm256_set1_pd(w.FourthDimension);
    k_.maxIterations = _mm256_set1_pd(double(w.MaxIterations));
    k_.steps = _mm256_set1_pd(double(w.Step));
    k_.fineSteps = _mm256_set1_pd(double(w.FineStep));
    k_.rayX = _mm256_set1_pd(g.RayStep.x);
    k_.rayY = _mm256_set1_pd(g.RayStep.y);
    k_.rayZ = _mm256_set1_pd(g.RayStep.z);
    k_.backX = _mm256_set1_pd(-double(g.FineRayStep.x));
    k_.backY = _mm256_set1_pd(-double(g.FineRayStep.y));
    k_.backZ = _mm256_set1_pd(-double(g.FineRayStep.z));
    for (int lane = 0; lane < kLanes; ++lane) s_.spent[lane] = 0.0;
  }

  uint64_t Run() {
    for (int lane = 0; lane < kLanes; ++lane) StartRay(lane);
    while (busy_ != 0) {
      const unsigned finished = Step(s_, k_) & busy_;
      for (unsigned bits = finished; bits != 0; bits &= bits - 1) Finish(__builtin_ctz(bits));
    }
    double spent = 0.0;
    for (int lane = 0; lane < kLanes; ++lane) spent += s_.spent[lane];
    return static_cast<uint64_t>(spent);
  }

 private:
  void StartRay(int lane) {
    if (next_ >= count_) {
      busy_ &= ~(1u << lane);
      // An idle lane never stops its orbit, so it never reports again.
      s_.n[lane] = -1e300;
      s_.a[lane] = s_.b[lane] = s_.c[lane] = s_.d[lane] = 0.0;
      return;
    }
    ray_[lane] = next_++;
    const Vec3& start = starts_[ray_[lane]];
    const ViewGeometry& g = c_.Geometry;
    const float x = Single(double(start.x) + double(g.RayStep.x));
    const float y = Single(double(start.y) + double(g.RayStep.y));
    const float z = Single(double(start.z) + double(g.RayStep.z));
    s_.x[lane] = s_.a[lane] = x;
    s_.y[lane] = s_.b[lane] = y;
    s_.z[lane] = s_.c[lane] = z;
    s_.d[lane] = c_.Work.FourthDimension;
    s_.n[lane] = 0.0;
    s_.coarse[lane] = 0.0;
    s_.fine[lane] = 0.0;
    s_.backingOff[lane] = 0.0;
    busy_ |= 1u << lane;
  }

  void Finish(int lane) {
    const unsigned coarse = static_cast<unsigned>(s_.coarse[lane]);
    depths_[ray_[lane]] = coarse >= c_.Work.Step
                              ? MissDepth(c_)
                              : HitDepth(c_, coarse, static_cast<unsigned>(s_.fine[lane]));
    StartRay(lane);
  }

  const EvaluationContext& c_;
  const Vec3* starts_;
  const int count_;
  float* depths_;
  Constants k_;
  Lanes s_;
  int ray_[kLanes] = {};
  unsigned busy_ = 0;
  int next_ = 0;
};

}  // namespace

void ProbeDepthsAvx2(const EvaluationContext& context, const Vec3* starts, int count,
                     float* depths, uint64_t& iterations) {
  RayMarcher marcher(context, starts, count, depths);
  iterations += marcher.Run();
}

}  // namespace vexalon
