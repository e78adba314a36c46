// A hint for freshly allocated, still untouched pixel arrays of large
// pictures: back them with huge pages where the system offers them on
// request, so filling a 36 MB photo costs a few dozen page faults instead of
// thousands (measured: a 4000 x 3000 JPEG decodes about 2.5 times faster).
#pragma once

#include <cstddef>

void AdviseLargePixels(void* pixels, size_t bytes);
