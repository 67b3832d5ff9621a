# A throw-away certificate authority for the test servers on loopback. Sourced by
# scripts/test; testca_make exports PLEMO_TEST_CA_DIR, which holds:
#   ca.pem                  the test CA (the tests trust it through the program's CA setting)
#   server.pem, server.key  a server certificate for localhost and 127.0.0.1 from that CA
#   rogue.pem, rogue.key    a certificate for the same names from a CA nobody trusts
# Keys are readable by everyone: the servers may run as their own users, and nothing here
# protects anything outside the test run.

testca_issue() {
    local dir="$1" name="$2" ca="$3"
    openssl req -newkey rsa:2048 -nodes -keyout "$dir/$name.key" -out "$dir/$name.csr" \
        -subj "/CN=localhost" 2>/dev/null
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
        >"$dir/$name.ext"
    openssl x509 -req -in "$dir/$name.csr" -CA "$dir/$ca.pem" -CAkey "$dir/$ca.key" \
        -CAcreateserial -out "$dir/$name.pem" -days 3 -extfile "$dir/$name.ext" 2>/dev/null
    rm -f "$dir/$name.csr" "$dir/$name.ext"
}

testca_make() {
    PLEMO_TEST_CA_DIR="$(mktemp -d /tmp/plemo-ca.XXXXXX)"
    chmod 755 "$PLEMO_TEST_CA_DIR"
    local ca
    for ca in ca rogueca; do
        openssl req -x509 -newkey rsa:2048 -nodes -keyout "$PLEMO_TEST_CA_DIR/$ca.key" \
            -out "$PLEMO_TEST_CA_DIR/$ca.pem" -days 3 -subj "/CN=Plemo test $ca" 2>/dev/null
    done
    testca_issue "$PLEMO_TEST_CA_DIR" server ca
    testca_issue "$PLEMO_TEST_CA_DIR" rogue rogueca
    chmod 644 "$PLEMO_TEST_CA_DIR"/*
    export PLEMO_TEST_CA_DIR
}

testca_remove() {
    [ -n "${PLEMO_TEST_CA_DIR:-}" ] && rm -rf "$PLEMO_TEST_CA_DIR"
    return 0
}
