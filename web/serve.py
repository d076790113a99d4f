"""A static server for the browser build (tools/web-serve.sh): BUILD_DIR on
127.0.0.1:PORT, .wasm as application/wasm, nothing cached, quiet."""
import functools
import http.server
import signal
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
        ".css": "text/css",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        # A rebuilt program is picked up by the next reload.
        self.send_header("Cache-Control", "no-store")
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
