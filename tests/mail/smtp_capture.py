"""aiosmtpd handler for the mail tests: keeps what the server received.

Run as: python3 -m aiosmtpd -n -l 127.0.0.1:PORT -c smtp_capture.Capture
with this folder on PYTHONPATH and QMARU_SMTP_CAPTURE naming the output prefix.
QMARU_SMTP_REFUSE, when set, names recipients (separated by ",") that are
refused with 550; QMARU_SMTP_NO_8BITMIME, when set, hides 8BITMIME from EHLO.
The MAIL command's parameters go to the prefix plus ".options".
"""
import os


class Capture:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if os.environ.get("QMARU_SMTP_NO_8BITMIME"):
            responses = [r for r in responses if "8BITMIME" not in r.upper()]
            # The last line of a reply has a space after its code.
            responses[-1] = responses[-1][:3] + " " + responses[-1][4:]
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        refused = [a for a in os.environ.get("QMARU_SMTP_REFUSE", "").split(",") if a]
        if address in refused:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        prefix = os.environ["QMARU_SMTP_CAPTURE"]
        with open(prefix + ".envelope.tmp", "w", encoding="utf-8") as f:
            f.write(session.host_name + "\n")
            f.write(envelope.mail_from + "\n")
            for rcpt in envelope.rcpt_tos:
                f.write(rcpt + "\n")
        with open(prefix + ".options", "w", encoding="utf-8") as f:
            f.write(" ".join(envelope.mail_options))
        with open(prefix + ".content.tmp", "wb") as f:
            f.write(envelope.original_content)
        # Renamed last so the test never reads half a file.
        os.replace(prefix + ".content.tmp", prefix + ".content")
        os.replace(prefix + ".envelope.tmp", prefix + ".envelope")
        return "250 Message accepted for delivery"
