/*
 * Keeps passwords as items of the desktop's secret store, found by server and user together. Each
 * call goes through libsecret's synchronous functions with one shared schema, so it blocks until
 * the service has answered, and errors are reduced to a plain false or ignored.
 */
#include "maildlg/SecretServiceStore.h"

#include <libsecret/secret.h>

namespace {

// The attribute names here must match those passed in the calls below. The null name ends the
// list, and the object is static because its address is handed out.
const SecretSchema* MailSchema() {
    static const SecretSchema schema = {"jp.kuru.qmaru.Smtp",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SecretSchemaAttributeType(0)},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

} // namespace

bool CSecretServiceStore::Load(const std::string& server, const std::string& user,
                               std::string& password) {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(MailSchema(), nullptr, &error, "server",
                                               server.c_str(), "user", user.c_str(), nullptr);
    // g_error_free does not accept null, hence the test.
    if (error) g_error_free(error);
    // Covers both a failed call and an entry that does not exist; `password` is left untouched
    // then.
    if (!found) return false;
    password = found;
    // Unlike g_free, this wipes the buffer before releasing it.
    secret_password_free(found);
    return true;
}

bool CSecretServiceStore::Save(const std::string& server, const std::string& user,
                               const std::string& password) {
    GError* error = nullptr;
    // Only for people browsing their keyring; lookups go by the attributes. Saving again for the
    // same server and user replaces the item.
    const std::string label = "彩替 Ｑ丸 mail: " + user + "@" + server;
    const gboolean saved = secret_password_store_sync(
        MailSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr, &error,
        "server", server.c_str(), "user", user.c_str(), nullptr);
    if (error) g_error_free(error);
    return saved;
}

// Having nothing to remove is no error, so callers need not check first.
void CSecretServiceStore::Forget(const std::string& server, const std::string& user) {
    GError* error = nullptr;
    secret_password_clear_sync(MailSchema(), nullptr, &error, "server", server.c_str(), "user",
                               user.c_str(), nullptr);
    if (error) g_error_free(error);
}
