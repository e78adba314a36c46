"""Reads a stored mail the way a mail program does and writes what its reader
would see, one file each next to OUT: OUT.to (display name TAB address per
recipient), OUT.from (the same for the sender), OUT.date (ISO form of the parsed Date), OUT.body (the text part,
UTF-8), OUT.picture (the attachment's bytes), OUT.defects (the parser's
complaints, one per line).

Run as: python3 read_mail.py MESSAGE OUT
"""
import sys
from email import message_from_bytes, policy


def main(path, out):
    with open(path, "rb") as f:
        msg = message_from_bytes(f.read(), policy=policy.default)
    with open(out + ".to", "w", encoding="utf-8") as f:
        for address in msg["To"].addresses:
            f.write(address.display_name + "\t" + address.addr_spec + "\n")
    with open(out + ".from", "w", encoding="utf-8") as f:
        for address in msg["From"].addresses:
            f.write(address.display_name + "\t" + address.addr_spec + "\n")
    with open(out + ".date", "w", encoding="utf-8") as f:
        f.write(msg["Date"].datetime.isoformat())
    with open(out + ".body", "w", encoding="utf-8", newline="") as f:
        f.write(msg.get_body(("plain",)).get_content())
    attachments = [part for part in msg.walk() if part.get_content_maintype() == "image"]
    with open(out + ".picture", "wb") as f:
        f.write(attachments[0].get_content() if len(attachments) == 1 else b"")
    with open(out + ".defects", "w", encoding="utf-8") as f:
        for part in msg.walk():
            for defect in part.defects:
                f.write(type(defect).__name__ + "\n")
            for name in part.keys():
                for defect in part[name].defects:
                    f.write(name + ": " + type(defect).__name__ + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
