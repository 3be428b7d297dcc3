// Built with -mavx2 and without FMA: the arithmetic must round exactly as the
// scalar evaluator's does.

#include <immintrin.h>

#include "engine/pixel_rays.h"
#include "engine/vector_probe.h"

namespace vexalon {

namespace {

constexpr int kGroups = 2;  // vectors in flight, to hide the latency of the orbit's chain
constexpr int kLanes = 4 * kGroups;

// Rounds every lane to the nearest single, as storing a float does.
inline __m256d Single(__m256d x) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(x)); }
inline float Single(double x) { return static_cast<float>(x); }

inline __m256d Blend(__m256d mask, __m256d ifSet, __m256d ifClear) {
  return _mm256_blendv_pd(ifClear, ifSet, mask);
}

// Every lane's state: the orbit (a, b, c, d, n) and its ray's current sample
// point. `marching` is all ones while the ray takes coarse steps; `coarse`
// counts them, as an exact double.
struct Lanes {
  alignas(32) double a[kLanes], b[kLanes], c[kLanes], d[kLanes], n[kLanes];
  alignas(32) double x[kLanes], y[kLanes], z[kLanes];
  alignas(32) double coarse[kLanes], marching[kLanes];
  alignas(32) double m[kLanes];      // the last iterate's squared norm
  alignas(32) double spent[kLanes];  // orbit iterations so far
};

struct Constants {
  __m256d ci, cj, ck, cl, w0, maxIterations, lastStep;  // lastStep = Step - 1
  __m256d rayX, rayY, rayZ;
};

// One orbit iteration for every lane. Most orbits stop at once, outside the
// set, while the ray is still marching: such a lane takes its next coarse step
// here, in the vector unit. Returns the other lanes whose orbit stopped, for
// the march's rarer steps.
inline unsigned Step(Lanes& s, const Constants& k) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  unsigned others = 0;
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
    const __m256d stop = _mm256_or_pd(_mm256_cmp_pd(n1, k.maxIterations, _CMP_GE_OQ),
                                      _mm256_cmp_pd(m, two, _CMP_GE_OQ));

    // A marching lane whose point lies outside (not m <= 2) with steps left:
    // one more coarse step, and a new orbit there.
    const __m256d coarse = _mm256_load_pd(s.coarse + o);
    const __m256d marchOn = _mm256_andnot_pd(
        _mm256_cmp_pd(m, two, _CMP_LE_OQ),
        _mm256_and_pd(_mm256_and_pd(stop, _mm256_load_pd(s.marching + o)),
                      _mm256_cmp_pd(coarse, k.lastStep, _CMP_LT_OQ)));
    const __m256d x = _mm256_load_pd(s.x + o), y = _mm256_load_pd(s.y + o);
    const __m256d z = _mm256_load_pd(s.z + o);
    const __m256d x1 = Blend(marchOn, Single(_mm256_add_pd(x, k.rayX)), x);
    const __m256d y1 = Blend(marchOn, Single(_mm256_add_pd(y, k.rayY)), y);
    const __m256d z1 = Blend(marchOn, Single(_mm256_add_pd(z, k.rayZ)), z);
    _mm256_store_pd(s.x + o, x1);
    _mm256_store_pd(s.y + o, y1);
    _mm256_store_pd(s.z + o, z1);
    _mm256_store_pd(s.coarse + o, _mm256_add_pd(coarse, _mm256_and_pd(marchOn, one)));
    _mm256_store_pd(s.a + o, Blend(marchOn, x1, a1));
    _mm256_store_pd(s.b + o, Blend(marchOn, y1, b1));
    _mm256_store_pd(s.c + o, Blend(marchOn, z1, c1));
    _mm256_store_pd(s.d + o, Blend(marchOn, k.w0, d1));
    _mm256_store_pd(s.n + o, Blend(marchOn, zero, n1));
    _mm256_store_pd(s.m + o, m);
    _mm256_store_pd(s.spent + o,
                    _mm256_add_pd(_mm256_load_pd(s.spent + o), _mm256_and_pd(stop, n1)));
    others |= unsigned(_mm256_movemask_pd(_mm256_andnot_pd(marchOn, stop))) << o;
  }
  return others;
}

// The march of each lane's ray beyond the common coarse step.
struct RayState {
  int ray;  // index into starts
  unsigned fine;
};

class RayMarcher {
 public:
  RayMarcher(const EvaluationContext& c, const Vec3* starts, int count, float* depths,
             const std::atomic<bool>* cancel)
      : c_(c), starts_(starts), count_(count), depths_(depths), cancel_(cancel) {
    const ParameterRecord& w = c.Work;
    const ViewGeometry& g = c.Geometry;
    k_.ci = _mm256_set1_pd(w.i);
    k_.cj = _mm256_set1_pd(w.j);
    k_.ck = _mm256_set1_pd(w.k);
    k_.cl = _mm256_set1_pd(w.l);
    k_.w0 = _mm256_set1_pd(w.FourthDimension);
    k_.maxIterations = _mm256_set1_pd(double(w.MaxIterations));
    k_.lastStep = _mm256_set1_pd(double(w.Step) - 1.0);
    k_.rayX = _mm256_set1_pd(g.RayStep.x);
    k_.rayY = _mm256_set1_pd(g.RayStep.y);
    k_.rayZ = _mm256_set1_pd(g.RayStep.z);
    for (int lane = 0; lane < kLanes; ++lane) s_.spent[lane] = 0.0;
  }

  // False when cancelled before every ray was finished.
  bool Run() {
    for (int lane = 0; lane < kLanes; ++lane) StartRay(lane);
    for (unsigned steps = 0; busy_ != 0; ++steps) {
      // A look at the flag now and then: a single pixel may take minutes.
      if ((steps & 0xFFF) == 0 && cancel_ && cancel_->load(std::memory_order_relaxed)) {
        return false;
      }
      const unsigned others = Step(s_, k_) & busy_;
      for (unsigned bits = others; bits != 0; bits &= bits - 1) OrbitDone(__builtin_ctz(bits));
    }
    return true;
  }

  uint64_t Spent() const {
    double spent = 0.0;
    for (int lane = 0; lane < kLanes; ++lane) spent += s_.spent[lane];
    return static_cast<uint64_t>(spent);
  }

 private:
  void StartOrbit(int lane, float x, float y, float z) {
    s_.x[lane] = s_.a[lane] = x;
    s_.y[lane] = s_.b[lane] = y;
    s_.z[lane] = s_.c[lane] = z;
    s_.d[lane] = c_.Work.FourthDimension;
    s_.n[lane] = 0.0;
  }

  void StartRay(int lane) {
    if (next_ >= count_) {
      busy_ &= ~(1u << lane);
      // An idle lane's orbit never stops (its count never reaches the limit and
      // a NaN norm never reaches 2), so it never reports or counts again.
      s_.n[lane] = -1e300;
      s_.a[lane] = s_.b[lane] = s_.c[lane] = s_.d[lane] = __builtin_nan("");
      s_.marching[lane] = 0.0;
      return;
    }
    RayState& r = rays_[lane];
    r.ray = next_++;
    r.fine = 0;
    const Vec3& start = starts_[r.ray];
    const ViewGeometry& g = c_.Geometry;
    s_.coarse[lane] = 0.0;
    s_.marching[lane] = AllOnes();
    busy_ |= 1u << lane;
    StartOrbit(lane, Single(double(start.x) + double(g.RayStep.x)),
               Single(double(start.y) + double(g.RayStep.y)),
               Single(double(start.z) + double(g.RayStep.z)));
  }

  // The steps of the scalar depth probe that the vector step leaves over: the
  // last coarse step, a hit and the whole back-off.
  void OrbitDone(int lane) {
    RayState& r = rays_[lane];
    const float m = static_cast<float>(s_.m[lane]);
    const float x = float(s_.x[lane]), y = float(s_.y[lane]), z = float(s_.z[lane]);
    const ViewGeometry& g = c_.Geometry;
    if (s_.marching[lane] != 0.0) {
      const unsigned coarse = unsigned(s_.coarse[lane]) + 1;
      s_.coarse[lane] = coarse;
      if (coarse >= c_.Work.Step) return Finish(lane, MissDepth(c_));
      // Inside: back off by fine steps.
      s_.marching[lane] = 0.0;
      r.fine = 1;
    } else {
      if (m >= 2.0 || r.fine >= c_.Work.FineStep) {
        return Finish(lane, HitDepth(c_, unsigned(s_.coarse[lane]), r.fine));
      }
      ++r.fine;
    }
    StartOrbit(lane, Single(double(x) - double(g.FineRayStep.x)),
               Single(double(y) - double(g.FineRayStep.y)),
               Single(double(z) - double(g.FineRayStep.z)));
  }

  void Finish(int lane, float depth) {
    depths_[rays_[lane].ray] = depth;
    StartRay(lane);
  }

  static double AllOnes() {
    const uint64_t bits = ~uint64_t{0};
    double value;
    __builtin_memcpy(&value, &bits, sizeof value);
    return value;
  }

  const EvaluationContext& c_;
  const Vec3* starts_;
  const int count_;
  float* depths_;
  const std::atomic<bool>* cancel_;
  Constants k_;
  Lanes s_;
  RayState rays_[kLanes] = {};
  unsigned busy_ = 0;
  int next_ = 0;
};

}  // namespace

bool ProbeDepthsAvx2(const EvaluationContext& context, const Vec3* starts, int count,
                     float* depths, uint64_t& iterations, const std::atomic<bool>* cancel) {
  RayMarcher marcher(context, starts, count, depths, cancel);
  const bool finished = marcher.Run();
  iterations += marcher.Spent();
  return finished;
}

}  // namespace vexalon
