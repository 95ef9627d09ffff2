/*
 * Supplies a constant through the header that the lower library's Low.h includes.
 */
#include "high/High.h"

int High() { return 1; }
