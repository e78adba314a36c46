/*
 * Keeps the part writers under one lock in the order they were registered; Find scans from the
 * front, so a later writer for the same code is kept but not returned.
 */
#include "mail/MimePartRegistry.h"

CMimePartRegistry theMimePartRegistry;

CMimePartRegistry::~CMimePartRegistry() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_writers.clear();
}

void CMimePartRegistry::Register(CMimePartWriter* writer) {
    if (!writer) return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_writers.emplace_back(writer);
}

CMimePartWriter* CMimePartRegistry::Find(int type) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& writer : m_writers)
        if (writer->QueryType(type)) return writer.get();
    return nullptr;
}

size_t CMimePartRegistry::Count() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_writers.size();
}
