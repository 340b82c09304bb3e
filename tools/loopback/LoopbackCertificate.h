#pragma once

// Test-only TLS identity of the loopback server, written by scripts/make-test-certificate.sh.
// The key is public by design: it protects nothing but connections to 127.0.0.1 inside a test.
inline constexpr char loopbackCertificatePem[] = R"pem(-----BEGIN CERTIFICATE-----
MIIBjTCCATKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjA5OTEyMzEyMzU5NTlaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABB4eYEKT+mWEeqJf
P9rEEXqtx9Wk5J2NCMxlM5pNPN6tpiwp9evszW1qZIQAlGJ63ycsd96B6Mlse1xI
IBdaxkijczBxMA8GA1UdEwEB/wQFMAMBAf8wDgYDVR0PAQH/BAQDAgKEMBMGA1Ud
JQQMMAoGCCsGAQUFBwMBMBoGA1UdEQQTMBGHBH8AAAGCCWxvY2FsaG9zdDAdBgNV
HQ4EFgQUPwKNnV2OH1VWgujPVB4yjF+12vUwCgYIKoZIzj0EAwIDSQAwRgIhAJWq
bRLnKUiN/pGMW1j/XRYjn0o8TdKQPb5qkYJsJ05wAiEAoeq9mHMMO8ECIHB6oinu
TqInYt90+IvgquIEsKltS3E=
-----END CERTIFICATE-----)pem";
inline constexpr char loopbackPrivateKeyPem[] = R"pem(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgShLgCnVz/BJDS23w
l0ZMYzJcgKcsGSDz+pSxMnke332hRANCAAQeHmBCk/plhHqiXz/axBF6rcfVpOSd
jQjMZTOaTTzeraYsKfXr7M1tamSEAJRiet8nLHfegejJbHtcSCAXWsZI
-----END PRIVATE KEY-----)pem";
