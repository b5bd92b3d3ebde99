#pragma once

// The scripts the renderer runs in the page. They run in a world of their
// own (QWebEngineScript::ApplicationWorld): they see the page's document but
// not its script globals, so the page can neither see nor change them.

namespace zamuro::render {

// What the script below says on the console as the page's document is made.
inline constexpr char kDocumentCreated[] = "zamuro:document-created";

// At document creation: say so, and keep every resource entry, past the
// browser's default buffer of 250 too.
inline constexpr char kWatchResources[] = R"js(
(() => {
  console.debug('zamuro:document-created');
  try { performance.setResourceTimingBufferSize(1000000); } catch (e) {}
  const seen = [];
  window.__zamuroResources = seen;
  try {
    new PerformanceObserver(list => {
      for (const e of list.getEntries()) seen.push([e.name, e.initiatorType]);
    }).observe({type: 'resource', buffered: true});
  } catch (e) {}
})();
)js";

// How many resources have loaded so far: the network is quiet while it stays.
inline constexpr char kResourceCount[] = R"js(
(() => Math.max((window.__zamuroResources || []).length,
                performance.getEntriesByType('resource').length))()
)js";

// One view further down; answers where the view stands and how long the page is.
inline constexpr char kScrollOneView[] = R"js(
(() => {
  window.scrollBy(0, window.innerHeight);
  const root = document.scrollingElement || document.documentElement;
  return [window.scrollY, window.innerHeight, root ? root.scrollHeight : 0];
})()
)js";

// Everything the report holds, as one JSON text. Element styles are read for
// at most 50,000 elements so that a huge page still answers in time. The
// text is bounded whatever the page holds: no address longer than 64 Ki
// characters (a data: picture, no file to fetch), at most 32 Mi of the
// document and 32 Mi of addresses.
inline constexpr char kCollect[] = R"js(
(() => {
  let budget = 32 * 1024 * 1024;
  const fits = u => {
    if (typeof u !== 'string' || u.length > 65536 || u.length > budget) return false;
    budget -= u.length;
    return true;
  };
  const absolute = u => { try { return new URL(u, document.baseURI).href; } catch (e) { return ''; } };
  const resources = [];
  const seenResources = new Set();
  const addResource = (name, initiator) => {
    if (!seenResources.has(name) && fits(name)) {
      seenResources.add(name);
      resources.push([name, String(initiator).slice(0, 64)]);
    }
  };
  for (const [name, initiator] of (window.__zamuroResources || [])) addResource(name, initiator);
  for (const e of performance.getEntriesByType('resource')) addResource(e.name, e.initiatorType);
  const backgrounds = [];
  const seenBackgrounds = new Set();
  const call = /url\(\s*(['"]?)(.*?)\1\s*\)/g;
  const all = document.getElementsByTagName('*');
  const limit = Math.min(all.length, 50000);
  for (let i = 0; i < limit; ++i) {
    for (const pseudo of [null, '::before', '::after']) {
      const value = getComputedStyle(all[i], pseudo).backgroundImage;
      if (!value || value === 'none') continue;
      for (const m of value.matchAll(call)) {
        const u = absolute(m[2]);
        if (u && !seenBackgrounds.has(u) && fits(u)) { seenBackgrounds.add(u); backgrounds.push(u); }
      }
    }
  }
  const pictures = [];
  for (const img of document.images) {
    const u = img.currentSrc || img.src;
    if (u && fits(u)) pictures.push([u, img.naturalWidth, img.naturalHeight]);
  }
  const doctype = document.doctype ? new XMLSerializer().serializeToString(document.doctype) : '';
  let dom = doctype + (document.documentElement ? document.documentElement.outerHTML : '');
  if (dom.length > 32 * 1024 * 1024) dom = dom.slice(0, 32 * 1024 * 1024);
  return JSON.stringify({
    address: location.href.slice(0, 65536),
    dom,
    resources, backgrounds, pictures});
})()
)js";

}  // namespace zamuro::render
