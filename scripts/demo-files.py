#!/usr/bin/python3
"""The local demo's file server (started by scripts/demo.sh): FTP on
127.0.0.1 only, one account whose password is read from an owner-only file
(never from the command line), uploads, downloads and deletes in one folder.

    demo-files.py FOLDER USER PASSWORD_FILE PORT READY_FILE

PORT is the port wanted (0: any free one); when it is taken, any free port
is used. Once the port listens, its number is written to READY_FILE
(atomically); the server then runs until it is stopped.
"""

import errno
import os
import socket
import sys

ADDRESS = "127.0.0.1"


def listen(wanted):
    """A socket listening on ADDRESS, at port `wanted` when it is free."""
    for port in (wanted, 0) if wanted else (0,):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            listener.bind((ADDRESS, port))
        except OSError as error:
            listener.close()
            if error.errno != errno.EADDRINUSE or port == 0:
                raise
            continue
        listener.listen(16)
        return listener
    raise OSError(errno.EADDRINUSE, "no port")


def main():
    folder, user, password_file, wanted, ready_file = sys.argv[1:6]
    # The port is taken and told first (the demo waits for it); the server
    # library loads meanwhile, and early connections wait in the backlog.
    listener = listen(int(wanted))
    temporary = ready_file + ".new"
    with open(temporary, "w", encoding="ascii") as ready:
        ready.write("%d\n" % listener.getsockname()[1])
    os.replace(temporary, ready_file)

    import logging

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    with open(password_file, encoding="utf-8") as source:
        password = source.readline().rstrip("\r\n")
    authorizer = DummyAuthorizer()
    # Change folder, list, fetch, store and delete: what the transfers use.
    authorizer.add_user(user, password, folder, perm="elrwd")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Local demo file server."
    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(message)s")
    FTPServer(listener, handler).serve_forever()


if __name__ == "__main__":
    main()
