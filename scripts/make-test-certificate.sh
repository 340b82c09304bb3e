#!/usr/bin/env bash
# Writes tools/loopback/LoopbackCertificate.h: a self-signed certificate for 127.0.0.1 and localhost with
# its private key, for the loopback server's TLS mode. Tests trust it only through the SSL configuration
# they hand to the client, never system-wide. Run again to replace it (needs the openssl command).
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/tools/loopback/LoopbackCertificate.h"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Valid from 2000 to 2099, so neither a clock that runs behind nor one far ahead breaks the tests; `openssl
# ca` is the one command of openssl 3.0 that sets a start date.
openssl ecparam -name prime256v1 -genkey -noout -out "$work/ec.pem"
openssl pkcs8 -topk8 -nocrypt -in "$work/ec.pem" -out "$work/key.pem"
openssl req -new -key "$work/key.pem" -subj "/CN=127.0.0.1" -out "$work/req.pem"
mkdir -p "$work/ca" && touch "$work/ca/index.txt"
cat > "$work/ca.cnf" <<CNF
[ca]
default_ca = loopback
[loopback]
dir = $work/ca
database = $work/ca/index.txt
new_certs_dir = $work/ca
serial = $work/ca/serial
default_md = sha256
policy = anything
copy_extensions = none
x509_extensions = leaf
[anything]
commonName = supplied
[leaf]
basicConstraints = critical, CA:TRUE
keyUsage = critical, digitalSignature, keyCertSign
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
CNF
echo 01 > "$work/ca/serial"
openssl ca -batch -notext -config "$work/ca.cnf" -selfsign -keyfile "$work/key.pem" -in "$work/req.pem" \
  -startdate 20000101000000Z -enddate 20991231235959Z -out "$work/cert.pem" 2>/dev/null
{
  echo "#pragma once"
  echo
  echo "// Test-only TLS identity of the loopback server, written by scripts/make-test-certificate.sh."
  echo "// The key is public by design: it protects nothing but connections to 127.0.0.1 inside a test."
  echo "inline constexpr char loopbackCertificatePem[] = R\"pem($(cat "$work/cert.pem"))pem\";"
  echo "inline constexpr char loopbackPrivateKeyPem[] = R\"pem($(cat "$work/key.pem"))pem\";"
} > "$out"
echo "wrote $out"
