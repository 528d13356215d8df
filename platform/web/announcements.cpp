// The schedule of the scenes' texts for the page's live region; the times are where each scene
// fades its lines in (the timeline row's start, or a story line's own four-second slot).
#include "platform/web/announcements.h"

#include <cstring>

#include "assets/texts.h"

const Announcement announcements[kAnnouncementCount] = {
    {25.70, &titleText, 0, 1},
    {36.52, worldTexts, 0, 3},
    {42.83, worldTexts, 3, 3},
    {51.41, storyTexts, 0, 1},
    {55.41, storyTexts, 1, 1},
    {59.41, storyTexts, 2, 1},
    {63.41, storyTexts, 3, 1},
    {69.52, creditTexts, 0, kCreditTextCount},
    {87.80, relationTexts, 0, kRelationTextCount},
    {107.53, greetingTexts, 0, kGreetingTextCount},
    {124.23, &titleText, 0, 1},
};

void announcementText(const Announcement& announcement, char* text, size_t size) {
  size_t used = 0;
  text[0] = '\0';
  for (int i = 0; i < announcement.count; ++i) {
    const char* line = announcement.lines[announcement.first + i];
    const char* parts[2] = {i > 0 ? ". " : "", line};
    for (const char* part : parts) {
      const size_t n = std::strlen(part);
      const size_t room = size - 1 - used;
      const size_t copied = n < room ? n : room;
      std::memcpy(text + used, part, copied);
      used += copied;
    }
  }
  text[used] = '\0';
}
