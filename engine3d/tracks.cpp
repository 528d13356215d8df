// Key storage, Hermite evaluation and the tension-continuity-bias tangents.
#include "engine3d/tracks.h"

#include <cmath>
#include <new>

#include "base/fatal.h"

// Stores keyed Vec3 curves and evaluates them as cubic Hermite segments. addKey appends a key and
// records its tension, continuity and bias under the same index. prepare then turns those
// parameters into tangents through computeTangents and, for a looped track, writes the closing key
// one slot past the last. evaluate reads just the keys and their tangents, so looped has to be set
// and prepare run after the last addKey and before evaluation.
template <typename T>
static T* allocateArray(int32_t count) {
  T* array = new (std::nothrow) T[count > 0 ? count : 1];
  if (array == nullptr) fatalError("out of memory allocating a track");
  return array;
}

KeyTrack::KeyTrack(int32_t capacity_) : capacity(capacity_ > 0 ? capacity_ : 0) {
  // One slot beyond the capacity holds a looped track's closing key.
  keys = allocateArray<TrackKey>(capacity + 1);
}

KeyTrack::~KeyTrack() { delete[] keys; }

bool KeyTrack::appendKey(const TrackKey& key) {
  if (keyCount >= kMaxTrackKeys || keyCount >= capacity) return false;
  keys[keyCount++] = key;
  return true;
}

Vec3 KeyTrack::evaluate(float u) const {
  const int32_t n = keyCount;
  const Vec3 missing{6, 6, 6};
  if (n == 0) return missing;
  int32_t end = n - 1;
  if (looped) {
    // fmod keeps the sign, so 1.25 becomes 0.25 and -0.25 stays negative, while exactly 1 wraps to
    // 0. The search below then includes the closing key at index n.
    u = static_cast<float>(std::fmod(u, 1.0));
    end = n;
  }
  // u is a fraction of the end key's time, not of the span between first and last key: with keys
  // at 10 and 30, u = 0.5 gives tau = 15.
  float tau = u * keys[end].time;
  if (n == 1 || tau <= keys[0].time) return keys[0].value;
  if (tau >= keys[end].time) return keys[end].value;
  for (int32_t i = 0; i < end; ++i) {
    const TrackKey& k0 = keys[i];
    const TrackKey& k1 = keys[i + 1];
    // Half-open intervals give a shared key time to the later segment, and two keys with equal
    // times match nothing here, so the division below has a positive divisor.
    if (!(k0.time <= tau && tau < k1.time)) continue;
    float s = (tau - k0.time) / (k1.time - k0.time);
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h01 = 3 * s2 - 2 * s3;
    float h10 = s3 - 2 * s2 + s;
    float h11 = s3 - s2;
    return {h00 * k0.value.x + h01 * k1.value.x + h10 * k0.outTangent.x + h11 * k1.inTangent.x,
            h00 * k0.value.y + h01 * k1.value.y + h10 * k0.outTangent.y + h11 * k1.inTangent.y,
            h00 * k0.value.z + h01 * k1.value.z + h10 * k0.outTangent.z + h11 * k1.inTangent.z};
  }
  return missing;
}

TcbTrack::TcbTrack(int32_t capacity_) : KeyTrack(capacity_) {
  tcb = allocateArray<TcbParams>(capacity);
}

TcbTrack::~TcbTrack() { delete[] tcb; }

bool TcbTrack::addKey(float time, float x, float y, float z, float tension, float continuity,
                      float bias) {
  TrackKey key;
  key.time = time;
  key.value = {x, y, z};
  key.inTangent = key.value;
  key.outTangent = key.value;
  if (!appendKey(key)) return false;
  tcb[keyCount - 1] = {tension, continuity, bias};
  return true;
}

void TcbTrack::computeTangents(int32_t i, int32_t prev, int32_t next, float dtPrev, float dtNext) {
  const Vec3& P = keys[i].value;
  const Vec3& Pp = keys[prev].value;
  const Vec3& Pn = keys[next].value;
  const float T = tcb[i].tension, C = tcb[i].continuity, B = tcb[i].bias;
  // Unevenly spaced neighbours scale the tangents so that speed stays continuous across the key.
  float inAdjust =
      static_cast<float>(0.5 + (1 - std::fabs(C)) * (dtPrev / (dtPrev + dtNext) - 0.5));
  // With C = 0, dtPrev = 1 and dtNext = 3, inAdjust is 0.25 and outAdjust 0.75, in proportion to
  // the interval lengths; C = 1 or -1 makes both 0.5.
  float outAdjust =
      static_cast<float>(0.5 + (1 - std::fabs(C)) * (dtNext / (dtPrev + dtNext) - 0.5));
  Vec3 back = vec3Sub(P, Pp);
  Vec3 ahead = vec3Sub(Pn, P);
  float inBack = (1 - C) * (1 + B), inAhead = (1 + C) * (1 - B);
  float outBack = (1 + C) * (1 + B), outAhead = (1 - C) * (1 - B);
  float inScale = inAdjust * (1 - T), outScale = outAdjust * (1 - T);
  keys[i].inTangent = {inScale * (inBack * back.x + inAhead * ahead.x),
                       inScale * (inBack * back.y + inAhead * ahead.y),
                       inScale * (inBack * back.z + inAhead * ahead.z)};
  keys[i].outTangent = {outScale * (outBack * back.x + outAhead * ahead.x),
                        outScale * (outBack * back.y + outAhead * ahead.y),
                        outScale * (outBack * back.z + outAhead * ahead.z)};
}

// Tangent at an open end: (1 - tension) (1.5 chord - 0.5 neighbour's tangent), so that the curve
// leaves the end key without an artificial bend.
static float endTangent(float tension, float chord, float neighbour) {
  return static_cast<float>((1 - tension) * (1.5 * chord - 0.5 * neighbour));
}

void TcbTrack::prepare() {
  const int32_t n = keyCount;
  if (n < 2) return;
  if (n == 2) {
    Vec3 chord = vec3Sub(keys[1].value, keys[0].value);
    // With zero tension both tangents equal the chord, and the Hermite weights reduce to a
    // straight line at constant speed.
    keys[0].outTangent = vec3Scale(chord, 1 - tcb[0].tension);
    keys[1].inTangent = vec3Scale(chord, 1 - tcb[1].tension);
    return;
  }
  for (int32_t j = 1; j <= n - 2; ++j) {
    computeTangents(j, j - 1, j + 1, keys[j].time - keys[j - 1].time,
                    keys[j + 1].time - keys[j].time);
  }
  if (looped) {
    float d = keys[1].time - keys[0].time;
    float e = keys[n - 1].time - keys[n - 2].time;
    computeTangents(0, n - 1, 1, d, d);
    computeTangents(n - 1, n - 2, 0, e, e);
    // Key 0 must have its tangents before it is copied. The closing segment lasts as long as the
    // first one: keys at 0, 10 and 30 close at 40.
    keys[n] = keys[0];
    keys[n].time = keys[n - 1].time + d;
    return;
  }
  const Vec3 first = vec3Sub(keys[1].value, keys[0].value);
  const Vec3 last = vec3Sub(keys[n - 1].value, keys[n - 2].value);
  const float t0 = tcb[0].tension, tn = tcb[n - 1].tension;
  const Vec3& in1 = keys[1].inTangent;
  keys[0].outTangent = {endTangent(t0, first.x, in1.x), endTangent(t0, first.y, in1.y),
                        endTangent(t0, first.z, in1.z)};
  const Vec3& out2 = keys[n - 2].outTangent;
  keys[n - 1].inTangent = {endTangent(tn, last.x, out2.x), endTangent(tn, last.y, out2.y),
                           endTangent(tn, last.z, out2.z)};
  // No segment of an open track ends at key 0 or starts at the last key, so evaluate does not read
  // these two.
  keys[n - 1].outTangent = {0, 0, 0};
  keys[0].inTangent = {0, 0, 0};
}
