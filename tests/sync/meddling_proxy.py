"""Stands in front of a real CardDAV server (the URL given as the second
argument) and passes every request through, but before it passes one on it
runs the shell script named by the third argument and the request's method
("meddle.PUT"), or for a REPORT the report it asks for
("meddle.addressbook-multiget"), if there is one, once: the file is removed
when it has run. So a test changes the book while a sync waits for the
server, as the window or another program may."""
import os
import re
import subprocess
import sys
import urllib.parse

import relay

PORT, UPSTREAM, SCRIPT = int(sys.argv[1]), urllib.parse.urlsplit(sys.argv[2]), sys.argv[3]


class Handler(relay.Handler):
    def forward(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        report = re.search(rb"<(?:\w+:)?([\w-]+)", body) if self.command == "REPORT" else None
        script = f"{SCRIPT}.{report[1].decode() if report else self.command}"
        if os.path.exists(script):
            subprocess.run(["bash", script], check=True)
            os.remove(script)
        status, headers, answer = relay.ask_upstream(UPSTREAM, self, body)
        relay.answer(self, status, headers, answer)


relay.serve(PORT, Handler)
