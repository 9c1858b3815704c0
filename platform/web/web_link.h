// A link to an object: the page's address with the object's .k10 bytes in its fragment,
// compressed and in base64url ("#k10=..."). Opening such a link loads that object after the
// intro as `kob FILE` does, unsaved.
#pragma once

// Where the object of the page's link is put for the start-up load.
constexpr char kLinkedObjectPath[] = "/link/object in the link.k10";

// Writes the fragment's object to kLinkedObjectPath: true when the page's address has one.
// A fragment that does not decode gives an empty file, which the load refuses as damaged.
bool TakeLinkedObject();
