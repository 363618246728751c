"""HTTP server for the transfer tests: serves a folder like http.server and
breaks off on purpose for names starting with "broken" (it announces a longer
body than it sends and closes the connection)."""

import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        name = os.path.basename(self.path)
        if name.startswith("broken"):
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", "20000")
            self.end_headers()
            self.wfile.write(b"\x89PNG" + b"x" * 3000)
            self.wfile.flush()
            self.close_connection = True
            return
        super().do_GET()

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))


def main():
    host, port, root = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    handler = functools.partial(Handler, directory=root)
    http.server.ThreadingHTTPServer((host, port), handler).serve_forever()


if __name__ == "__main__":
    main()
