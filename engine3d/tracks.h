// Animation tracks: keyed Vec3 curves of cubic Hermite segments, with Kochanek-Bartels tangents.
#pragma once

#include <cstdint>

#include "engine3d/scene_object.h"

// The most keys any track holds.
constexpr int32_t kMaxTrackKeys = 2000;

struct TrackKey {
  float time = 0.0f;  // track units, increasing from key to key
  Vec3 value{};
  Vec3 inTangent{};   // used when the key ends a segment
  Vec3 outTangent{};  // used when the key starts a segment
};

struct TcbParams {
  float tension = 0.0f;
  float continuity = 0.0f;
  float bias = 0.0f;
};

// Keys with explicit tangents, evaluated at a normalised time: 0 is the start and 1 the end (one
// full cycle when looped; a looped track closes from its last key back to its first through the
// closing copy of key 0 that TcbTrack::prepare stores after the last key). The key array has room
// for capacity keys plus that closing copy, fixed at construction; it never grows.
struct KeyTrack : Vec3Track {
  explicit KeyTrack(int32_t capacity);
  ~KeyTrack() override;
  KeyTrack(const KeyTrack&) = delete;
  KeyTrack& operator=(const KeyTrack&) = delete;

  // Copies key to the end. False, leaving the track unchanged, when it already holds kMaxTrackKeys
  // keys or its capacity is used up.
  bool appendKey(const TrackKey& key);
  // The curve at normalised time u. An empty track gives (6, 6, 6), as do key times out of order or
  // a u that is not a number. Looped, u is taken modulo 1 keeping its sign, so negative u clamps to
  // the first key.
  Vec3 evaluate(float u) const override;

  TrackKey* keys = nullptr;
  bool looped = false;  // set directly after construction
  int32_t keyCount = 0;
  int32_t capacity = 0;
};

// A KeyTrack whose tangents come from per-key tension, continuity and bias, adjusted for unevenly
// spaced keys. Add the keys, then prepare, then evaluate. A looped track needs at least three keys.
struct TcbTrack : KeyTrack {
  explicit TcbTrack(int32_t capacity);
  ~TcbTrack() override;

  // A key with value (x, y, z) and both tangents equal to the value, with its tension, continuity
  // and bias. Returns appendKey's result.
  bool addKey(float time, float x, float y, float z, float tension, float continuity, float bias);
  // Tangents of key i from its neighbours prev and next, dtPrev and dtNext track units away.
  void computeTangents(int32_t i, int32_t prev, int32_t next, float dtPrev, float dtNext);
  // Computes every key's tangents (and, looped, the closing key). Nothing happens below two keys.
  void prepare();

  TcbParams* tcb = nullptr;  // entry k belongs to key k
};
