// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/walks.h"

#include <cstring>

#include "engine/pixel_batch.h"
#include "engine/store_single.h"
#include "lit/walk_steps.h"

namespace vexalon {

namespace {

// One walk's test, with & and | of both sides as the vector masks have them.
struct ScalarMask {
  bool On;
};
inline ScalarMask operator&(ScalarMask a, ScalarMask b) {
  return {a.On && b.On};
}
inline ScalarMask operator|(ScalarMask a, ScalarMask b) {
  return {a.On || b.On};
}

// One walk at a time: walk_steps.h's Lanes for the scalar path.
struct ScalarLanes {
  using Real = double;
  using Mask = ScalarMask;
  static double Load(const double* p, int at) { return p[at]; }
  static void Store(double* p, int at, double v) { p[at] = v; }
  static ScalarMask LoadMask(const double* p, int at) {
    uint64_t bits;
    std::memcpy(&bits, p + at, sizeof bits);
    return {bits != 0};
  }
  static void StoreMask(double* p, int at, ScalarMask m) {
    const uint64_t bits = m.On ? ~uint64_t(0) : 0;
    std::memcpy(p + at, &bits, sizeof bits);
  }
  static double Constant(double x) { return x; }
  static ScalarMask Not(ScalarMask m) { return {!m.On}; }
  static ScalarMask Less(double a, double b) { return {a < b}; }
  static ScalarMask Greater(double a, double b) { return {a > b}; }
  static ScalarMask GreaterEqual(double a, double b) { return {a >= b}; }
  static ScalarMask Equal(double a, double b) { return {a == b}; }
  static double Select(ScalarMask m, double a, double b) { return m.On ? a : b; }
  static ScalarMask Select(ScalarMask m, ScalarMask a, ScalarMask b) { return m.On ? a : b; }
};

double MaskOf(bool m) {
  const uint64_t bits = m ? ~uint64_t(0) : 0;
  double mask;
  std::memcpy(&mask, &bits, sizeof mask);
  return mask;
}

int Begin(WalkRays& w, int owner, DVec3 start, DVec3 direction, double asked) {
  const int at = w.Count++;
  w.SX[at] = start.x, w.SY[at] = start.y, w.SZ[at] = start.z;
  w.DX[at] = direction.x, w.DY[at] = direction.y, w.DZ[at] = direction.z;
  w.Asked[at] = asked;
  w.Code[at] = 0.0;
  w.Owner[at] = owner;
  return at;
}

// The point a walk asks about, as the scalar path rounds it.
void AskAt(OrbitBatch& batch, const WalkRays& w, int at, bool estimate) {
  const double t = w.Asked[at];
  batch.Ask(StoreSingle(w.SX[at] + w.DX[at] * t), StoreSingle(w.SY[at] + w.DY[at] * t),
            StoreSingle(w.SZ[at] + w.DZ[at] * t), estimate);
}

void MoveRay(WalkRays& w, int from, int to) {
  w.SX[to] = w.SX[from], w.SY[to] = w.SY[from], w.SZ[to] = w.SZ[from];
  w.DX[to] = w.DX[from], w.DY[to] = w.DY[from], w.DZ[to] = w.DZ[from];
  w.Asked[to] = w.Asked[from];
  w.Code[to] = w.Code[from];
  w.Owner[to] = w.Owner[from];
}

void Move(FindLists& w, int from, int to) {
  MoveRay(w, from, to);
  for (double* field :
       {w.T, w.D, w.Plain, w.End, w.Lo, w.Hi, w.Tolerance, w.First, w.Relaxed, w.FarFace, w.Bisect})
    field[to] = field[from];
}

void Move(ShadowLists& w, int from, int to) {
  MoveRay(w, from, to);
  for (double* field : {w.T, w.D, w.Plain, w.End, w.Omega, w.K, w.Visible, w.First, w.Relaxed})
    field[to] = field[from];
}

}  // namespace

#if defined(VEXALON_HAVE_AVX2_PATH)
Walks::Walks(OrbitBatch& batch) : settings_{}, batch_(batch), vector_(VectorPathAvailable()) {}
#else
Walks::Walks(OrbitBatch& batch) : settings_{}, batch_(batch), vector_(false) {}
#endif

void Walks::Reset(const MarchSettings& march) {
  settings_ = {march.Safety, march.Relaxation, march.LightRelaxation, march.RelaxationGrowth,
               march.MinStep};
  find_.Count = shadow_.Count = point_.Count = 0;
}

void Walks::AddFind(int owner, DVec3 start, DVec3 direction, double from, double end, bool farFace,
                    double tolerance) {
  FindLists& w = find_;
  const int at = Begin(w, owner, start, direction, from);
  w.T[at] = from;
  w.D[at] = w.Plain[at] = 0.0;
  w.End[at] = end;
  w.Lo[at] = w.Hi[at] = from;
  w.Tolerance[at] = tolerance;
  w.First[at] = MaskOf(true);
  w.Relaxed[at] = MaskOf(false);
  w.FarFace[at] = MaskOf(farFace);
  w.Bisect[at] = MaskOf(false);
}

void Walks::AddShadow(int owner, DVec3 p, DVec3 l, double start, double end, double k) {
  ShadowLists& w = shadow_;
  const int at = Begin(w, owner, p, l, start);
  w.T[at] = start;
  w.D[at] = w.Plain[at] = 0.0;
  w.End[at] = end;
  w.Omega[at] = 1.0;
  w.K[at] = k;
  w.Visible[at] = 1.0;
  w.First[at] = MaskOf(true);
  w.Relaxed[at] = MaskOf(false);
}

void Walks::AddPoint(int owner, DVec3 p, DVec3 n, double height) {
  Begin(point_, owner, p, n, height);
}

void Walks::Ask() {
  batch_.Count = 0;
#if defined(VEXALON_HAVE_AVX2_PATH)
  if (vector_) return AskWalksAvx2(find_, shadow_, point_, batch_);
#endif
  for (int at = 0; at < find_.Count; ++at)
    AskAt(batch_, find_, at, !ScalarLanes::LoadMask(find_.Bisect, at).On);
  for (int at = 0; at < shadow_.Count; ++at) AskAt(batch_, shadow_, at, true);
  for (int at = 0; at < point_.Count; ++at) AskAt(batch_, point_, at, true);
}

void Walks::StepScalar() {
  for (int at = 0; at < find_.Count; ++at)
    StepFind<ScalarLanes>(settings_, find_, at, {batch_.Inside[at] != 0}, batch_.Distance[at]);
  const int first = find_.Count;
  for (int at = 0; at < shadow_.Count; ++at)
    StepShadow<ScalarLanes>(settings_, shadow_, at, {batch_.Inside[first + at] != 0},
                            batch_.Distance[first + at]);
}

void Walks::Round(const OrbitSetup& orbit, MarchCount& spent, std::vector<WalkEnd>& ended) {
  Ask();
  AnswerBatch(orbit, batch_, vector_);
  spent.Evaluations += uint64_t(batch_.Count);
  for (int k = 0; k < batch_.Count; ++k) spent.Iterations += batch_.Iterations[k];
#if defined(VEXALON_HAVE_AVX2_PATH)
  if (vector_) return StepWalksAvx2(settings_, find_, shadow_, batch_), Collect(ended);
#endif
  StepScalar();
  Collect(ended);
}

// The walks that ended, handed on and dropped (the last walk of a list takes each one's place).
void Walks::Collect(std::vector<WalkEnd>& ended) {
  ended.clear();
  for (int at = find_.Count - 1; at >= 0; --at) {
    const double code = find_.Code[at];
    if (code == 0.0) continue;
    WalkEnd e{};
    e.Owner = find_.Owner[at];
    e.Code = code;
    e.Lo = code == kWalkStartsInside ? find_.T[at] : find_.Lo[at];
    e.Hi = code == kWalkStartsInside ? find_.T[at] : find_.Hi[at];
    ended.push_back(e);
    if (at != --find_.Count) Move(find_, find_.Count, at);
  }
  for (int at = shadow_.Count - 1; at >= 0; --at) {
    if (shadow_.Code[at] == 0.0) continue;
    WalkEnd e{};
    e.Owner = shadow_.Owner[at];
    e.Code = kWalkEnded;
    e.Visible = shadow_.Visible[at];
    ended.push_back(e);
    if (at != --shadow_.Count) Move(shadow_, shadow_.Count, at);
  }
  // Every point was asked about once: its answer is its end.
  const int first = batch_.Count - point_.Count;
  for (int at = 0; at < point_.Count; ++at) {
    WalkEnd e{};
    e.Owner = point_.Owner[at];
    e.Code = kWalkEnded;
    e.Inside = batch_.Inside[first + at] != 0;
    e.Distance = batch_.Distance[first + at];
    ended.push_back(e);
  }
  point_.Count = 0;
}

}  // namespace vexalon
