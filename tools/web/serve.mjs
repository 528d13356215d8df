// A small local web server for dist/web/ that sends what a compressing server sends: a file's .br
// copy to a browser that accepts brotli, else its .gz copy to one that accepts gzip, else the file.
//   node tools/web/serve.mjs [DIR [PORT]]    (default dist/web and 8000; only on 127.0.0.1)
// The page test imports serveFolder and sees the same bytes and headers.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                '.wasm': 'application/wasm' };
const encodings = [['br', '.br'], ['gzip', '.gz']];

function fileSize(path) {
  try {
    const stat = statSync(path);
    return stat.isFile() ? stat.size : -1;
  } catch {
    return -1;
  }
}

// What the server answers for a path and an Accept-Encoding header: the file on disk, its
// encoding (or null) and its size; null when there is nothing to send.
export function choose(dir, pathname, acceptEncoding) {
  const name = pathname === '/' ? '/index.html' : pathname;
  // Only plain names of the folder itself: no folders, no dots in front, nothing outside.
  if (!/^\/[A-Za-z0-9_-][A-Za-z0-9_.-]*$/.test(name) || !types[extname(name)]) return null;
  const path = join(dir, name.slice(1));
  const size = fileSize(path);
  if (size < 0) return null;
  const accepted = new Set((acceptEncoding || '').split(',').map((e) => e.split(';')[0].trim()));
  for (const [encoding, suffix] of encodings) {
    const copy = fileSize(path + suffix);
    if (accepted.has(encoding) && copy >= 0) {
      return { path: path + suffix, type: types[extname(name)], encoding, size: copy };
    }
  }
  return { path, type: types[extname(name)], encoding: null, size };
}

// Resolves to the listening server.
export function serveFolder(dir, port = 0, host = '127.0.0.1') {
  const root = resolve(dir);
  const server = createServer((request, response) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch {
      pathname = '';
    }
    const file = request.method === 'GET' || request.method === 'HEAD'
      ? choose(root, pathname, request.headers['accept-encoding']) : null;
    if (!file) {
      response.writeHead(request.method === 'GET' || request.method === 'HEAD' ? 404 : 405).end();
      return;
    }
    const headers = { 'Content-Type': file.type, 'Content-Length': file.size,
                      'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
    if (file.encoding) headers['Content-Encoding'] = file.encoding;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') response.end();
    else createReadStream(file.path).pipe(response);
  });
  return new Promise((ok, failed) => {
    server.once('error', failed);
    server.listen(port, host, () => ok(server));
  });
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  const dir = process.argv[2] || 'dist/web';
  const port = Number(process.argv[3] || 8000);
  if (fileSize(join(dir, 'index.html')) < 0) {
    console.error(`serve: no ${join(dir, 'index.html')}: build it first (./build.sh web)`);
    process.exit(1);
  }
  const server = await serveFolder(dir, port);
  console.log(`serving ${dir} at http://127.0.0.1:${server.address().port}/ (Ctrl-C ends it)`);
}
