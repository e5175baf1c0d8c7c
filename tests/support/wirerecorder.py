#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A small HTTP/1.1 peer for tests that records every request byte for byte.

It shares nothing with the stand-in service: it answers from a script the
test writes, and knows nothing of the service beyond what the script says.

    wirerecorder.py SCRIPT LOGDIR [ADDRESS]

It listens on ADDRESS (127.0.0.1 by default) at a free port.

SCRIPT is a JSON object {"rules": [...]}. Each request is matched against
the rules in order; the first whose "match" ("METHOD /path-prefix", or "*")
fits and whose "times" (if given) are not used up decides what happens:

    "action": "reply"   (the default) an answer: "status" (200), "headers"
                        (a list of [name, value]), "body"; the connection is
                        kept open unless "close" is true. "delay" (ms) waits
                        that long after the request before answering; "drip"
                        (ms) sends the answer a byte at a time with that
                        pause between bytes; "stall" (bytes) sends that much
                        of the answer and then nothing more
    "action": "raw"     the bytes of "raw" as the whole answer, then close
    "action": "close"   the request is read whole, then the connection is
                        closed without an answer
    "action": "cut"     "bytes" bytes of the request's body are read, then
                        the connection is closed
    "action": "reset"   the same, but the connection is reset (SO_LINGER 0),
                        as a server does that throws away what it has not read
    "action": "hang"    the request is read whole and never answered

"body" and "raw" are texts (sent as UTF-8) or lists of texts and
{"text": T, "repeat": N} pieces. "{port}" in a text or header stands for the
recorder's port.

Every request goes to LOGDIR: its bytes as read in N.req, and one JSON line
in LOGDIR/requests.log with n, conn (the connection's number, counted from 1
in the order they were accepted), method, target, headers (names in lower
case), body_length, complete (false when the request ended early) and
under_way (how many requests, this one included, had been begun and not yet
answered when it was read whole). The
port is printed on standard output once the recorder listens.
"""

import json
import os
import socket
import socketserver
import struct
import sys
import threading
import time


class Recorder(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, rules, log_dir, address):
        super().__init__((address, 0), Connection)
        self.rules = rules
        self.used = [0] * len(rules)
        self.log_dir = log_dir
        self.lock = threading.Lock()
        self.requests = 0
        self.connections = 0
        self.under_way = 0

    def next_connection(self):
        with self.lock:
            self.connections += 1
            return self.connections

    def rule_for(self, method, target):
        with self.lock:
            for i, rule in enumerate(self.rules):
                match = rule.get("match", "*")
                if match != "*":
                    want_method, _, prefix = match.partition(" ")
                    if want_method != method or not target.startswith(prefix):
                        continue
                times = rule.get("times")
                if times is not None and self.used[i] >= times:
                    continue
                self.used[i] += 1
                return rule
        return {"status": 404, "body": "no rule"}

    def begun(self, step):
        with self.lock:
            self.under_way += step

    def record(self, conn, method, target, headers, raw, body_length, complete):
        with self.lock:
            self.requests += 1
            n = self.requests
            with open(os.path.join(self.log_dir, "%d.req" % n), "wb") as f:
                f.write(raw)
            line = {"n": n, "conn": conn, "method": method, "target": target, "headers": headers,
                    "body_length": body_length, "complete": complete, "under_way": self.under_way}
            with open(os.path.join(self.log_dir, "requests.log"), "a", encoding="utf-8") as f:
                f.write(json.dumps(line) + "\n")


class Connection(socketserver.BaseRequestHandler):
    def setup(self):
        self.conn = self.server.next_connection()
        self.buffer = bytearray()

    def fill(self):
        data = self.request.recv(65536)
        if not data:
            raise EOFError
        self.buffer += data

    def take(self, count):
        while len(self.buffer) < count:
            self.fill()
        data = bytes(self.buffer[:count])
        del self.buffer[:count]
        return data

    def take_line(self):
        while b"\r\n" not in self.buffer:
            self.fill()
        end = self.buffer.index(b"\r\n") + 2
        line = bytes(self.buffer[:end])
        del self.buffer[:end]
        return line

    def text(self, value):
        if isinstance(value, list):
            return b"".join(self.text(piece) for piece in value)
        if isinstance(value, dict):
            return self.text(value["text"]) * int(value.get("repeat", 1))
        return value.replace("{port}", str(self.server.server_address[1])).encode("utf-8")

    def handle(self):
        try:
            while self.one_request():
                pass
        except (EOFError, ConnectionError):
            pass

    # Reads and answers one request; False when the connection is to end.
    def one_request(self):
        try:
            self.fill() if not self.buffer else None
        except EOFError:
            return False
        self.server.begun(1)
        try:
            return self.answer_request()
        finally:
            self.server.begun(-1)

    def answer_request(self):
        raw = b""
        method = target = ""
        headers = {}
        body_length = 0
        try:
            request_line = self.take_line()
            raw += request_line
            method, target = (request_line.decode("latin-1").split(" ") + ["", ""])[:2]
            while True:
                line = self.take_line()
                raw += line
                if line == b"\r\n":
                    break
                name, _, value = line.decode("latin-1").partition(":")
                headers[name.strip().lower()] = value.strip()
            rule = self.server.rule_for(method, target)
            action = rule.get("action", "reply")
            length = int(headers.get("content-length", "0") or 0)
            if action in ("cut", "reset"):
                length = min(length, int(rule.get("bytes", 0)))
            body = self.take(length)
            raw += body
            body_length = len(body)
            if headers.get("transfer-encoding", "").lower() == "chunked" and action not in ("cut", "reset"):
                raw_body, body_length = self.take_chunked()
                raw += raw_body
        except EOFError:
            self.server.record(self.conn, method, target, headers, raw, body_length, False)
            raise
        self.server.record(self.conn, method, target, headers, raw, body_length, action not in ("cut", "reset"))

        if action == "reset":
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.request.close()
            return False
        if action in ("close", "cut"):
            self.request.shutdown(socket.SHUT_RDWR)
            return False
        if action == "hang":
            threading.Event().wait()
        if action == "raw":
            self.request.sendall(self.text(rule.get("raw", "")))
            self.request.shutdown(socket.SHUT_RDWR)
            return False
        body = self.text(rule.get("body", ""))
        close = bool(rule.get("close", False))
        status = int(rule.get("status", 200))
        answer = "HTTP/1.1 %d Status\r\n" % status
        for name, value in rule.get("headers", []):
            answer += "%s: %s\r\n" % (name, value.replace("{port}", str(self.server.server_address[1])))
        answer += "Content-Length: %d\r\n" % len(body)
        answer += "Connection: %s\r\n\r\n" % ("close" if close else "keep-alive")
        data = answer.encode("utf-8") + body
        if "delay" in rule:
            time.sleep(int(rule["delay"]) / 1000.0)
        if "stall" in rule:
            self.request.sendall(data[:int(rule["stall"])])
            threading.Event().wait()
        if "drip" in rule:
            for i in range(len(data)):
                self.request.sendall(data[i:i + 1])
                time.sleep(int(rule["drip"]) / 1000.0)
        else:
            self.request.sendall(data)
        if close:
            self.request.shutdown(socket.SHUT_RDWR)
        return not close

    def take_chunked(self):
        raw = b""
        length = 0
        while True:
            size_line = self.take_line()
            raw += size_line
            size = int(size_line.split(b";")[0], 16)
            chunk = self.take(size + 2)
            raw += chunk
            length += size
            if size == 0:
                return raw, length


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        rules = json.load(f)["rules"]
    server = Recorder(rules, sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1")
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
