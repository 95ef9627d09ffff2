#pragma once

// Planted: a low library reaching up to a header of one above it.
#include "high/High.h"
