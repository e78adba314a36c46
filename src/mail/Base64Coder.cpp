/*
 * Encodes bytes as base64: Encode resets the input and bit-buffer members, then draws six-bit
 * groups from NextGroup until it reports the end, and pads the text.
 */
#include "mail/MimeCoder.h"

const char* const kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool CBase64Coder::NextGroup(unsigned& value) {
    while (m_nPendingBits < 6 && m_nInputLeft > 0) {
        m_nAccumulator = ((m_nAccumulator << 8) | *m_pInput++) & 0xFFFFFFu;
        m_nPendingBits += 8;
        --m_nInputLeft;
    }
    if (m_nPendingBits >= 6) {
        m_nPendingBits -= 6;
        value = unsigned(m_nAccumulator >> m_nPendingBits) & 0x3F;
        return true;
    }
    if (m_nPendingBits == 0) return false;
    // Leftover bits are filled with zeros on the right: the single byte "M" (0x4D) gives groups 19
    // and 16, hence "TQ==".
    value = unsigned(m_nAccumulator << (6 - m_nPendingBits)) & 0x3F;
    m_nPendingBits = 0;
    return true;
}

std::string CBase64Coder::Encode(const unsigned char* bytes, size_t count) {
    std::string text;
    if (!bytes) return text;
    m_pInput = bytes;
    m_nInputLeft = count;
    m_nPendingBits = 0;
    m_nAccumulator = 0;
    text.reserve((count + 2) / 3 * 4);
    unsigned group;
    while (NextGroup(group))
        text += kBase64Alphabet[group];
    while (text.size() % 4 != 0)
        text += '=';
    return text;
}
