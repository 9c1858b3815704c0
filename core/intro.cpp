/*
 * Intro returns at once and leaves screen and state untouched.
 */
#include "core/intro.h"

void Intro() {}
