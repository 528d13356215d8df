// When the page's live region reads out the texts the scenes draw: each group of lines with the
// song time at which its scene starts to show it, taken from the scenes' own text tables.
#pragma once

#include <cstddef>

struct Announcement {
  double time;  // song seconds
  const char* const* lines;
  int first;
  int count;
};

constexpr int kAnnouncementCount = 11;
constexpr size_t kMaxAnnouncementBytes = 512;
extern const Announcement announcements[kAnnouncementCount];

// The group's lines joined by ". " into text (size bytes, always terminated, cut if too long).
void announcementText(const Announcement& announcement, char* text, size_t size);
