// The video writer's queues: fixed slots for screens and for sound, filled in order by the caller
// and drained by two encoding threads, one for the picture and one for the sound.
#include "capture/video_writer.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "capture/video_encoder.h"

namespace {

// A few frames of slack absorb the encoder's uneven pace; more would only hold memory. The sound
// queue holds about as much time as the screen queue plus the encoder's look-ahead.
constexpr int kScreenSlots = 6;
constexpr int kSoundSlots = 64;
constexpr int kSoundSlotFrames = 2048;

// One producer, one consumer, slots used in turn. A slot belongs to the consumer from the
// producer's publish until the consumer's release.
struct Queue {
  std::mutex lock;
  std::condition_variable changed;
  int slots = 0;
  int64_t queued = 0;  // guarded by lock, as are the three below
  int64_t done = 0;
  bool closing = false;
  bool dropping = false;
  pthread_t thread{};
  bool threadRunning = false;
};

int claimSlot(Queue* q) {
  std::unique_lock<std::mutex> guard(q->lock);
  q->changed.wait(guard, [q] { return q->queued - q->done < q->slots; });
  return static_cast<int>(q->queued % q->slots);
}

void publishSlot(Queue* q) {
  std::lock_guard<std::mutex> guard(q->lock);
  ++q->queued;
  q->changed.notify_all();
}

// The next slot to consume, or -1 when the queue is closed and drained (or dropped).
int takeSlot(Queue* q) {
  std::unique_lock<std::mutex> guard(q->lock);
  q->changed.wait(guard, [q] { return q->done < q->queued || q->closing; });
  if (q->done == q->queued || q->dropping) return -1;
  return static_cast<int>(q->done % q->slots);
}

void releaseSlot(Queue* q) {
  std::lock_guard<std::mutex> guard(q->lock);
  ++q->done;
  q->changed.notify_all();
}

void stopQueue(Queue* q, bool drop) {
  if (!q->threadRunning) return;
  {
    std::lock_guard<std::mutex> guard(q->lock);
    q->closing = true;
    q->dropping = drop;
    q->changed.notify_all();
  }
  pthread_join(q->thread, nullptr);
  q->threadRunning = false;
}

struct SoundSlot {
  int frames = 0;
  int16_t samples[2 * kSoundSlotFrames];
};

}  // namespace

struct VideoWriterState {
  VideoEncoder encoder;
  int64_t screensPut = 0;
  Queue screenQueue;
  Queue soundQueue;
  // Screens go into the slots already converted: the encoding thread hands them on as they are.
  AVFrame* pictures[kScreenSlots] = {};
  SoundSlot sound[kSoundSlots];
};

namespace {

void* encodeScreens(void* argument) {
  auto* s = static_cast<VideoWriterState*>(argument);
  for (int slot; (slot = takeSlot(&s->screenQueue)) >= 0;) {
    encoderWritePicture(&s->encoder, s->pictures[slot]);
    releaseSlot(&s->screenQueue);
  }
  return nullptr;
}

void* encodeSound(void* argument) {
  auto* s = static_cast<VideoWriterState*>(argument);
  for (int slot; (slot = takeSlot(&s->soundQueue)) >= 0;) {
    encoderWriteAudio(&s->encoder, s->sound[slot].samples, s->sound[slot].frames);
    releaseSlot(&s->soundQueue);
  }
  return nullptr;
}

bool startQueue(Queue* q, int slots, void* (*consume)(void*), VideoWriterState* s) {
  q->slots = slots;
  q->threadRunning = pthread_create(&q->thread, nullptr, consume, s) == 0;
  return q->threadRunning;
}

void destroy(VideoWriter* writer) {
  VideoWriterState* s = writer->state;
  for (AVFrame*& picture : s->pictures) av_frame_free(&picture);
  delete s;
  writer->state = nullptr;
}

bool failed(const VideoWriterState* s) { return s->encoder.failed.load(std::memory_order_relaxed); }

}  // namespace

bool videoOpen(VideoWriter* writer, const char* path, VideoKind kind, int fps, int width, int height,
               int scale, char* error, int errorSize, const VideoChapter* chapters,
               int chapterCount) {
  writer->state = new VideoWriterState;
  VideoWriterState* s = writer->state;
  if (!encoderOpen(&s->encoder, path, kind, fps, width, height, scale, error, errorSize, chapters,
                   chapterCount)) {
    destroy(writer);
    return false;
  }
  for (AVFrame*& picture : s->pictures) {
    picture = encoderNewPicture(&s->encoder);
    if (!picture) {
      formatMessage(error, static_cast<size_t>(errorSize), "out of memory for the video queue");
      videoAbort(writer);
      return false;
    }
  }
  if (!startQueue(&s->screenQueue, kScreenSlots, encodeScreens, s) ||
      !startQueue(&s->soundQueue, kSoundSlots, encodeSound, s)) {
    formatMessage(error, static_cast<size_t>(errorSize), "cannot start the video encoding threads");
    videoAbort(writer);
    return false;
  }
  return true;
}

void videoSetChangingRows(VideoWriter* writer, int first, int end) {
  encoderSetChangingRows(&writer->state->encoder, first, end);
}

void videoWriteFrame(VideoWriter* writer, const uint32_t* pixels, int pitch) {
  VideoWriterState* s = writer->state;
  if (failed(s)) return;
  AVFrame* picture = s->pictures[claimSlot(&s->screenQueue)];
  // Each slot gets the still rows once, with its first screen.
  bool whole = s->screensPut++ < kScreenSlots;
  if (!encoderConvertScreen(&s->encoder, pixels, pitch, picture, whole)) return;
  publishSlot(&s->screenQueue);
}

void videoWriteAudio(VideoWriter* writer, const int16_t* interleaved, int frames) {
  VideoWriterState* s = writer->state;
  while (frames > 0 && !failed(s)) {
    int n = frames < kSoundSlotFrames ? frames : kSoundSlotFrames;
    SoundSlot& slot = s->sound[claimSlot(&s->soundQueue)];
    std::memcpy(slot.samples, interleaved, static_cast<size_t>(n) * 2 * sizeof(int16_t));
    slot.frames = n;
    publishSlot(&s->soundQueue);
    interleaved += 2 * n;
    frames -= n;
  }
}

bool videoFailed(VideoWriter* writer, char* error, int errorSize) {
  VideoEncoder& e = writer->state->encoder;
  if (!e.failed.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> guard(e.lock);
  formatMessage(error, static_cast<size_t>(errorSize), "%s", e.error);
  return true;
}

bool videoFinish(VideoWriter* writer, char* error, int errorSize) {
  VideoWriterState* s = writer->state;
  stopQueue(&s->screenQueue, false);
  stopQueue(&s->soundQueue, false);
  return encoderFinish(&s->encoder, error, errorSize);
}

bool videoPublish(VideoWriter* writer, char* error, int errorSize) {
  bool ok = encoderPublish(&writer->state->encoder, error, errorSize);
  destroy(writer);
  return ok;
}

void videoAbort(VideoWriter* writer) {
  VideoWriterState* s = writer->state;
  if (!s) return;
  stopQueue(&s->screenQueue, true);
  stopQueue(&s->soundQueue, true);
  encoderAbort(&s->encoder);
  destroy(writer);
}
