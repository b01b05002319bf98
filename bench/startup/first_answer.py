#!/usr/bin/env python3
"""Time from the start of the program to its first answer, with no network.

Each run copies the program into a directory of its own with a stored
server_ip, an address service that nobody answers (a closed port on
loopback) and one list file; the maker's manifest cannot be had either (its
host does not resolve). The run starts the program, asks for the list file
every 2 ms until it is answered with 200, and ends the program.

    first_answer.py RUNS PROGRAM [LAUNCHER...]

LAUNCHER is what runs the program (cmake/wine-run PREFIX for a Windows one).
Prints each run's time and the median. Not a test.
"""
import http.client
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def free_port():
    for port in range(9588, 10000):
        with socket.socket() as s:
            try:
                s.bind(("0.0.0.0", port))
                return port
            except OSError:
                continue
    raise SystemExit("no free port in 9588-9999")


def answered(port):
    try:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=1)
        connection.request("GET", "/servers.txt")
        status = connection.getresponse().status
        connection.close()
        return status == 200
    except OSError:
        return False


def one_run(program, launcher):
    work = tempfile.mkdtemp(prefix="qlws-first-answer.")
    try:
        target = os.path.join(work, os.path.basename(program))
        shutil.copy2(program, target)
        os.makedirs(os.path.join(work, "列表目录"))
        with open(os.path.join(work, "列表目录", "servers.txt"), "w") as f:
            f.write("127.0.0.1:7000\n")
        port = free_port()
        with open(os.path.join(work, "config.json"), "w") as f:
            json.dump({"port": port, "server_ip": "198.51.100.7",
                       "address_services": ["http://127.0.0.1:9/"]}, f)
        with open(os.path.join(work, "output.txt"), "wb") as out:
            started = time.monotonic()
            process = subprocess.Popen(launcher + [target], cwd=work, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
            elapsed = None
            while time.monotonic() - started < 120:
                if answered(port):
                    elapsed = time.monotonic() - started
                    break
                if process.poll() is not None:
                    break
                time.sleep(0.002)
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        return elapsed
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    runs = int(sys.argv[1])
    program = sys.argv[2]
    launcher = sys.argv[3:]
    times = []
    for i in range(runs):
        elapsed = one_run(program, launcher)
        if elapsed is None:
            print(f"  run {i + 1}: no answer within 120 s")
            continue
        times.append(elapsed)
        print(f"  run {i + 1}: {elapsed * 1000:.0f} ms")
    if times:
        print(f"  median {statistics.median(times) * 1000:.0f} ms, "
              f"min {min(times) * 1000:.0f} ms, max {max(times) * 1000:.0f} ms")


if __name__ == "__main__":
    main()
