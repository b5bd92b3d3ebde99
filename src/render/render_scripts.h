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

// What the script below starts each of its console messages with.
inline constexpr char kPlaylistSaid[] = "zamuro:playlist ";

// At document creation, in the page's own world (a player's fetch() and
// XMLHttpRequest are the page's, not ours): each answer that is a stream's
// playlist, by its address (.m3u8, .mpd) or by its type, is said on the
// console with what it names (variants, renditions, segments, keys, init
// sections, DASH base addresses), a thousand names a message, so that a
// stream a player feeds to its <video> through a blob: address is known by
// its playlists. The console functions are taken before the page's scripts
// run, so the page cannot silence them. Bounded: 4 Mi characters of a
// playlist are read, 100,000 names kept.
inline constexpr char kWatchPlaylists[] = R"js(
(() => {
  const say = console.debug.bind(console);
  const textLimit = 4 * 1024 * 1024;
  const nameLimit = 100000;
  const seen = new Set();
  const hlsTypes = ['application/x-mpegurl', 'application/vnd.apple.mpegurl',
                    'audio/x-mpegurl', 'audio/mpegurl'];
  const formatOf = (url, type) => {
    const t = String(type || '').split(';')[0].trim().toLowerCase();
    if (hlsTypes.includes(t)) return 'hls';
    if (t === 'application/dash+xml') return 'dash';
    let path = '';
    try { path = new URL(url).pathname.toLowerCase(); } catch (e) { return ''; }
    if (path.endsWith('.m3u8')) return 'hls';
    if (path.endsWith('.mpd')) return 'dash';
    return '';
  };
  const namesOf = (format, text, base) => {
    const names = [];
    const add = ref => {
      if (names.length >= nameLimit) return;
      try { names.push(new URL(ref.trim(), base).href); } catch (e) {}
    };
    text = text.slice(0, textLimit);
    if (format === 'hls') {
      for (const raw of text.split(/\r?\n/)) {
        const line = raw.trim();
        if (!line) continue;
        if (!line.startsWith('#')) { add(line); continue; }
        const uri = /URI="([^"]*)"/.exec(line);
        if (uri) add(uri[1]);
      }
      return names;
    }
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    const walk = (node, b) => {
      for (const c of node.children) {
        if (c.localName === 'BaseURL') {
          try { b = new URL(c.textContent.trim(), b).href; add(b); } catch (e) {}
        }
      }
      for (const c of node.children) if (c.localName !== 'BaseURL') walk(c, b);
    };
    if (doc.documentElement) walk(doc.documentElement, base);
    return names;
  };
  const report = (url, format, text) => {
    if (!format || !/^https?:/i.test(url) || seen.has(url) || seen.size >= 1000) return;
    seen.add(url);
    let names = [];
    try { names = namesOf(format, typeof text === 'string' ? text : '', url); } catch (e) {}
    for (let i = 0; i === 0 || i < names.length; i += 1000) {
      say('zamuro:playlist ' + JSON.stringify({url, format, names: names.slice(i, i + 1000)}));
    }
  };
  const pageFetch = window.fetch;
  if (typeof pageFetch === 'function') {
    window.fetch = function (...args) {
      const answer = pageFetch.apply(this, args);
      answer.then(r => {
        try {
          const format = formatOf(r.url, r.headers.get('content-type'));
          if (!format || !r.ok || seen.has(r.url)) return;
          const length = Number(r.headers.get('content-length') || 0);
          if (length > textLimit) { report(r.url, format, ''); return; }
          r.clone().text().then(t => report(r.url, format, t), () => report(r.url, format, ''));
        } catch (e) {}
      }, () => {});
      return answer;
    };
  }
  const request = window.XMLHttpRequest;
  if (request) {
    const send = request.prototype.send;
    request.prototype.send = function (...args) {
      this.addEventListener('load', () => {
        try {
          const url = this.responseURL;
          const format = formatOf(url, this.getResponseHeader('content-type'));
          if (!format || this.status < 200 || this.status > 299) return;
          let text = '';
          if (this.responseType === '' || this.responseType === 'text') {
            text = this.responseText;
          } else if (this.responseType === 'arraybuffer' && this.response) {
            text = new TextDecoder().decode(this.response.slice(0, textLimit));
          } else if (this.responseType === 'document' && this.responseXML) {
            text = new XMLSerializer().serializeToString(this.responseXML);
          }
          report(url, format, text);
        } catch (e) {}
      });
      return send.apply(this, args);
    };
  }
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
