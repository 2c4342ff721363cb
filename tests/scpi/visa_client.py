#!/usr/bin/python3
"""A PyVISA client (the pure-Python backend) for the SCPI server's tests.

visa_client.py PORT STEP...  where each STEP is "q:QUERY" (its answer is
kept), "w:COMMAND" (written, nothing read) or "r:N:QUERY" (the query N
times, every answer kept). Prints the answers as one JSON list; exits 1 with
the error on standard error when any step fails.
"""
import json
import sys

import pyvisa


def main():
    port = sys.argv[1]
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(f"TCPIP0::127.0.0.1::{port}::SOCKET",
                            read_termination="\n", write_termination="\n", timeout=15000)
    answers = []
    for step in sys.argv[2:]:
        kind, _, rest = step.partition(":")
        if kind == "q":
            answers.append(inst.query(rest))
        elif kind == "w":
            inst.write(rest)
        elif kind == "r":
            count, _, query = rest.partition(":")
            answers.extend(inst.query(query) for _ in range(int(count)))
        else:
            raise SystemExit(f"unknown step {step!r}")
    inst.close()
    rm.close()
    print(json.dumps(answers))


if __name__ == "__main__":
    try:
        main()
    except pyvisa.errors.VisaIOError as e:
        print(f"VISA error: {e}", file=sys.stderr)
        sys.exit(1)
