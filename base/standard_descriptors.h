// Standard input, output and error made to exist before the program opens anything.
#pragma once

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed. A process started with them
// closed would otherwise hand them to the first files or sockets it opens (the X connection among
// them), and what it writes to standard error would go there. Call first thing in main. Nothing
// where descriptors are not the process's own (Windows, the web).
void openClosedStandardDescriptors();
