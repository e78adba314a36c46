// The program's version, as the build's project version gives it: the one
// place both programs, the About box and the package take it from.
#pragma once

// "1.0.0" and the like.
const char* QmaruVersion();
