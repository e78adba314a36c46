"""aiosmtpd with TLS and a login, for the mail tests.

Run as: python3 tls_smtp_server.py MODE PORT CERT KEY USER PASSWORD [MECHANISM...]
MODE is "starttls" (STARTTLS required before anything else) or "tls" (TLS from
the first byte). MECHANISMs, when given, are the only logins offered. Mail is
kept as smtp_capture does, under QMARU_SMTP_CAPTURE; the mechanism of every
login tried goes to that prefix plus ".auth". The file of that prefix plus
".ready" appears once the server listens; SIGTERM stops it.
"""
import os
import signal
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

from smtp_capture import Capture

MECHANISMS = {"PLAIN", "LOGIN"}


def main():
    mode, port, cert, key, user, password = sys.argv[1:7]
    offered = set(sys.argv[7:]) or MECHANISMS
    prefix = os.environ["QMARU_SMTP_CAPTURE"]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        with open(prefix + ".auth", "a", encoding="utf-8") as f:
            f.write(mechanism + "\n")
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        # handled=False: aiosmtpd itself answers 535 to a refused login.
        return AuthResult(success=ok, handled=False)

    options = dict(authenticator=authenticator, auth_required=True,
                   auth_exclude_mechanism=sorted(MECHANISMS - offered))
    if mode == "tls":
        # aiosmtpd only counts STARTTLS as encryption; here all of it is.
        controller = Controller(Capture(), hostname="127.0.0.1", port=int(port),
                                ssl_context=context, auth_require_tls=False, **options)
    else:
        controller = Controller(Capture(), hostname="127.0.0.1", port=int(port),
                                tls_context=context, require_starttls=True, **options)
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    controller.start()
    open(prefix + ".ready", "w").close()
    signal.sigwait({signal.SIGTERM})
    controller.stop()


if __name__ == "__main__":
    main()
