// Where the mail dialog keeps a login's password between runs: the desktop's
// secret store, never the settings file. Behind this interface so that the
// dialog can be tested without a keyring.
#pragma once

#include <string>

class IPasswordStore {
  public:
    virtual ~IPasswordStore() = default;
    // The saved password for this server and user; false when none is saved
    // or the store cannot be reached.
    virtual bool Load(const std::string& server, const std::string& user,
                      std::string& password) = 0;
    // False when the store cannot keep it (no secret service on this desktop).
    virtual bool Save(const std::string& server, const std::string& user,
                      const std::string& password) = 0;
    virtual void Forget(const std::string& server, const std::string& user) = 0;
};
