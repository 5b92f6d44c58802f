#!/usr/bin/env python3
"""A loopback update server for the Wine tests. The endpoint of this build's check,
/updates/windows/x86_64/0.0.1 asked for as JSON, answers ROOT/release.json, or 204 (no update) when
there is none; ROOT/NAME answers /NAME; anything else gets status 500. Writes its port to PORT_FILE.

    release_server.py ROOT PORT_FILE"""
import http.server
import os
import sys

root, port_file = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/updates/windows/x86_64/0.0.1" and self.headers.get("Accept") == "application/json":
            name = "release.json"
        else:
            name = self.path.lstrip("/")
        path = os.path.join(root, name)
        found = "/" not in name and os.path.isfile(path)
        body = open(path, "rb").read() if found else b""
        self.send_response(200 if found else 204 if name == "release.json" else 500)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file, "w") as out:
    out.write(str(server.server_address[1]))
server.serve_forever()
