// Debian's aiosmtpd with TLS and a login (tls_smtp_server.py), and the
// certificates it needs, made by the test with openssl. Shared by the mail,
// converter and dialog tests.
#pragma once

#include "TestMail.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace testmail {

// A test CA, a second CA the client does not trust, a server certificate
// from the first for 127.0.0.1 and localhost, and one from the first for
// another name only.
struct TestCertificates {
    ScratchDir dir;
    std::string caFile, otherCaFile;
    std::string serverCert, serverKey;
    std::string wrongNameCert, wrongNameKey;
    bool ok = false;

    TestCertificates() {
        const std::string d = dir.path.string() + "/";
        caFile = d + "ca.pem";
        otherCaFile = d + "other-ca.pem";
        serverCert = d + "server.pem";
        serverKey = d + "server.key";
        wrongNameCert = d + "wrong.pem";
        wrongNameKey = d + "wrong.key";
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        auto ca = [&](const std::string& name, const std::string& cn) {
            return "openssl req -x509" + key + " -keyout " + d + name + ".key -out " + d + name +
                   ".pem -days 2 -subj '/CN=" + cn + "'";
        };
        auto leaf = [&](const std::string& name, const std::string& san) {
            return "printf 'subjectAltName=" + san + "\\n' > " + d + name + ".ext && " +
                   "openssl req" + key + " -keyout " + d + name + ".key -out " + d + name +
                   ".csr -subj '/CN=" + name + "' && openssl x509 -req -in " + d + name +
                   ".csr -CA " + caFile + " -CAkey " + d + "ca.key -CAcreateserial -days 2 -out " +
                   d + name + ".pem -extfile " + d + name + ".ext";
        };
        const std::string all = "(" + ca("ca", "QMaru Test CA") + " && " +
                                ca("other-ca", "QMaru Other CA") + " && " +
                                leaf("server", "IP:127.0.0.1,DNS:localhost") + " && " +
                                leaf("wrong", "DNS:mail.example.com") + ") >/dev/null 2>&1";
        ok = std::system(all.c_str()) == 0;
    }
};

// One server process on 127.0.0.1:port, stopped by the destructor.
class TlsSmtpServer {
  public:
    // mode "starttls" or "tls"; mechanisms empty: PLAIN and LOGIN offered.
    TlsSmtpServer(const std::string& mode, unsigned port, const std::string& cert,
                  const std::string& key, const std::string& user, const std::string& password,
                  const std::string& capturePrefix, std::vector<std::string> mechanisms = {})
        : m_ready(capturePrefix + ".ready") {
        setenv("QMARU_SMTP_CAPTURE", capturePrefix.c_str(), 1);
        const std::string script = std::string(QMARU_MAIL_TEST_DIR) + "/tls_smtp_server.py";
        std::vector<std::string> args = {
            "/usr/bin/python3", script, mode, std::to_string(port), cert, key, user, password};
        args.insert(args.end(), mechanisms.begin(), mechanisms.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
    }
    ~TlsSmtpServer() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        // It takes a while to wind down after SIGTERM; wait for it, within bounds.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    TlsSmtpServer(const TlsSmtpServer&) = delete;
    TlsSmtpServer& operator=(const TlsSmtpServer&) = delete;

    // True once it listens; false when it died or took more than 15 s.
    bool WaitUntilReady() {
        for (int i = 0; i < 300 && m_pid > 0; ++i) {
            if (std::filesystem::exists(m_ready)) return true;
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

  private:
    pid_t m_pid = -1;
    std::string m_ready;
};

// Points OpenSSL's default trust store at one file while it lives.
class TrustOnly {
  public:
    explicit TrustOnly(const std::string& caFile) { setenv("SSL_CERT_FILE", caFile.c_str(), 1); }
    ~TrustOnly() { unsetenv("SSL_CERT_FILE"); }
};

} // namespace testmail
