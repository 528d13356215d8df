// The texts the scenes draw with the font: the music title, poem and story lines, credits, greetings.
#pragma once

// The music title under the logo, drawn by the opening scene and again by the finale.
extern const char* const titleText;

// The poem of the orbiting-discs scene, three lines a row; entries 0 and 3 are the same line.
constexpr int kWorldTextCount = 6;
extern const char* const worldTexts[kWorldTextCount];

// The story lines of the trees scene, one after another.
constexpr int kStoryTextCount = 4;
extern const char* const storyTexts[kStoryTextCount];

// The cloud scene's credits: two lines, then six names (name 1 to name 6 are entries 2 to 7).
constexpr int kCreditTextCount = 8;
extern const char* const creditTexts[kCreditTextCount];

// The slab scene's caption (entry 0) and seven pairs of names joined by " & ".
constexpr int kRelationTextCount = 8;
extern const char* const relationTexts[kRelationTextCount];

// The dented-ball scene's greetings, in drawing order: even entries form the left column, odd the
// right one, 140 pixels further on, so even entries stay narrower than that.
constexpr int kGreetingTextCount = 10;
extern const char* const greetingTexts[kGreetingTextCount];
