// The one test setting of TLS: test runs that serve HTTPS with a CA made at test time name
// its PEM file in the environment variable CORRIMAND_TEST_CA_FILE. The internet client
// (libcurl) reads it per request; the program's own Qt requests (package downloads, web
// requests) learn it once at start from trustTestCertificateAuthority. Verification is never
// turned off: the CA is added to the trusted ones, and the system's CAs stay trusted.
#pragma once

namespace Platform {

// The environment variable that names the test CA's PEM file.
constexpr char TestCaFileVariable[] = "CORRIMAND_TEST_CA_FILE";

// Adds the certificates of the file named by CORRIMAND_TEST_CA_FILE to the CAs of Qt's
// default TLS configuration. Without the variable nothing changes and the answer is true;
// false when the variable names a file that holds no certificate (nothing changes then).
bool trustTestCertificateAuthority();

} // namespace Platform
