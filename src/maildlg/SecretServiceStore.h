// The password store of the Linux desktop (the Secret Service, through libsecret).
#pragma once

#include "maildlg/PasswordStore.h"

class CSecretServiceStore : public IPasswordStore {
  public:
    bool Load(const std::string& server, const std::string& user, std::string& password) override;
    bool Save(const std::string& server, const std::string& user,
              const std::string& password) override;
    void Forget(const std::string& server, const std::string& user) override;
};
