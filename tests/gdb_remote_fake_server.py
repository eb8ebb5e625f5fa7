#!/usr/bin/env python3
"""A stand-in for qemu-user's gdb server that goes wrong in one way, for the emulated inferior's
tests: `gdb_remote_fake_server.py WAY -g SOCKET PROGRAM`. It answers like qemu until the request
its way names, then gives that way's reply (or hangs up)."""
import socket
import sys

DESCRIPTION = ('<target><feature name="core"><reg name="x0" bitsize="64"/>'
               '<reg name="sp" bitsize="64"/><reg name="pc" bitsize="64"/></feature></target>')


def packet(body):
    return b"$" + body + b"#%02x" % (sum(body) % 256)


def main():
    way, path = sys.argv[1], sys.argv[3]
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(1)
    connection, _ = server.accept()
    received = b""
    runs = 0
    while True:
        while b"#" not in received or len(received) < received.index(b"#") + 3:
            more = connection.recv(4096)
            if not more:
                return
            received += more
        start = received.index(b"$")
        end = received.index(b"#")
        request = received[start + 1:end]
        received = received[end + 3:]
        connection.sendall(b"+")
        if request.startswith(b"qSupported"):
            reply = b"PacketSize=1000;qXfer:features:read+"
            if way == "bad_checksum":
                connection.sendall((b"$" + reply + b"#00") * 3)
                continue
            if way == "hang_up":
                return
        elif request.startswith(b"qXfer:features:read:target.xml:0,"):
            reply = b"l" + DESCRIPTION.encode()
        elif request == b"?":
            reply = b"T05"
        elif request == b"c":
            runs += 1
            if runs == 1:
                sys.stdout.write("guest 1 2 3\nmore\n")
                sys.stdout.flush()
                reply = b"T05"
            elif way == "bad_stop":
                reply = b"Tz"
            else:
                reply = b"W00"
        elif request.startswith(b"p"):
            reply = b"1000000000000000" if way != "short_register" else b"10"
        else:
            reply = b""
        connection.sendall(packet(reply))


main()
