// Transfer encoders for MIME parts.
#pragma once

#include <cstddef>
#include <string>

class CMimeCoder {
  public:
    virtual ~CMimeCoder() = default;
    // The encoded text of exactly these bytes, without line breaks; "" for null.
    virtual std::string Encode(const unsigned char* bytes, size_t count) = 0;
};

// RFC 2045 base64 with "=" padding.
class CBase64Coder : public CMimeCoder {
  public:
    std::string Encode(const unsigned char* bytes, size_t count) override;

  private:
    // Pops the next 6-bit group into value; false when the input is used up.
    bool NextGroup(unsigned& value);

    size_t m_nInputLeft = 0;
    int m_nPendingBits = 0;
    unsigned long m_nAccumulator = 0;
    const unsigned char* m_pInput = nullptr;
};

extern const char* const kBase64Alphabet;
