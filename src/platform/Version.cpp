/*
 * Hands out the version string that the build supplies as QMARU_VERSION.
 */
#include "platform/Version.h"

const char* QmaruVersion() {
    return QMARU_VERSION;
}
