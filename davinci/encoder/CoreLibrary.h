// The core library the plug-in imports. On Windows it is delay-loaded: the
// copy beside the plug-in comes first, whichever folders the host adds to
// the search path, then the loader's own search; it is freed with the
// plug-in.
#pragma once

// True when the core library is loaded (always on other systems, where the
// loader resolved it with the plug-in).
bool LoadCoreLibrary();

// The core library's file name, for messages.
const char* CoreLibraryName();
