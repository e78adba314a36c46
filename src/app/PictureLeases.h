// Pictures that a worker may still be reading when their owner lets go of
// them. A reader leases a picture before its job starts and returns it when
// the job no longer reads it; an owner retires a picture instead of freeing
// it, and the picture is freed with its last lease (at once when it has
// none). Safe to call from any thread.
#pragma once

#include "image/Dib.h"

#include <map>
#include <mutex>
#include <set>

class CPictureLeases {
  public:
    CPictureLeases() = default;
    CPictureLeases(const CPictureLeases&) = delete;
    CPictureLeases& operator=(const CPictureLeases&) = delete;
    // Frees the retired pictures whose leases never came back: the workers
    // have ended by then, so nothing reads them.
    ~CPictureLeases();

    // Null is ignored by all three.
    void Lease(HDIB picture);
    void Return(HDIB picture);
    // The owner gives the picture up; from here the leases own it.
    void Retire(HDIB picture);

  private:
    std::mutex m_mutex;
    std::map<HDIB, int> m_leases; // picture -> leases out
    std::set<HDIB> m_retired;     // leased pictures nobody owns any more
};
