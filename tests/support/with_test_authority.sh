#!/bin/sh
# with_test_authority.sh PROGRAM [ARGS...]
#
# Runs a test program with a certificate that the system trusts for the program alone: an https
# loopback site (LoopbackSite::Scheme::https) presents it. The certificate, for 127.0.0.1, is made
# afresh for each run; the program runs in a mount namespace of its own whose /etc/ssl/certs holds
# only this certificate, so nothing outside the test ever trusts it. ORVANE_TEST_TLS_CERTIFICATE
# and ORVANE_TEST_TLS_KEY name its PEM files.
set -eu

if [ "${1:-}" = "--in-namespace" ]; then
    shift
    mount --bind "$ORVANE_TEST_AUTHORITY/certs" /etc/ssl/certs
    exec "$@"
fi

authority=$(mktemp -d)
trap 'rm -rf "$authority"' EXIT INT TERM
mkdir "$authority/certs"
# The bundle file name is the one libcurl and OpenSSL read on Debian.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Orvane test site" -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$authority/key.pem" -out "$authority/certs/ca-certificates.crt" 2>/dev/null
export ORVANE_TEST_AUTHORITY="$authority"
export ORVANE_TEST_TLS_CERTIFICATE="$authority/certs/ca-certificates.crt"
export ORVANE_TEST_TLS_KEY="$authority/key.pem"

status=0
unshare --mount --propagation private "$0" --in-namespace "$@" || status=$?
exit $status
