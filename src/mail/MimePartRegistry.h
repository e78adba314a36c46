// The process-wide table from part type code to the writer that writes it.
#pragma once

#include "mail/MimePartWriter.h"

#include <memory>
#include <mutex>
#include <vector>

class CMimePartRegistry {
  public:
    virtual ~CMimePartRegistry();
    // Takes ownership and appends; a null writer is ignored.
    void Register(CMimePartWriter* writer);
    // The earliest registered writer for the code, or null. The registry keeps ownership.
    CMimePartWriter* Find(int type);
    size_t Count();

  private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<CMimePartWriter>> m_writers;
};

extern CMimePartRegistry theMimePartRegistry;
