// Draws the folder's objects for the page's list with the thumbnailer (kob-thumbs.js), away
// from the page's own editor. A message {id, bytes} is answered with {id, rgba}: 64x64 RGBA
// pixels, or null for a file that does not load.
importScripts('kob-thumbs.js');
const ready = KobThumbnailer({ print() {}, printErr() {} });

onmessage = async event => {
  const { id, bytes } = event.data;
  const thumbnailer = await ready;
  thumbnailer.FS.writeFile('/object.k10', bytes);
  const at = thumbnailer.ccall('kob_thumbnail', 'number', ['string'], ['/object.k10']);
  const rgba = at === 0 ? null : thumbnailer.HEAPU8.slice(at, at + 64 * 64 * 4);
  postMessage({ id, rgba }, rgba ? [rgba.buffer] : []);
};
