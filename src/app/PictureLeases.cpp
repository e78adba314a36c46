/*
 * Counts the readers of each picture under one mutex and frees a retired picture when its count
 * reaches zero, with the lock already released.
 */
#include "app/PictureLeases.h"

CPictureLeases::~CPictureLeases() {
    for (HDIB picture : m_retired)
        FreeDib(picture);
}

void CPictureLeases::Lease(HDIB picture) {
    if (!picture) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_leases[picture];
}

void CPictureLeases::Return(HDIB picture) {
    if (!picture) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_leases.find(picture);
        // With two leases out, the first Return leaves 1 and stops here.
        if (it == m_leases.end() || --it->second > 0) return;
        m_leases.erase(it);
        // Not retired means the owner still holds it.
        if (m_retired.erase(picture) == 0) return;
    }
    FreeDib(picture);
}

void CPictureLeases::Retire(HDIB picture) {
    if (!picture) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_leases.count(picture)) {
            m_retired.insert(picture);
            return;
        }
    }
    FreeDib(picture);
}
