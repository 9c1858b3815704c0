// The program's folder in a browser: kept in the browser's IndexedDB, so objects survive a
// reload. The first visit finds the sample objects there.
#pragma once

// Mounts the stored folder, fills it with the samples on the first visit and makes it the
// current folder.
void MountFiles();
// Writes the folder back to the browser's store and refreshes the page's download links.
void PersistFiles();
// The same, when anything in the folder was written, renamed or removed since. Every wait of
// the program calls it, so a save is stored before the user can close the page.
void PersistFilesIfChanged();
