"""Reads a stored mail the way a mail program does and writes what its reader
would see, one file each next to OUT: OUT.to (display name TAB address per
recipient), OUT.from (the same for the sender), OUT.date (ISO form of the parsed Date), OUT.body (the text part,
UTF-8), OUT.picture (the attachment's bytes), OUT.filename (the name it is
offered under and its disposition, TAB between), OUT.defects (the parser's
complaints, one per line).

Run as: python3 read_mail.py MESSAGE OUT
"""
import sys
from email import message_from_bytes, policy
from email.header import decode_header, make_header
from email.utils import getaddresses


def mailboxes(raw_values):
    """(display name, address) pairs of address header values. Python's
    header registry keeps the blank between two adjacent encoded words of a
    display name, which RFC 2047 (6.2) says a reader drops; its older parser
    and decoder follow the RFC, as mail programs do."""
    return [(str(make_header(decode_header(name))), address)
            for name, address in getaddresses(raw_values)]


def main(path, out):
    with open(path, "rb") as f:
        data = f.read()
    msg = message_from_bytes(data, policy=policy.default)
    # Both parsers must see the same mailboxes: one each, none made up.
    raw = message_from_bytes(data, policy=policy.compat32)
    for name in ("To", "From"):
        registry = [(a.display_name, a.addr_spec) for a in msg[name].addresses]
        older = mailboxes(raw.get_all(name))
        if [a for _, a in registry] != [a for _, a in older]:
            sys.exit(name + ": the parsers disagree: %r %r" % (registry, older))
        with open(out + "." + name.lower(), "w", encoding="utf-8") as f:
            for display, address in older:
                f.write(display + "\t" + address + "\n")
    with open(out + ".date", "w", encoding="utf-8") as f:
        f.write(msg["Date"].datetime.isoformat())
    with open(out + ".body", "w", encoding="utf-8", newline="") as f:
        f.write(msg.get_body(("plain",)).get_content())
    attachments = [part for part in msg.walk() if part.get_content_maintype() == "image"]
    with open(out + ".picture", "wb") as f:
        f.write(attachments[0].get_content() if len(attachments) == 1 else b"")
    with open(out + ".filename", "w", encoding="utf-8") as f:
        if len(attachments) == 1:
            f.write((attachments[0].get_filename() or "") + "\t" +
                    (attachments[0].get_content_disposition() or ""))
    with open(out + ".defects", "w", encoding="utf-8") as f:
        for part in msg.walk():
            for defect in part.defects:
                f.write(type(defect).__name__ + "\n")
            for name in part.keys():
                for defect in part[name].defects:
                    f.write(name + ": " + type(defect).__name__ + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
