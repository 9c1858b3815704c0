// Which run of the program a recovery copy or a save's temporary file belongs to, and whether
// that run is still going: its process id on the desktop. In the browser every page has the
// same process id, so each page gets a number of its own; the page holds the folder alone
// while it runs (it waits for the folder's lock), so every other page's run has ended.
#pragma once

long OwnRunId();
bool RunIsGoing(long id);
