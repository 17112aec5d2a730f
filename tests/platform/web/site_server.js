'use strict';
// The site as the browser tests and the web bench serve it: static files on
// 127.0.0.1, with the page's scripts preceded by a test's own where it asks,
// and a network that can be turned off.

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// A static file server for `root` on 127.0.0.1 (a secure context, like the
// https hosts the page is meant for); `extra` maps more paths to files. Under
// /prelude-N/ the site is served with a script of the test's that runs before
// the page's own: the same on every engine, where classic WebDriver has no
// way to run one.
async function serve(root, extra = {}) {
  const preludes = [];
  // While the network is off: the addresses asked for, none answered.
  let unanswered = null;
  const server = http.createServer((request, response) => {
    if (unanswered) {
      unanswered.push(request.url);
      request.socket.destroy();
      return;
    }
    let name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const under = /^\/prelude-(\d+)(\/.*)$/.exec(name);
    const prelude = under ? preludes[Number(under[1])] : null;
    if (under) name = under[2];
    const file = extra[name] || path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) && !Object.values(extra).includes(file)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const type = TYPES[path.extname(file)] || 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type });
      if (prelude && path.extname(file) === '.html') {
        response.end(String(data).replace('<head>', `<head>\n<script>(${prelude})();</script>`));
      } else {
        response.end(data);
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = () => `http://127.0.0.1:${server.address().port}/`;
  return {
    url: (query = '') => `${address()}${query}`,
    // The network off, as a browser finds it, on every engine: each request
    // fails; what was asked for is kept for `unanswered()`.
    setOffline(off) {
      unanswered = off ? [] : null;
      if (off) server.closeAllConnections();
    },
    unanswered: () => [...(unanswered || [])],
    // The page with `prelude` (a function) run first.
    withPrelude(prelude, query = '') {
      preludes.push(prelude);
      return `${address()}prelude-${preludes.length - 1}/${query}`;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

module.exports = { serve };
