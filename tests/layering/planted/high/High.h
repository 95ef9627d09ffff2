/*
 * Declares the one function behind the header that Low.h includes.
 */
#pragma once

int High();
