/*
 * Reports a fixed result of 1 without reading any folder.
 */
#include "platform/listing.h"

int ListObjectFiles() { return 1; }
