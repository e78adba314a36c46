"""aiosmtpd handler for the mail tests: keeps what the server received.

Run as: python3 -m aiosmtpd -n -l 127.0.0.1:PORT -c smtp_capture.Capture
with this folder on PYTHONPATH and QMARU_SMTP_CAPTURE naming the output prefix.
"""
import os


class Capture:
    async def handle_DATA(self, server, session, envelope):
        prefix = os.environ["QMARU_SMTP_CAPTURE"]
        with open(prefix + ".envelope.tmp", "w", encoding="utf-8") as f:
            f.write(session.host_name + "\n")
            f.write(envelope.mail_from + "\n")
            for rcpt in envelope.rcpt_tos:
                f.write(rcpt + "\n")
        with open(prefix + ".content.tmp", "wb") as f:
            f.write(envelope.original_content)
        # Renamed last so the test never reads half a file.
        os.replace(prefix + ".content.tmp", prefix + ".content")
        os.replace(prefix + ".envelope.tmp", prefix + ".envelope")
        return "250 Message accepted for delivery"
