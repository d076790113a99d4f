"""A static server for the browser build (tools/web-serve.sh): BUILD_DIR on
127.0.0.1:PORT, quiet. A file the build also wrote compressed (FILE.br,
FILE.gz) is sent in the encoding the request accepts, brotli before gzip;
the page's files are kept by the browser but checked with the server on
every use (Cache-Control: no-cache), so a rebuilt program is picked up by
the next reload and an unchanged one costs a 304 only."""
import email.utils
import functools
import http.server
import os
import signal
import sys

# The encodings the build writes, in the order the server prefers them.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted_encodings(header):
    """The content codings an Accept-Encoding header allows (q > 0)."""
    allowed, refused, star = set(), set(), False
    for item in (header or "").split(","):
        parts = [p.strip() for p in item.split(";")]
        name = parts[0].lower()
        if not name:
            continue
        quality = 1.0
        for p in parts[1:]:
            if p.lower().startswith("q="):
                try:
                    quality = float(p[2:])
                except ValueError:
                    quality = 0.0
        if name == "*":
            star = quality > 0
        elif quality > 0:
            allowed.add(name)
        else:
            refused.add(name)
    if star:
        allowed |= {name for name, _ in ENCODINGS if name not in refused}
    return allowed


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
        ".css": "text/css",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
        ".png": "image/png",
    }

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to DIR/
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()  # 404 and the like, as usual

        variants = [(name, path + suffix) for name, suffix in ENCODINGS if os.path.isfile(path + suffix)]
        accepted = accepted_encodings(self.headers.get("Accept-Encoding"))
        encoding, chosen = None, path
        for name, file in variants:
            if name in accepted:
                encoding, chosen = name, file
                break
        try:
            f = open(chosen, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            fs = os.fstat(f.fileno())
            modified = int(fs.st_mtime)
            since = self.headers.get("If-Modified-Since")
            if since and "If-None-Match" not in self.headers:
                try:
                    if modified <= email.utils.parsedate_to_datetime(since).timestamp():
                        self.send_response(304)
                        if variants:
                            self.send_header("Vary", "Accept-Encoding")
                        self.end_headers()
                        f.close()
                        return None
                except (TypeError, ValueError, IndexError, OverflowError):
                    pass
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            if encoding:
                self.send_header("Content-Encoding", encoding)
            if variants:
                # A cache must not hand one encoding to a client that asked
                # for another.
                self.send_header("Vary", "Accept-Encoding")
            self.send_header("Content-Length", str(fs.st_size))
            self.send_header("Last-Modified", self.date_time_string(modified))
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    directory, port = sys.argv[1], int(sys.argv[2])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    handler = functools.partial(Handler, directory=directory)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        print(f"web-serve: cannot listen on 127.0.0.1:{port}: {e.strerror}", file=sys.stderr)
        sys.exit(1)
    with server:
        print(f"Serving {directory} at http://127.0.0.1:{server.server_address[1]}/", file=sys.stderr, flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
