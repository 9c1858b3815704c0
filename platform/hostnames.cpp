/*
 * Hands the typed name back unchanged and reports no ambiguity.
 */
#include "platform/hostnames.h"

std::string HostFileName(const char* typed, bool* ambiguous) {
  if (ambiguous) *ambiguous = false;
  return typed;
}
