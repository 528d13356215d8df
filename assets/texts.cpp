// The texts the scenes draw with the font. Every name here is an invented handle.
#include "assets/texts.h"

const char* const titleText = "[velmora-trax00]";

const char* const worldTexts[kWorldTextCount] = {
    "there is a world", "outside your world", "yet to be explored",
    "there is a world", "inside my world",    "too complex to be denied",
};

// Kept as written, spelling and all.
const char* const storyTexts[kStoryTextCount] = {
    "in my eternal search",
    "i got lost",
    "but fortunatly...",
    "i found a guide",
};

const char* const creditTexts[kCreditTextCount] = {
    "he was hiding", "among elite people",
    "orvik", "lunejay", "pashk", "mothwen", "tessel", "kairn",
};

const char* const relationTexts[kRelationTextCount] = {
    "relations of love",
    "ilsabet & morven",
    "teoderic & quillan",
    "brannic & lumae",
    "oskarre & veyla",
    "nimrah & sorrello",
    "junipa & kastov",
    "fennic & roswyn",
};

const char* const greetingTexts[kGreetingTextCount] = {
    "brumm",  "cindrix",  "lowvane", "norvala", "ombrel",
    "pixlet", "quarnby",  "sundew",  "vaxel",   "fold42",
};
