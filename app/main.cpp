// The demo's process entry: the driver draws on a thread of its own while this one serves the window.
#include "app/demo.h"
#include "platform/xp.h"

int main() { return xp_main(runDemo) == 0 ? 0 : 1; }
