// SPDX-License-Identifier: GPL-3.0-or-later
// The lit renderer's orbits four a vector. Built with -mavx2 -mfma and -ffp-contract=off, as the
// classic vector path (engine/vector_probe_avx2.cpp): each fused multiply-add written here adds
// an exact product (of two singles, which a double holds exactly), so it rounds once, just as
// AnswerOrbit's multiplication followed by its addition does; everything else is the scalar
// code's operations in its order, and every rounding to a single is a conversion to float and
// back.
//
// All the batch's orbits start together, so after the n-th iteration every orbit still going
// has made n of them: the ones before their escape in one list, the ones iterated on beyond it
// for the estimate in another. The orbits that go on are packed into the next iteration's
// lists, four a vector; those that end write their answer. The estimates (a logarithm each)
// are worked out at the end, four a vector again.

#include <immintrin.h>

#include "engine/store_single.h"
#include "engine/vector_lanes.h"
#include "engine/vector_rounding.h"
#include "lit/fixed_math.h"
#include "lit/orbit_batch.h"

namespace vexalon {

namespace {

// The lists' arrays are not a multiple of 4 KiB long: arrays read at the same index then fall into
// different sets of the level-1 cache instead of all into the same few.
constexpr int kSize = OrbitBatch::kCapacity + 40;

struct Constants {
  __m256d ci, cj, ck, cl;
  __m256d atLeastTwo, aboveTwo, converged;
};

struct Quaternion {
  __m256d a, b, c, d;
};

// An iterate rounded to singles: as singles to store, widened to compute with.
struct Singles {
  __m128 a, b, c, d;
  Quaternion wide;
};

inline __m128 Narrow(__m256d x) {
  __m128 single = _mm256_cvtpd_ps(x);
  __asm__("" : "+x"(single));
  return single;
}

inline Quaternion Widen(const float* a, const float* b, const float* c, const float* d, int i) {
  return {_mm256_cvtps_pd(_mm_load_ps(a + i)), _mm256_cvtps_pd(_mm_load_ps(b + i)),
          _mm256_cvtps_pd(_mm_load_ps(c + i)), _mm256_cvtps_pd(_mm_load_ps(d + i))};
}

// q^2 + c as NextIterate gives it, every component rounded. roundTwiceA says whether 2a must be
// rounded too: only a point itself can lie so far out that it overflows the single range.
inline Singles Next(const Quaternion& q, const Constants& k, bool roundTwiceA) {
  __m256d t = _mm256_add_pd(q.a, q.a);
  if (roundTwiceA) t = Single(t);
  __m256d a1 = _mm256_mul_pd(q.a, q.a);
  a1 = _mm256_fnmadd_pd(q.b, q.b, a1);
  a1 = _mm256_fnmadd_pd(q.c, q.c, a1);
  a1 = _mm256_fnmadd_pd(q.d, q.d, a1);
  Singles r;
  r.a = Narrow(_mm256_add_pd(a1, k.ci));
  r.b = Narrow(_mm256_fmadd_pd(t, q.b, k.cj));
  r.c = Narrow(_mm256_fmadd_pd(t, q.c, k.ck));
  r.d = Narrow(_mm256_fmadd_pd(t, q.d, k.cl));
  r.wide = {_mm256_cvtps_pd(r.a), _mm256_cvtps_pd(r.b), _mm256_cvtps_pd(r.c), _mm256_cvtps_pd(r.d)};
  return r;
}

inline __m256d Norm(const Quaternion& q) {
  __m256d m = _mm256_mul_pd(q.a, q.a);
  m = _mm256_fmadd_pd(q.b, q.b, m);
  m = _mm256_fmadd_pd(q.c, q.c, m);
  return _mm256_fmadd_pd(q.d, q.d, m);
}

// A lane mask of doubles as one of four 32-bit lanes.
inline __m128i NarrowMask(__m256d mask) {
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
      _mm256_castpd_si256(mask), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
}

// Where lanes go on: all four as they are (All), or those of a mask packed to the front.
template <bool All>
struct Lanes {
  __m256i order;
  __m128i narrow;
  void Put(double* to, __m256d v) const {
    if (All)
      _mm256_storeu_pd(to, v);
    else
      LanePacker::Store(to, v, order);
  }
  void Put(float* to, __m128 v) const {
    if (All)
      _mm_storeu_ps(to, v);
    else
      LanePacker::Store(to, v, narrow);
  }
  void Put(int* to, __m128i v) const {
    if (All)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
    else
      LanePacker::Store(to, v, narrow);
  }
};

inline Lanes<false> Packed(const LanePacker& packer, int mask) {
  return {packer.Order(mask), packer.NarrowOrder(mask)};
}

// The lists are packed in place: an orbit that goes on moves to the front, never behind one not
// yet read. Iterates are singles, as they are stored.

// Orbits before their escape: the iterate, the question's index (-1 - index for a question without
// an estimate) and the product of the squared norms up to the iterate (the next iterate's
// derivative bound).
struct GoingList {
  alignas(32) float a[kSize], b[kSize], c[kSize], d[kSize];
  alignas(32) int slot[kSize];
  alignas(32) double product[kSize];
  int size = 0;
};

// Orbits iterated on beyond their escape for the estimate: besides the iterate and the product,
// the last iterate beyond the radius (its norm and its product) in case the next one falls back
// within it.
struct BeyondList {
  alignas(32) float a[kSize], b[kSize], c[kSize], d[kSize];
  alignas(32) int slot[kSize];
  alignas(32) double product[kSize], lastNorm[kSize], lastProduct[kSize];
  int size = 0;
};

// How orbits ended, in the order they did: the question (with kFinal where these facts give its
// estimate), the squared norm and the product the estimate is made from, its iterate's index,
// and the iterations spent.
struct EndedList {
  alignas(32) double norm[kSize], product[kSize];
  alignas(32) int slot[kSize], index[kSize], spent[kSize];
  int size = 0;
};
constexpr int kFinal = 1 << 30;

struct Workspace {
  GoingList going;
  BeyondList beyond;
  EndedList ended, endedBeyond;
};

// FixedLog of x >= 1 (finite or not), four at a time: every operation of the scalar function on
// that range, in its order.
__m256d LogFrom1(__m256d x) {
  using namespace fixed_math_detail;
  const __m256i bits = _mm256_castpd_si256(x);
  // The exponent as a double: 1.5 2^52 + e has e in its low bits.
  const __m256i biased = _mm256_and_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x7ff));
  const __m256i magic = _mm256_set1_epi64x(0x4338000000000000ll);
  __m256d e = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(
                                magic, _mm256_sub_epi64(biased, _mm256_set1_epi64x(1023)))),
                            _mm256_castsi256_pd(magic));
  __m256d m = _mm256_castsi256_pd(
      _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffffll)),
                      _mm256_set1_epi64x(0x3ff0000000000000ll)));
  const __m256d high = _mm256_cmp_pd(m, _mm256_set1_pd(1.4142135623730951), _CMP_GT_OQ);
  m = _mm256_blendv_pd(m, _mm256_mul_pd(m, _mm256_set1_pd(0.5)), high);
  e = _mm256_add_pd(e, _mm256_and_pd(high, _mm256_set1_pd(1.0)));
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d s = _mm256_div_pd(_mm256_sub_pd(m, one), _mm256_add_pd(m, one));
  const __m256d s2 = _mm256_mul_pd(s, s);
  __m256d series = _mm256_set1_pd(1.0 / 21.0);
  for (const double term : {1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0, 1.0 / 11.0, 1.0 / 9.0,
                            1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0})
    series = _mm256_add_pd(_mm256_mul_pd(series, s2), _mm256_set1_pd(term));
  const __m256d twiceS = _mm256_mul_pd(_mm256_set1_pd(2.0), s);
  const __m256d logM = _mm256_add_pd(twiceS, _mm256_mul_pd(twiceS, _mm256_mul_pd(s2, series)));
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(kLn2High)), logM),
                       _mm256_mul_pd(e, _mm256_set1_pd(kLn2Low)));
}

// EstimateFrom, four at a time.
__m256d Estimate(__m256d norm, __m256d product, __m128i iterate) {
  const __m256d index = _mm256_cvtepi32_pd(iterate);
  const __m256d usable =
      _mm256_and_pd(_mm256_cmp_pd(product, _mm256_set1_pd(kSmallestProduct), _CMP_GE_OQ),
                    _mm256_cmp_pd(index, _mm256_set1_pd(1022.0), _CMP_LE_OQ));
  // 2^-n from its bits; the unusable lanes' value is thrown away.
  const __m256i n =
      _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(_mm256_min_pd(index, _mm256_set1_pd(1022.0))));
  const __m256d scale =
      _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(1023), n), 52));
  __m256d r =
      _mm256_mul_pd(_mm256_set1_pd(kEstimateFactor), _mm256_sqrt_pd(_mm256_div_pd(norm, product)));
  r = _mm256_mul_pd(r, scale);
  r = _mm256_mul_pd(r, LogFrom1(_mm256_mul_pd(norm, _mm256_set1_pd(0.5))));
  return _mm256_and_pd(usable, r);
}

class Evaluation {
 public:
  Evaluation(const OrbitSetup& o, OrbitBatch& batch, Workspace& w) : o_(o), batch_(batch), w_(w) {
    k_.ci = _mm256_set1_pd(o.Constant.i);
    k_.cj = _mm256_set1_pd(o.Constant.j);
    k_.ck = _mm256_set1_pd(o.Constant.k);
    k_.cl = _mm256_set1_pd(o.Constant.l);
    // The squared norm is only compared: unrounded, with the bounds of the doubles that round
    // to at least 2 and to more than 2.
    k_.atLeastTwo = _mm256_set1_pd(kLeastRoundingToTwo);
    k_.aboveTwo = _mm256_set1_pd(kGreatestRoundingToTwo);
    k_.converged = _mm256_set1_pd(kConvergedNorm);
  }

  void Run() {
    Start();
    w_.beyond.size = 0;
    w_.ended.size = 0;
    w_.endedBeyond.size = 0;
    for (unsigned n = 1; w_.going.size > 0 || w_.beyond.size > 0; ++n) {
      if (w_.beyond.size > 0) IterateBeyond(n);
      if (w_.going.size > 0) IterateGoing(n);
    }
    Answers();
  }

 private:
  // Every question's point as the first iterate's predecessor, with the product 1 times the
  // point's own squared norm (unrounded).
  void Start() {
    GoingList& g = w_.going;
    const int count = batch_.Count;
    const __m256d w = _mm256_set1_pd(o_.FourthDimension);
    const __m128 fourth = _mm_set1_ps(o_.FourthDimension);
    for (int i = 0; i < count; i += 4) {
      const __m128 xs = _mm_load_ps(batch_.X + i), ys = _mm_load_ps(batch_.Y + i),
                   zs = _mm_load_ps(batch_.Z + i);
      const __m256d x = _mm256_cvtps_pd(xs), y = _mm256_cvtps_pd(ys), z = _mm256_cvtps_pd(zs);
      __m256d previous = _mm256_mul_pd(x, x);
      previous = _mm256_fmadd_pd(y, y, previous);
      previous = _mm256_fmadd_pd(z, z, previous);
      previous = _mm256_fmadd_pd(w, w, previous);
      _mm_store_ps(g.a + i, xs);
      _mm_store_ps(g.b + i, ys);
      _mm_store_ps(g.c + i, zs);
      _mm_store_ps(g.d + i, fourth);
      _mm256_store_pd(g.product + i, previous);
    }
    for (int i = 0; i < count; ++i) g.slot[i] = batch_.Estimate[i] ? i : -1 - i;
    g.size = count;
  }

  void IterateGoing(unsigned n) {
    const LanePacker& packer = Packer();
    GoingList& g = w_.going;
    BeyondList& beyond = w_.beyond;
    EndedList& ended = w_.ended;
    const bool limit = n >= o_.MaxIterations;
    const bool first = n == 1;
    const __m128i index = _mm_set1_epi32(int(n));
    const __m128i none = _mm_set1_epi32(-1);
    const int size = g.size;
    int toSize = 0, endedSize = ended.size, beyondSize = beyond.size;
    for (int i = 0; i < size; i += 4) {
      const Singles q = Next(Widen(g.a, g.b, g.c, g.d, i), k_, first);
      const __m256d m = Norm(q.wide);
      const __m256d product = _mm256_load_pd(g.product + i);
      const __m128i slot = _mm_load_si128(reinterpret_cast<const __m128i*>(g.slot + i));
      const int valid = size - i >= 4 ? 0xF : (1 << (size - i)) - 1;
      const int ends =
          valid & (limit ? 0xF : _mm256_movemask_pd(_mm256_cmp_pd(m, k_.atLeastTwo, _CMP_GE_OQ)));
      const int goesOn = valid & ~ends;
      if (goesOn == 0xF) {  // the common case near the set: nothing to pack
        _mm_storeu_ps(&g.a[toSize], q.a);
        _mm_storeu_ps(&g.b[toSize], q.b);
        _mm_storeu_ps(&g.c[toSize], q.c);
        _mm_storeu_ps(&g.d[toSize], q.d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&g.slot[toSize]), slot);
        _mm256_storeu_pd(&g.product[toSize], _mm256_mul_pd(product, m));
        toSize += 4;
        continue;
      }
      if (goesOn) PutGoing(g, toSize, Packed(packer, goesOn), q, m, product, slot);
      toSize += __builtin_popcount(goesOn);
      if (!ends) continue;
      // Every orbit ends here once: the test's answer and the estimate's facts so far.
      // Those outside that want an estimate go on beyond the escape while they may; the others'
      // estimate is this iterate's.
      const __m256d wants = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpgt_epi32(slot, none)));
      const __m256d wanted = _mm256_and_pd(wants, _mm256_cmp_pd(m, k_.aboveTwo, _CMP_GT_OQ));
      const __m256d onward =
          limit ? _mm256_setzero_pd()
                : _mm256_and_pd(wanted, _mm256_cmp_pd(m, k_.converged, _CMP_LT_OQ));
      const __m128i final =
          _mm_and_si128(NarrowMask(_mm256_andnot_pd(onward, wanted)), _mm_set1_epi32(kFinal));
      const Lanes<false> out = Packed(packer, ends);
      out.Put(ended.slot + endedSize, _mm_or_si128(slot, final));
      out.Put(ended.norm + endedSize, m);
      out.Put(ended.product + endedSize, product);
      out.Put(ended.index + endedSize, index);
      out.Put(ended.spent + endedSize, index);
      endedSize += __builtin_popcount(ends);
      const int beyondMask = ends & _mm256_movemask_pd(onward);
      if (!beyondMask) continue;
      PutBeyond(beyond, beyondSize, Packed(packer, beyondMask), q, m, product, m, product, slot);
      beyondSize += __builtin_popcount(beyondMask);
    }
    g.size = toSize;
    ended.size = endedSize;
    beyond.size = beyondSize;
  }

  // An orbit before its escape: its iterate q with norm m and the next product.
  template <bool All>
  static void PutGoing(GoingList& to, int at, const Lanes<All>& lanes, const Singles& q, __m256d m,
                       __m256d product, __m128i slot) {
    lanes.Put(to.a + at, q.a);
    lanes.Put(to.b + at, q.b);
    lanes.Put(to.c + at, q.c);
    lanes.Put(to.d + at, q.d);
    lanes.Put(to.slot + at, slot);
    lanes.Put(to.product + at, _mm256_mul_pd(product, m));
  }

  // An orbit iterated on beyond its escape: its iterate q with norm m, the next product, and the
  // last iterate beyond the radius.
  template <bool All>
  static void PutBeyond(BeyondList& to, int at, const Lanes<All>& lanes, const Singles& q,
                        __m256d m, __m256d product, __m256d lastNorm, __m256d lastProduct,
                        __m128i slot) {
    lanes.Put(to.a + at, q.a);
    lanes.Put(to.b + at, q.b);
    lanes.Put(to.c + at, q.c);
    lanes.Put(to.d + at, q.d);
    lanes.Put(to.slot + at, slot);
    lanes.Put(to.product + at, _mm256_mul_pd(product, m));
    lanes.Put(to.lastNorm + at, lastNorm);
    lanes.Put(to.lastProduct + at, lastProduct);
  }

  void IterateBeyond(unsigned n) {
    const LanePacker& packer = Packer();
    BeyondList& b = w_.beyond;
    EndedList& ended = w_.endedBeyond;
    const bool limit = n >= o_.MaxIterations;
    const __m128i index = _mm_set1_epi32(int(n));
    const __m128i before = _mm_set1_epi32(int(n) - 1);
    const int size = b.size;
    int toSize = 0, endedSize = ended.size;
    for (int i = 0; i < size; i += 4) {
      const Singles q = Next(Widen(b.a, b.b, b.c, b.d, i), k_, false);
      const __m256d m = Norm(q.wide);
      const __m256d product = _mm256_load_pd(b.product + i);
      const __m128i slot = _mm_load_si128(reinterpret_cast<const __m128i*>(b.slot + i));
      const int valid = size - i >= 4 ? 0xF : (1 << (size - i)) - 1;
      const __m256d beyondRadius = _mm256_cmp_pd(m, k_.aboveTwo, _CMP_GT_OQ);
      const int stops =
          limit ? 0xF : _mm256_movemask_pd(_mm256_cmp_pd(m, k_.converged, _CMP_GE_OQ));
      const int goesOn = valid & _mm256_movemask_pd(beyondRadius) & ~stops;
      const __m256d lastNorm = _mm256_load_pd(b.lastNorm + i);
      const __m256d lastProduct = _mm256_load_pd(b.lastProduct + i);
      if (goesOn == 0xF) {
        _mm_storeu_ps(&b.a[toSize], q.a);
        _mm_storeu_ps(&b.b[toSize], q.b);
        _mm_storeu_ps(&b.c[toSize], q.c);
        _mm_storeu_ps(&b.d[toSize], q.d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&b.slot[toSize]), slot);
        _mm256_storeu_pd(&b.product[toSize], _mm256_mul_pd(product, m));
        _mm256_storeu_pd(&b.lastNorm[toSize], m);
        _mm256_storeu_pd(&b.lastProduct[toSize], product);
        toSize += 4;
        continue;
      }
      if (goesOn) PutBeyond(b, toSize, Packed(packer, goesOn), q, m, product, m, product, slot);
      toSize += __builtin_popcount(goesOn);
      const int ends = valid & ~goesOn;
      if (!ends) continue;
      // Back within the radius: the iterate before stands; else this one is the last.
      const Lanes<false> out = Packed(packer, ends);
      out.Put(ended.slot + endedSize, slot);
      out.Put(ended.norm + endedSize, _mm256_blendv_pd(lastNorm, m, beyondRadius));
      out.Put(ended.product + endedSize, _mm256_blendv_pd(lastProduct, product, beyondRadius));
      out.Put(ended.index + endedSize, _mm_blendv_epi8(before, index, NarrowMask(beyondRadius)));
      out.Put(ended.spent + endedSize, index);
      endedSize += __builtin_popcount(ends);
    }
    b.size = toSize;
    ended.size = endedSize;
  }

  // The answers from the orbits' ends: first where each left the classic orbit, then, for those
  // iterated on, where that ended; four at a time.
  void Answers() {
    const EndedList& e = w_.ended;
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128i finalBit = _mm_set1_epi32(kFinal);
    for (int i = 0; i < e.size; i += 4) {
      const __m128i code = _mm_load_si128(reinterpret_cast<const __m128i*>(e.slot + i));
      const __m256d norm = _mm256_load_pd(e.norm + i);
      const __m128 rounded = Narrow(norm);
      const __m128i negative = _mm_cmplt_epi32(code, _mm_setzero_si128());
      const __m128i final =
          _mm_andnot_si128(negative, _mm_cmpeq_epi32(_mm_and_si128(code, finalBit), finalBit));
      __m256d distance = _mm256_setzero_pd();
      if (!_mm_testz_si128(final, final))
        distance =
            _mm256_and_pd(_mm256_castsi256_pd(_mm256_cvtepi32_epi64(final)),
                          Estimate(norm, _mm256_load_pd(e.product + i),
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(e.index + i))));
      // The question's index: the code without kFinal, or -1 - code.
      const __m128i k = _mm_blendv_epi8(_mm_andnot_si128(finalBit, code),
                                        _mm_sub_epi32(_mm_set1_epi32(-1), code), negative);
      const __m128i inside = _mm_castps_si128(_mm_cmple_ps(rounded, two));
      Scatter(e.size - i, k, inside, _mm_load_si128(reinterpret_cast<const __m128i*>(e.spent + i)),
              distance);
    }
    const EndedList& b = w_.endedBeyond;
    for (int i = 0; i < b.size; i += 4) {
      const __m256d distance =
          Estimate(_mm256_load_pd(b.norm + i), _mm256_load_pd(b.product + i),
                   _mm_load_si128(reinterpret_cast<const __m128i*>(b.index + i)));
      alignas(16) int k[4], spent[4];
      alignas(32) double dv[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(k),
                      _mm_load_si128(reinterpret_cast<const __m128i*>(b.slot + i)));
      _mm_store_si128(reinterpret_cast<__m128i*>(spent),
                      _mm_load_si128(reinterpret_cast<const __m128i*>(b.spent + i)));
      _mm256_store_pd(dv, distance);
      const int lanes = b.size - i < 4 ? b.size - i : 4;
      for (int lane = 0; lane < lanes; ++lane) {
        batch_.Iterations[k[lane]] = uint32_t(spent[lane]);
        batch_.Distance[k[lane]] = dv[lane];
      }
    }
  }

  // Four answers to their questions (the first `lanes` of them).
  void Scatter(int lanes, __m128i index, __m128i inside, __m128i spent, __m256d distance) {
    alignas(16) int k[4], in[4], n[4];
    alignas(32) double d[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), index);
    _mm_store_si128(reinterpret_cast<__m128i*>(in), inside);
    _mm_store_si128(reinterpret_cast<__m128i*>(n), spent);
    _mm256_store_pd(d, distance);
    if (lanes > 4) lanes = 4;
    for (int lane = 0; lane < lanes; ++lane) {
      const int q = k[lane];
      batch_.Inside[q] = in[lane] != 0;
      batch_.Iterations[q] = uint32_t(n[lane]);
      batch_.Distance[q] = d[lane];
    }
  }

  const OrbitSetup& o_;
  OrbitBatch& batch_;
  Workspace& w_;
  Constants k_;
};

}  // namespace

void AnswerBatchAvx2(const OrbitSetup& orbit, OrbitBatch& batch) {
  static thread_local Workspace workspace;
  // The vectors read up to three questions beyond the last: harmless points far outside.
  for (int k = batch.Count; k < batch.Count + 4; ++k) batch.X[k] = batch.Y[k] = batch.Z[k] = 0.0f;
  Evaluation(orbit, batch, workspace).Run();
}

}  // namespace vexalon
