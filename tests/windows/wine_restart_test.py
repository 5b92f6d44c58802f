#!/usr/bin/env python3
"""`quorvane serve` under Wine: the page's "restart" starts the program afresh on the same port
with the same token, and no other program can take the port in between (a squatter tries to bind
it all the while from this side of Wine). Where the system cannot hand the listening socket over,
"restart" fails with the reason and the server carries on as it was.

    wine_restart_test.py QUORVANE_COM
Exit 77 (skipped) only when Wine cannot start at all."""
import base64
import json
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

program = sys.argv[1]
REFUSAL = ("Quorvane cannot restart on this system without letting go of its port for a moment (the listening "
           "socket cannot be handed to a new start here); close Quorvane and start it again")
env = dict(os.environ, WINEDEBUG="-all")
if subprocess.run(["wine", "cmd", "/c", "exit", "0"], env=env, capture_output=True).returncode != 0:
    print("SKIPPED: Wine cannot start here (wine cmd /c exit 0 failed), so the restart was not run", file=sys.stderr)
    sys.exit(77)


def receive(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def ask(port, token, command):
    """The answer to a command over a fresh page socket; None when no page could be opened."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as sock:
            key = base64.b64encode(os.urandom(16)).decode()
            sock.sendall((f"GET /ws?token={token} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                          f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
                          f"Origin: http://127.0.0.1:{port}\r\n\r\n").encode())
            head = b""
            while b"\r\n\r\n" not in head:
                head += receive(sock, 1)
            if not head.startswith(b"HTTP/1.1 101"):
                return None
            payload = json.dumps({"type": "invoke", "id": 1, "command": command}).encode()
            mask = os.urandom(4)
            sock.sendall(bytes([0x81, 0x80 | len(payload)]) + mask +
                         bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
            while True:
                first, second = receive(sock, 2)
                length = second & 0x7F
                if length == 126:
                    length = struct.unpack(">H", receive(sock, 2))[0]
                elif length == 127:
                    length = struct.unpack(">Q", receive(sock, 8))[0]
                message = receive(sock, length)
                if first & 0x0F == 1:
                    answer = json.loads(message)
                    if answer.get("type") != "event":
                        return answer
                elif first & 0x0F == 8:
                    return None
    except (OSError, ConnectionError):
        return None


def could_take(port):
    with socket.socket() as sock:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            sock.bind(("127.0.0.1", port))
            sock.listen(1)
            return True
        except OSError:
            return False


with tempfile.TemporaryDirectory() as tmp:
    out_path = os.path.join(tmp, "stdout.txt")
    with open(out_path, "wb") as out, open(os.path.join(tmp, "stderr.txt"), "wb") as err:
        served = subprocess.Popen(["wine", program, "serve", "--no-open", "--port", "0"], env=env,
                                  stdout=out, stderr=err, stdin=subprocess.DEVNULL)
    try:
        match = None
        for _ in range(600):
            text = open(out_path, "rb").read().decode(errors="replace")
            match = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", text)
            if match:
                break
            time.sleep(0.1)
        if not match:
            sys.exit("FAIL quorvane serve printed no address: " + open(os.path.join(tmp, "stderr.txt")).read())
        port, token = int(match.group(1)), match.group(2)
        first = ask(port, token, "nope")
        if not first or first.get("error") != "command nope not found":
            sys.exit(f"FAIL the server did not answer before the restart: {first}")

        watching, attempts, taken = True, 0, 0

        def squat():
            global attempts, taken
            while watching:
                attempts += 1
                if could_take(port):
                    taken += 1

        squatter = threading.Thread(target=squat)
        squatter.start()
        # When it goes ahead, the answer may or may not leave before the loop ends.
        restart = ask(port, token, "restart")
        refused = restart is not None and restart.get("type") == "reject"
        answer = None
        deadline = time.monotonic() + 60
        while not answer and time.monotonic() < deadline:
            answer = ask(port, token, "nope")
            if not answer:
                time.sleep(0.01)
        watching = False
        squatter.join()
        restarts = open(out_path, "rb").read().decode(errors="replace").count(f"http://127.0.0.1:{port}/?token={token}")
        failures = []
        if not answer or answer.get("error") != "command nope not found":
            failures.append(f"the restarted server did not answer on port {port} with the same token: "
                            + open(os.path.join(tmp, "stderr.txt")).read())
        if refused and restart.get("error") != REFUSAL:
            failures.append(f"restart refused with another text: {restart.get('error')}")
        if restarts != (1 if refused else 2):
            failures.append(f"the address was printed {restarts} times, not once per start")
        if attempts < 10:
            failures.append(f"the squatter tried only {attempts} times")
        if taken:
            failures.append(f"another program could bind the port {taken} times of {attempts}")
        for failure in failures:
            print("FAIL " + failure)
        if failures:
            sys.exit(1)
        if refused:
            print(f"ok   restart refused with the reason; the server carried on ({attempts} attempts to take the port failed)")
        else:
            print(f"ok   restart keeps the port: {attempts} attempts to take it in between all failed")
    finally:
        # The restarted server is a process of its own: it is asked to end.
        if match:
            ask(int(match.group(1)), match.group(2), "exit")
        served.kill()
